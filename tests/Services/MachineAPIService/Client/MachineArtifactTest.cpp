// The machine artifact lookup against the fake registry: which layers make the resources, the caps and digests
// each item is held to, how the reference is resolved, what is asked of the registry and what gives none.
#include "MachineArtifactRegistry.h"

#include "Services/MachineAPIService/Client/MachineClient.h"

#include "Cofferly/OCIMediaTypes.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace MachineAPIClient::test {
namespace {

using Cofferly::OCIPlatform;
using Cofferly::RequestScheme;
using pallinor::test::FakeRegistry;
namespace MediaTypes = Cofferly::OCIMediaTypes;

const std::string setupType(MachineResources::setupScriptMediaType);

// Defaults to plain http, which the fake registry speaks; cases that pass nothing else therefore
// test the lookup and not the transport.
std::optional<MachineResources> lookUp(const std::string& reference, const OCIPlatform& platform = amd64,
                                       RequestScheme scheme = RequestScheme::http) {
    return MachineClient::fetchMachineArtifact(reference, platform, scheme);
}

// One artifact and what the lookup makes of it. An empty expected with fails false means the
// artifact counts as absent, while fails true means an exception; expected is then not compared.
struct LayersCase {
    std::string name;
    std::vector<MachineArtifactRegistry::Layer> layers;
    std::optional<MachineResources> expected;
    bool fails = false;
};

class MachineArtifactLayersTest : public ::testing::TestWithParam<LayersCase> {};

TEST_P(MachineArtifactLayersTest, GiveTheResources) {
    const LayersCase& row = GetParam();
    FakeRegistry registry;
    MachineArtifactRegistry image(registry, "linux/amd64");
    image.attach(row.layers);
    if (row.fails) {
        EXPECT_ANY_THROW(lookUp(image.reference()));
    } else {
        EXPECT_EQ(lookUp(image.reference()), row.expected);
    }
}

// Exactly 16 MiB, 16,777,216 bytes, which is the largest script that is accepted; the row that
// appends one more "#" makes 16,777,217 and must throw.
const std::string bigScript(16 * 1024 * 1024, '#');

// A script layer wins over the setupScript in the configuration whichever comes first, and without
// a configuration layer a script gives nothing. In the ill-formed row each bad byte becomes one
// U+FFFD: ff and fe give two, and c3, a lead byte with nothing after it, gives one. That literal
// is split before "b" because b is a hex digit and would otherwise join the escape in front of it.
INSTANTIATE_TEST_SUITE_P(
    Table, MachineArtifactLayersTest,
    ::testing::Values(
        LayersCase{"anEmptyConfiguration", {{configType, "{}"}}, MachineResources{}},
        LayersCase{"configurationThenScript",
                   {{configType, R"({"shell":"/bin/zsh","setupScript":"replaced"})"}, {setupType, "echo hi\n"}},
                   MachineResources{.shell = "/bin/zsh", .setupScript = "echo hi\n"}},
        LayersCase{"scriptThenConfiguration",
                   {{setupType, "echo hi\n"}, {configType, R"({"setupScript":"replaced"})"}},
                   MachineResources{.setupScript = "echo hi\n"}},
        LayersCase{"theLastOfEachKindCounts",
                   {{configType, R"({"shell":"/bin/sh"})"},
                    {setupType, "first"},
                    {configType, R"({"shell":"/bin/bash"})"},
                    {setupType, "second"}},
                   MachineResources{.shell = "/bin/bash", .setupScript = "second"}},
        LayersCase{"otherLayersAreIgnored",
                   {{"application/octet-stream", "junk"}, {configType, R"({"schemaVersion":2})"}},
                   MachineResources{.schemaVersion = 2}},
        LayersCase{"aScriptWithoutConfiguration", {{setupType, "echo hi\n"}}, std::nullopt},
        LayersCase{"noLayers", {}, std::nullopt},
        LayersCase{"illFormedScriptBytes",
                   {{configType, "{}"},
                    {setupType, "a\xff\xfe"
                                "b\xc3"}},
                   MachineResources{.setupScript = "a\xEF\xBF\xBD\xEF\xBF\xBD"
                                                   "b\xEF\xBF\xBD"}},
        LayersCase{"aScriptAtItsCap",
                   {{configType, "{}"}, {setupType, bigScript}},
                   MachineResources{.setupScript = bigScript}},
        LayersCase{"aScriptOverItsCap", {{configType, "{}"}, {setupType, bigScript + "#"}}, std::nullopt, true},
        LayersCase{"malformedConfiguration", {{configType, "{"}, {setupType, "echo hi\n"}}, std::nullopt, true},
        LayersCase{"aConfigurationOfAnotherShape", {{configType, R"({"shell":7})"}}, std::nullopt, true}),
    pallinor::test::CaseName());

// Every turn builds a fresh registry, so that the damage done in one does not reach the next.
TEST(MachineArtifactTest, EveryItemIsCheckedAgainstItsDigest) {
    for (const std::string item : {"configuration", "script", "artifactManifest", "index"}) {
        FakeRegistry registry;
        MachineArtifactRegistry image(registry, "linux/amd64");
        const auto layers = image.attach({{configType, "{}"}, {setupType, "echo hi\n"}});
        // A first lookup has to succeed, so that a later throw comes from the corruption. It also
        // fills the request log, which the artifactManifest turn reads.
        ASSERT_NO_THROW(lookUp(image.reference())) << item;
        if (item == "configuration" || item == "script") {
            // attach gives descriptors in layer order: 0 is the configuration and 1 the script.
            registry.corrupt(layers[item == "script" ? 1 : 0].digest);
        } else if (item == "index") {
            registry.corrupt(image.index().digest);
        } else {
            for (const auto& request : registry.requests()) {
                if (request.path.find("/manifests/sha256:") != std::string::npos &&
                    request.path.find(image.manifest().digest) == std::string::npos) {
                    registry.corrupt(request.path.substr(request.path.rfind('/') + 1));
                }
            }
        }
        EXPECT_ANY_THROW(lookUp(image.reference())) << item;
    }
}

// One resolve, the index, the referrers, the artifact's manifest and one read per wanted layer: nothing else.
TEST(MachineArtifactTest, AsksTheRegistryOnlyWhatTheLookupNeeds) {
    FakeRegistry registry;
    MachineArtifactRegistry image(registry, "linux/amd64");
    const auto layers = image.attach({{configType, "{}"}, {"text/plain", "skipped"}, {setupType, "echo hi\n"}});
    ASSERT_TRUE(lookUp(image.reference()));
    std::vector<std::string> asked;
    // Puts made by the test itself are not in this log, so it can be compared whole.
    for (const auto& request : registry.requests()) {
        asked.push_back(request.method + " " + request.path);
    }
    const std::string base = "/v2/" + std::string(artifactRepository);
    std::string artifact;
    // attach does not hand out the artifact manifest's digest, so its line is taken from the log:
    // the manifest fetched by digest that is not the index. The comparison below still fixes the
    // count and the position, so an additional manifest read would make the lists differ.
    for (const std::string& line : asked) {
        if (line.starts_with("GET " + base + "/manifests/sha256:") &&
            line.find(image.index().digest) == std::string::npos) {
            artifact = line;
        }
    }
    // The referrers are asked for the platform manifest's digest, which the index entry already
    // gives, so that manifest itself is not fetched. The text/plain layer, layers[1], is not read
    // either.
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "HEAD " + base + "/manifests/1",
                         "GET " + base + "/manifests/" + image.index().digest,
                         "GET " + base + "/referrers/" + image.manifest().digest + "?artifactType=" + configType,
                         artifact,
                         "GET " + base + "/blobs/" + layers[0].digest,
                         "GET " + base + "/blobs/" + layers[2].digest,
                     }));
}

