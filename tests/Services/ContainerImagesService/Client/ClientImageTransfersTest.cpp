// ClientImage's transfers on the fake images service: the checks made before anything is sent, the stored form
// and the plain-HTTP decision of a pull, when fetch pulls, and the tag, delete, save and load exchanges.
#include "ImagesServiceClientTest.h"

#include "Services/ContainerImagesService/Client/ClientImage.h"

#include <gtest/gtest.h>

namespace ContainerImagesServiceClient::test {
namespace {

using Cofferly::OCIPlatform;
using Cofferly::RequestScheme;

// The tests share the fixture's in-process service: replies are scripted through scriptError or
// scriptOmit, and what the client sent is read back with requestCount and lastRequestKeys.
class ClientImageTransfersTest : public ImagesServiceClientTest {
protected:
    // A pull the service refuses, so only the request counts.
    Failure refusedPull(const std::string& reference, RequestScheme scheme, const ContainerSystemConfig& config,
                        const std::optional<OCIPlatform>& platform = std::nullopt) {
        // The refusal is scripted before the pull, and the limit of 3 passes the check that
        // demands more than 0, so the call gets as far as sending its request. That 3 comes back
        // below as maxConcurrentDownloads.
        scriptError("imagePull", "internalError", "scripted refusal");
        return failureOf([&] { ClientImage::pull(reference, platform, scheme, config, {}, 3); });
    }
};

TEST_F(ClientImageTransfersTest, ArgumentsThatCannotBeSentFailBeforeAnyRequest) {
    // Naming vminit:latest as the configured guest-init image is what keeps that reference from
    // gaining a default registry. An ordinary short name such as alpine becomes
    // docker.io/library/alpine:latest, while this one stays without a host and fails at the host
    // check.
    const ContainerSystemConfig config = systemConfig({{"vminit", {{"image", "vminit:latest"}}}});
    const struct {
        const char* name;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"no downloads allowed",
         [&] { ClientImage::pull("alpine", std::nullopt, RequestScheme::https, config, {}, 0); },
         "maximum number of concurrent downloads must be greater than 0, got 0"},
        {"the guest-init image stays without a registry",
         [&] { ClientImage::pull("vminit:latest", std::nullopt, RequestScheme::https, config, {}, 1); },
         "could not extract host from reference vminit:latest"},
        {"a pushed image without a registry",
         [&] {
             // push works on the description's reference as it stands and adds no default
             // registry, so app:1 has no host to extract. The empty descriptor is enough here
             // because the call fails on the reference.
             ClientImage({"app:1", {}}).push(std::nullopt, RequestScheme::https, config, {});
         },
         "could not extract host from reference app:1"},
    };
    // The limit row uses a reference that would otherwise be fine, and the other two pass a usable
    // limit or need none, so each row can fail for one reason only.
    for (const auto& row : cases) {
        const Failure failure = failureOf(row.call);
        EXPECT_EQ(failure.code, Code::invalidArgument) << row.name;
        EXPECT_EQ(failure.message, row.message) << row.name;
    }
    // Counts cannot be negative, so a sum of zero means that neither route was called by any of
    // the rows.
    EXPECT_EQ(requestCount("imagePull") + requestCount("imagePush"), 0u);
}

TEST_F(ClientImageTransfersTest, APullSendsTheStoredFormAndWhetherTheRegistryIsPlainHTTP) {
    // With this domain configured, the automatic scheme takes a host below it, such as
    // registry.corp.test, as plain HTTP, but not the bare corp.test.
    const Json internalDomain = {{"dns", {{"domain", "corp.test"}}}};
    const struct {
        RequestScheme scheme;
        std::string reference;
        Json config;
        std::string sent;
        bool insecure;
    } cases[] = {
        {RequestScheme::automatic, "alpine", Json::object(), "docker.io/library/alpine:latest", false},
        {RequestScheme::automatic, "localhost/app", Json::object(), "localhost/app:latest", true},
        {RequestScheme::automatic, "localhost:5000/app", Json::object(), "localhost:5000/app:latest", false},
        {RequestScheme::automatic, "registry.corp.test/app:1", internalDomain, "registry.corp.test/app:1", true},
        {RequestScheme::automatic, "corp.test/app:1", internalDomain, "corp.test/app:1", false},
        {RequestScheme::automatic, "10.1.2.3/app:1", Json::object(), "10.1.2.3/app:1", true},
        {RequestScheme::automatic, "8.8.8.8/app:1", Json::object(), "8.8.8.8/app:1", false},
        {RequestScheme::http, "ghcr.io/owner/app:1", Json::object(), "ghcr.io/owner/app:1", true},
        {RequestScheme::https, "localhost/app:1", Json::object(), "localhost/app:1", false},
    };
    for (const auto& row : cases) {
        // The scripted message proves that this row's request reached the service. Without that
        // check, lastRequestKeys could be showing the request of the row before.
        EXPECT_EQ(refusedPull(row.reference, row.scheme, systemConfig(row.config)).message, "scripted refusal");
        const Json keys = lastRequestKeys("imagePull");
        EXPECT_EQ(keys["imageReference"]["value"], row.sent) << row.reference;
        // Comparing the whole object checks the wire type together with the value, so a flag sent
        // as a number or a string would fail as well.
        EXPECT_EQ(keys["insecureFlag"], (Json{{"type", "boolean"}, {"value", row.insecure}})) << row.reference;
        EXPECT_EQ(keys["maxConcurrentDownloads"], (Json{{"type", "int64"}, {"value", 3}}));
        // A pull without a platform and with an empty progress handler leaves both keys out of the
        // request instead of sending them empty.
        EXPECT_FALSE(keys.contains("ociPlatform"));
        EXPECT_FALSE(keys.contains("progressUpdateEndpoint"));
    }
    refusedPull("alpine", RequestScheme::https, systemConfig(), OCIPlatform::parse("linux/arm64"));
    // The platform travels as JSON text inside a string value, so it has to be parsed once more
    // before its architecture can be read.
    EXPECT_EQ(Json::parse(lastRequestKeys("imagePull")["ociPlatform"]["value"].get<std::string>())["architecture"],
              "arm64");
}

TEST_F(ClientImageTransfersTest, FetchPullsOnlyWhatIsMissingLocally) {
    BuiltImage image = buildImage(content(), "docker.io/library/app:1", {{"linux/amd64"}, {"linux/arm64/v8"}});
    storeImages({image.description});
    const ContainerSystemConfig config = systemConfig();
    // The lookup uses the short name app:1 although the image is stored as
    // docker.io/library/app:1, so each successful fetch also shows that the reference is
    // normalized before the local search.
    const auto fetch = [&](const std::optional<std::string>& platform, std::int64_t downloads) {
        return failureOf([&] {
            ClientImage::fetch("app:1", platform ? std::optional(OCIPlatform::parse(*platform)) : std::nullopt,
                               RequestScheme::https, config, {}, downloads);
        });
    };
    // The refusal stays in force for the rest of the test. A fetch that succeeds therefore cannot
    // have pulled, and one that reports the refusal must have.
    scriptError("imagePull", "internalError", "scripted refusal");
    EXPECT_FALSE(fetch(std::nullopt, 0).failed) << "local, so the limit is not looked at";
    EXPECT_FALSE(fetch("linux/amd64", 1).failed);
    EXPECT_EQ(requestCount("imagePull"), 0u);

    // The image is local but its index has no s390x entry, so fetch reports the platform as
    // unsupported and does not try the registry.
    const Failure absent = fetch("linux/s390x", 1);
    EXPECT_EQ(absent.code, Code::unsupported);
    EXPECT_EQ(requestCount("imagePull"), 0u);

    // A digest is "sha256:" followed by the hex name of the blob file, so dropping 7 characters
    // gives the file name. Entry 1 is arm64: its platform is still listed but its configuration is
    // gone, which makes fetch pull, unlike the unlisted s390x.
    std::filesystem::remove(stateDirectory() / "content/blobs/sha256" / image.configs[1].digest.substr(7));
    EXPECT_EQ(fetch("linux/arm64", 1).message, "scripted refusal");
    // Once a pull is needed the limit does matter, and it fails before sending. The total of 2
    // below therefore counts only the refused arm64 pull and the one after the store is emptied.
    EXPECT_EQ(fetch("linux/arm64", 0).message, "maximum number of concurrent downloads must be greater than 0, got 0");
    storeImages({});
    EXPECT_EQ(fetch(std::nullopt, 1).message, "scripted refusal");
    EXPECT_EQ(requestCount("imagePull"), 2u);
    EXPECT_EQ(lastRequestKeys("imagePull")["imageReference"]["value"], "docker.io/library/app:1");
}

TEST_F(ClientImageTransfersTest, TagAndDeleteSendTheReferencesAsGiven) {
    const BuiltImage image = buildImage(content(), "docker.io/library/app:1", {{"linux/amd64"}});
    storeImages({image.description});
    // The new name is kept as given, without a registry or a default added, and the result keeps
    // the digest of the image it was made from.
    const ClientImage tagged = ClientImage(image.description).tag("app:2");
    EXPECT_EQ(tagged.reference(), "app:2");
    EXPECT_EQ(tagged.digest(), image.description.digest());
    EXPECT_EQ(lastRequestKeys("imageTag")["imageReference"]["value"], "docker.io/library/app:1");

    ClientImage::remove("app:2", true);
    const Json keys = lastRequestKeys("imageDelete");
    EXPECT_EQ(keys["imageReference"]["value"], "app:2");
    EXPECT_EQ(keys["garbageCollect"], (Json{{"type", "boolean"}, {"value", true}}));
    // The tag had added app:2 as a second image, so one image left means that the delete took the
    // tag and kept docker.io/library/app:1.
    EXPECT_EQ(ClientImage::list().size(), 1u);

    // tag builds its result from the description in the reply, so a reply without one is an error
    // even though the request itself went through.
    scriptOmit("imageTag", Json::array({"imageDescription"}));
    EXPECT_EQ(failureOf([&] { ClientImage(image.description).tag("app:3"); }).message, "imageDescription not received");
}

TEST_F(ClientImageTransfersTest, SaveNamesOnlyTheMissingReferencesAndLoadReadsBothLists) {
    const BuiltImage first = buildImage(content(), "docker.io/library/one:1", {{"linux/amd64"}});
    const BuiltImage second = buildImage(content(), "docker.io/library/two:1", {{"linux/amd64"}});
    storeImages({first.description, second.description});
    const ContainerSystemConfig config = systemConfig();
    const auto archive = (tempPath() / "images.tar").string();

    // Found and missing names alternate, so the message shows that the search goes on past the
    // first missing one and lists the missing in argument order, spelled as given.
    const Failure missing = failureOf([&] {
        ClientImage::save({"one:1", "gone:1", "two:1", "gone:2"}, archive, std::nullopt, config);
    });
    EXPECT_EQ(missing.code, Code::invalidArgument);
    EXPECT_EQ(missing.message, "one or more image references are invalid: gone:1, gone:2");
    EXPECT_EQ(requestCount("imageSave"), 0u);

    // The names are given in the reverse of the stored order, so finding two:1 first in the
    // request shows that the order of the arguments is kept.
    ClientImage::save({"two:1", "one:1"}, archive, std::nullopt, config);
    const Json saved = lastRequestKeys("imageSave");
    EXPECT_EQ(Json::parse(saved["imageDescriptions"]["value"].get<std::string>())[0]["reference"],
              "docker.io/library/two:1");
    EXPECT_EQ(saved["filePath"]["value"], archive);
    EXPECT_FALSE(saved.contains("ociPlatform"));

    // Emptying the service first makes sure that the two images counted after the load come from
    // the archive.
    storeImages({});
    const ImageLoadResult loaded = ClientImage::load(archive, false);
    EXPECT_EQ(loaded.images.size(), 2u);
    EXPECT_EQ(lastRequestKeys("imageLoad")["forceLoad"], (Json{{"type", "boolean"}, {"value", false}}));

    // Both lists are required in a load reply. A missing rejectedMembers is not read as "nothing
    // was rejected" but fails under its own key name.
    for (const char* key : {"imageDescriptions", "rejectedMembers"}) {
        scriptOmit("imageLoad", Json::array({key}));
        const Failure failure = failureOf([&] { ClientImage::load(archive, true); });
        EXPECT_EQ(failure.code, Code::empty);
        EXPECT_EQ(failure.message, std::string(key) + " not received");
    }
}

} // namespace
} // namespace ContainerImagesServiceClient::test