TEST(MachineArtifactTest, ResolvesTheDigestOrTheTagOrLatest) {
    FakeRegistry registry;
    MachineArtifactRegistry image(registry, "linux/amd64");
    image.attach({{configType, "{}"}});
    const std::string name = registry.host() + "/" + artifactRepository;
    // A digest wins over a tag beside it, and a name with neither falls back to latest.
    for (const auto& [reference, resolved] :
         std::vector<std::pair<std::string, std::string>>{{name + "@" + image.index().digest, image.index().digest},
                                                          {name + ":1@" + image.index().digest, image.index().digest},
                                                          {name, "latest"},
                                                          {name + ":1", "1"}}) {
        // The log keeps growing over the rows, so its length before the lookup is the position of
        // that lookup's first request.
        const std::size_t before = registry.requests().size();
        EXPECT_TRUE(lookUp(reference)) << reference;
        EXPECT_EQ(registry.requests()[before].path, "/v2/" + std::string(artifactRepository) + "/manifests/" + resolved)
            << reference;
    }
}

TEST(MachineArtifactTest, GivesNoneWhereNoOCIManifestOrArtifactIsFound) {
    FakeRegistry registry;
    MachineArtifactRegistry image(registry, "linux/amd64");
    image.attach({{configType, "{}"}});
    const std::string name = registry.host() + "/" + artifactRepository;
    EXPECT_EQ(lookUp(image.reference(), OCIPlatform::parse("linux/arm64")), std::nullopt) << "no such platform";

    // The index's descriptor only fills the config field. The text differs from the image
    // manifest's, so its digest does too and no artifact names it as subject.
    registry.putManifest(artifactRepository, "single", MediaTypes::manifest,
                         MachineArtifactRegistry::manifestText(image.index(), {}));
    EXPECT_EQ(lookUp(name + ":single"), std::nullopt) << "a manifest nothing refers to";

    for (const char* dockerType : {MediaTypes::dockerManifest, MediaTypes::dockerManifestList}) {
        registry.putManifest(artifactRepository, "docker", dockerType, R"({"schemaVersion":2})");
        const std::size_t before = registry.requests().size();
        EXPECT_EQ(lookUp(name + ":docker"), std::nullopt) << dockerType;
        // A count of one shows that the type is settled by the resolve, before a body is fetched.
        EXPECT_EQ(registry.requests().size(), before + 1) << "only the resolve: " << dockerType;
    }
}

// The tag leads straight to a manifest with no index between, so the lookup must use that
// manifest's own digest for the referrers; it is the one the artifact was attached to.
TEST(MachineArtifactTest, APlatformManifestServedDirectlyIsItsOwnSubject) {
    FakeRegistry registry;
    MachineArtifactRegistry image(registry, "linux/amd64");
    image.attach({{configType, R"({"shell":"/bin/ash"})"}});
    image.tagManifest("direct");
    EXPECT_EQ(lookUp(registry.host() + "/" + artifactRepository + ":direct"), MachineResources{.shell = "/bin/ash"});
}

TEST(MachineArtifactTest, ReachesTheRegistryByTheHostsScheme) {
    FakeRegistry registry;
    MachineArtifactRegistry image(registry, "linux/amd64");
    image.attach({{configType, "{}"}});
    // The same reference works over http first, so the two failures that follow come from the
    // scheme.
    EXPECT_TRUE(lookUp(image.reference(), amd64, RequestScheme::http));
    // A host with a port is no internal host, so "auto" asks it over TLS, which this plain server cannot speak.
    EXPECT_ANY_THROW(lookUp(image.reference(), amd64, RequestScheme::automatic));
    EXPECT_ANY_THROW(lookUp(image.reference(), amd64, RequestScheme::https));
}

// A refusal has to throw: an answer of none would pass for an image that has no artifact.
TEST(MachineArtifactTest, ALoginTheRegistryWantsAndNoStoredOneEndsTheLookup) {
    FakeRegistry registry;
    MachineArtifactRegistry image(registry, "linux/amd64");
    image.attach({{configType, "{}"}});
    registry.requireBasic({"octo", "s3cret"});
    EXPECT_ANY_THROW(lookUp(image.reference()));
}

} // namespace
} // namespace MachineAPIClient::test
