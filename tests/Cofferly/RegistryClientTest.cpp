// The registry client against the fake registry: logins, the referrers interface and its fallbacks, and content
// that lies about itself.
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/OCIMediaTypes.h"
#include "Cofferly/Registry/OCIRegistryClient.h"

#include "app/base/Json.h"

#include "support/CaseName.h"
#include "support/registry/FakeRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Cofferly {
namespace {

using pallinor::Json;
using pallinor::test::FakeRegistry;
using ::testing::HasSubstr;
using ::testing::Not;

// Shared by the pushes and the client's calls, and spelled out again in the expected token scope
// below.
const std::string repository = "pallinor/app";
// The login that the fake registry is told to accept. Tests hand the client this one, a wrong one
// or none.
const RegistryAuthentication octo{"octo", "s3cret-password"};

// A small image: a configuration and one layer under a tagged manifest.
struct PushedImage {
    OCIDescriptor config;
    OCIDescriptor layer;
    OCIDescriptor manifest;
};

// Writes subject and artifactType only when they are given, so a plain image carries neither
// field. With a subject the manifest becomes a referrer of that other manifest, which the
// referrers test relies on.
std::string manifestText(const OCIDescriptor& config, const std::vector<OCIDescriptor>& layers,
                         const std::optional<OCIDescriptor>& subject = std::nullopt,
                         const std::optional<std::string>& artifactType = std::nullopt) {
    Json manifest = {{"schemaVersion", 2}, {"mediaType", OCIMediaTypes::manifest}, {"config", config.toJSON()}};
    Json list = Json::array();
    for (const OCIDescriptor& layer : layers) {
        list.push_back(layer.toJSON());
    }
    manifest["layers"] = list;
    if (subject) {
        manifest["subject"] = subject->toJSON();
    }
    if (artifactType) {
        manifest["artifactType"] = *artifactType;
    }
    return pallinor::dumpJson(manifest);
}

// The blobs go in first because the manifest embeds their descriptors. The layer is 100000 bytes
// of 'l' and not real gzip data despite its media type, which is enough since the tests look at
// its size and digest and never unpack it.
PushedImage pushImage(FakeRegistry& registry) {
    PushedImage image;
    image.config = registry.putBlob(repository, R"({"architecture":"amd64","os":"linux"})", OCIMediaTypes::imageConfig);
    image.layer = registry.putBlob(repository, std::string(100000, 'l'), OCIMediaTypes::layerTarGzip);
    image.manifest =
        registry.putManifest(repository, "1", OCIMediaTypes::manifest, manifestText(image.config, {image.layer}));
    return image;
}

// Turns a failure into text that can be matched, holding the error code as well as the message. A
// call that does not throw yields "no failure", which matches none of the expected substrings, so
// a missing error fails the test. Exceptions of other types pass through.
std::string codeAndMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const ContainerRuntimeError& error) {
        return error.description();
    }
    return "no failure";
}

// The ways a registry may ask for a login: a token given to anyone, a token given in exchange for
// a login, or the login sent with the requests themselves.
enum class Login { anonymousBearer, bearerWithLogin, basic };

struct LoginRow {
    const char* name;
    Login login;
};

class RegistryLoginTest : public ::testing::TestWithParam<LoginRow> {};

// Runs resolve, fetch and fetchData through one client, then reads the registry's request log to
// see how the login was carried out.
TEST_P(RegistryLoginTest, ResolvesAndFetchesWithTheLoginTheRegistryAsksFor) {
    FakeRegistry registry;
    const PushedImage image = pushImage(registry);
    const Login login = GetParam().login;
    if (login == Login::basic) {
        registry.requireBasic(octo);
    } else {
        registry.requireBearer(login == Login::bearerWithLogin ? std::optional(octo) : std::nullopt);
    }
    // The client holds a login in both cases where the registry demands one, and none in the
    // anonymous case.
    OCIRegistryClient client(registry.host() + "/" + repository + ":1", true,
                             login == Login::anonymousBearer ? std::nullopt : std::optional(octo));

    const OCIDescriptor resolved = client.resolve(repository, "1");
    EXPECT_EQ(resolved.digest, image.manifest.digest);
    EXPECT_EQ(resolved.size, image.manifest.size);
    EXPECT_EQ(resolved.mediaType, OCIMediaTypes::manifest);
    const auto manifest = client.fetch<OCIManifest>(repository, resolved);
    ASSERT_EQ(manifest.layers.size(), 1u);
    EXPECT_EQ(client.fetchData(repository, manifest.layers[0], 1 << 20).size(), 100000u);

    // One challenge answered: later requests carry the kept authorization at once.
    const auto requests = registry.requests();
    // Counts registry requests sent without authorization. Token requests are left out by their
    // path, since an anonymous one has no authorization either. Only the first request may be
    // bare: a client that forgot its authorization would be challenged again for the manifest and
    // the layer.
    const auto challenged = std::count_if(requests.begin(), requests.end(), [](const FakeRegistry::Request& r) {
        return r.path.starts_with("/v2/") && r.authorization.empty();
    });
    EXPECT_EQ(challenged, 1);
    const auto token = std::find_if(requests.begin(), requests.end(),
                                    [](const FakeRegistry::Request& r) { return r.path.starts_with("/token"); });
    // Basic needs no token endpoint. Returning here also keeps the end iterator from being
    // dereferenced below.
    if (login == Login::basic) {
        EXPECT_EQ(token, requests.end());
        return;
    }
    ASSERT_NE(token, requests.end());
    // The scope asks for pull on this one repository, and the service is the one the fake registry
    // names.
    EXPECT_THAT(token->path, HasSubstr("scope=repository:pallinor/app:pull"));
    EXPECT_THAT(token->path, HasSubstr("service=fake-registry"));
    // The stored login goes to the token endpoint when there is one; an anonymous client sends
    // nothing there.
    EXPECT_EQ(token->authorization.empty(), login == Login::anonymousBearer);
}

INSTANTIATE_TEST_SUITE_P(Table, RegistryLoginTest,
                         ::testing::Values(LoginRow{"bearer without a stored login", Login::anonymousBearer},
                                           LoginRow{"bearer with a stored login", Login::bearerWithLogin},
                                           LoginRow{"basic", Login::basic}),
                         pallinor::test::CaseName());

// Without a digest in the HEAD answer, resolve has to fetch the manifest and derive the descriptor
// from its body. The log therefore shows a HEAD followed by one GET.
TEST(RegistryClientTest, ResolveReadsTheManifestWhenItsHeadNamesNoDigest) {
    FakeRegistry registry;
    const PushedImage image = pushImage(registry);
    registry.setHeadWithoutDigest(true);
    OCIRegistryClient client(registry.host() + "/" + repository, true, std::nullopt);
    const OCIDescriptor resolved = client.resolve(repository, "1");
    EXPECT_EQ(resolved.digest, image.manifest.digest);
    EXPECT_EQ(resolved.size, image.manifest.size);
    EXPECT_EQ(resolved.mediaType, OCIMediaTypes::manifest);
    const auto requests = registry.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "GET");
    // A digest asked for must be the digest of what comes back.
    registry.corrupt(image.manifest.digest);
    // The HEAD answer still names no digest, so the change is noticed only by comparing the digest
    // of the body received with the one requested.
    EXPECT_THAT(codeAndMessage([&] { client.resolve(repository, image.manifest.digest); }),
                HasSubstr("with the content of"));
}

// Tries a wrong login and no login against both kinds of challenge, four combinations in all.
// Error text may end up in logs, so it must hold neither the password nor the token.
TEST(RegistryClientTest, RefusedLoginsFailWithoutShowingThePassword) {
    FakeRegistry registry;
    pushImage(registry);
    const RegistryAuthentication wrong{"octo", "wrong-password"};
    for (const bool bearer : {true, false}) {
        if (bearer) {
            registry.requireBearer(octo);
        } else {
            registry.requireBasic(octo);
        }
        for (const std::optional<RegistryAuthentication>& login :
             {std::optional(wrong), std::optional<RegistryAuthentication>()}) {
            // A new client for each turn, because a client keeps its authorization between
            // requests and could carry it into the next combination.
            OCIRegistryClient client(registry.host() + "/" + repository, true, login);
            const std::string failure = codeAndMessage([&] { client.resolve(repository, "1"); });
            EXPECT_THAT(failure, HasSubstr("internalError")) << failure;
            EXPECT_THAT(failure, Not(HasSubstr("wrong-password")));
            EXPECT_THAT(failure, Not(HasSubstr("fake-registry-token")));
        }
    }
}

// A way for the registry to treat the referrers interface, and how many entries should be left
// after filtering by artifact type.
struct ReferrersRow {
    const char* name;
    FakeRegistry::Referrers mode;
    bool taggedIndex; // the registry keeps the referrers tag schema's index
    std::size_t expected;
};

class RegistryReferrersTest : public ::testing::TestWithParam<ReferrersRow> {};

// Two artifacts of different types refer to the same image, and only one type is asked for. A
// client that trusted the registry to filter would return two entries when the registry ignores
// the filter.
TEST_P(RegistryReferrersTest, ListsOnlyTheArtifactTypeAskedFor) {
    const ReferrersRow& row = GetParam();
    FakeRegistry registry;
    registry.setReferrers(row.mode);
    const PushedImage image = pushImage(registry);
    const std::string wanted = "application/vnd.zivod.container.machine.config.v1+json";
    const OCIDescriptor emptyConfig = registry.putBlob(repository, "{}", "application/vnd.oci.empty.v1+json");
    // Pushed without a tag, so it is found through its subject and not by name.
    const OCIDescriptor machine = registry.putManifest(repository, std::nullopt, OCIMediaTypes::manifest,
                                                       manifestText(emptyConfig, {}, image.manifest, wanted));
    const OCIDescriptor signature =
        registry.putManifest(repository, std::nullopt, OCIMediaTypes::manifest,
                             manifestText(emptyConfig, {}, image.manifest, "application/vnd.dev.sigstore.bundle"));
    if (row.taggedIndex) {
        // The referrers tag schema: the registry keeps an index of referrers under "sha256-<hex>".
        Json entries = Json::array();
        // Copies each descriptor on purpose, since artifactType is filled in for the index entry
        // alone. The client needs that field to filter the fallback index by itself.
        for (OCIDescriptor entry : {machine, signature}) {
            entry.artifactType = entry.digest == machine.digest ? wanted : "application/vnd.dev.sigstore.bundle";
            entries.push_back(entry.toJSON());
        }
        const Json index = {{"schemaVersion", 2}, {"mediaType", OCIMediaTypes::index}, {"manifests", entries}};
        // Skips the seven characters of "sha256:", so "sha256:ab..." becomes the tag
        // "sha256-ab...". A colon is not allowed in a tag.
        registry.putManifest(repository, "sha256-" + image.manifest.digest.substr(7), OCIMediaTypes::index,
                             pallinor::dumpJson(index));
    }
    OCIRegistryClient client(registry.host() + "/" + repository, true, std::nullopt);

    const OCIIndex referrers = client.referrers(repository, image.manifest.digest, wanted);
    // Fatal because the first entry is read next. In the row without interface or tag an empty
    // index is the right answer, not an error.
    ASSERT_EQ(referrers.manifests.size(), row.expected);
    if (row.expected == 1) {
        EXPECT_EQ(referrers.manifests[0].digest, machine.digest);
    }
    const auto requests = registry.requests();
    const bool askedTag = std::any_of(requests.begin(), requests.end(), [](const FakeRegistry::Request& r) {
        return r.path.find("/manifests/sha256-") != std::string::npos;
    });
    // The fallback tag is asked for exactly when the interface is absent, even if no such tag
    // exists. A registry that answers the interface must not cost the extra request.
    EXPECT_EQ(askedTag, row.mode == FakeRegistry::Referrers::absent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistryReferrersTest,
    ::testing::Values(ReferrersRow{"filter applied by the registry", FakeRegistry::Referrers::filtering, false, 1},
                      ReferrersRow{"filter ignored by the registry", FakeRegistry::Referrers::ignoringFilter, false, 1},
                      ReferrersRow{"tag fallback", FakeRegistry::Referrers::absent, true, 1},
                      ReferrersRow{"neither interface nor tag", FakeRegistry::Referrers::absent, false, 0}),
    pallinor::test::CaseName());

// The descriptors from pushImage stay as they were while the served bytes change, so the client
// has to notice the mismatch from the content alone.
TEST(RegistryClientTest, ContentThatDoesNotMatchItsDigestFails) {
    FakeRegistry registry;
    const PushedImage image = pushImage(registry);
    registry.corrupt(image.layer.digest);
    registry.corrupt(image.config.digest);
    OCIRegistryClient client(registry.host() + "/" + repository, true, std::nullopt);
    EXPECT_THAT(codeAndMessage([&] { client.fetchData(repository, image.layer, 1 << 20); }),
                HasSubstr("does not match its digest"));
    EXPECT_THAT(codeAndMessage([&] { client.fetchData(repository, image.config, 1 << 20); }),
                HasSubstr("does not match its digest"));
    // A descriptor shorter than what is served: the content is longer than it may be.
    OCIDescriptor shortened = image.manifest;
    // One byte less than the manifest really has. The digest is still the right one, so the
    // failure comes from the size limit.
    shortened.size -= 1;
    EXPECT_THAT(codeAndMessage([&] { client.fetch<OCIManifest>(repository, shortened); }),
                HasSubstr("larger than its descriptor's"));
}

// Covers two separate limits: the caller's cap, checked against the size the descriptor declares,
// and the declared size, checked against the bytes that arrive.
TEST(RegistryClientTest, ContentOverTheCapFailsBeforeItIsAllRead) {
    FakeRegistry registry;
    OCIRegistryClient client(registry.host() + "/" + repository, true, std::nullopt);
    // Declares 2097152 bytes against a cap of 1048576, so it is refused on the declared size and
    // the request log stays empty.
    OCIDescriptor big{OCIMediaTypes::layerTarGzip, "sha256:" + std::string(64, 'a'), 2 << 20};
    EXPECT_THAT(codeAndMessage([&] { client.fetchData(repository, big, 1 << 20); }),
                HasSubstr("over the limit of 1048576 bytes"));
    EXPECT_TRUE(registry.requests().empty());

    // A registry that sends more than the descriptor says is cut off early.
    constexpr std::uint64_t served = 256ull << 20;
    registry.makeEndless(big.digest, served);
    // Now below the cap, so the request does go out and the running count has to stop it after
    // 1024 bytes.
    big.size = 1024;
    EXPECT_THAT(codeAndMessage([&] { client.fetchData(repository, big, 1 << 20); }),
                HasSubstr("larger than its descriptor's 1024 bytes"));
    // The registry can write ahead into network buffers before the client hangs up, so the bound
    // is loose: under 64 MiB of the 256 MiB on offer.
    EXPECT_LT(registry.endlessBytesWritten(), served / 4);
}

// The registry asks for a login and sends blob requests on to a second server on its own port. The
// login belongs to the first server and must not follow the redirect.
TEST(RegistryClientTest, ARedirectToAnotherPortCarriesNoAuthorization) {
    FakeRegistry registry;
    FakeRegistry storage;
    const PushedImage image = pushImage(registry);
    // The same bytes as the layer from pushImage, hence the same digest, so the redirected
    // download passes the content check.
    storage.putBlob(repository, std::string(100000, 'l'), OCIMediaTypes::layerTarGzip);
    registry.requireBasic(octo);
    registry.redirectBlobsTo(storage);
    OCIRegistryClient client(registry.host() + "/" + repository, true, octo);

    EXPECT_EQ(client.fetchData(repository, image.layer, 1 << 20).size(), 100000u);
    const auto asked = registry.requests();
    ASSERT_FALSE(asked.empty());
    // The last request to the registry is the one that was redirected. It did carry the login, so
    // an empty header at the storage server means that the client dropped it.
    EXPECT_THAT(asked.back().authorization, HasSubstr("Basic "));
    const auto redirected = storage.requests();
    ASSERT_EQ(redirected.size(), 1u);
    EXPECT_EQ(redirected[0].path, "/v2/" + repository + "/blobs/" + image.layer.digest);
    EXPECT_EQ(redirected[0].authorization, "");
}

// Names, tags and digests become parts of a URL path, where "../" would climb to another path and
// "?" would begin a query.
TEST(RegistryClientTest, RefusesNamesAndDigestsThatWouldChangeTheURL) {
    FakeRegistry registry;
    OCIRegistryClient client(registry.host() + "/" + repository, true, std::nullopt);
    EXPECT_THAT(codeAndMessage([&] { client.resolve("pallinor/../admin", "1"); }),
                HasSubstr("invalid repository name"));
    EXPECT_THAT(codeAndMessage([&] { client.resolve(repository, "1?x=y"); }), HasSubstr("invalid tag or digest"));
    EXPECT_THAT(codeAndMessage([&] {
                    client.fetchData(repository, {"", "sha256:../x", 1}, 10);
                }),
                HasSubstr("unsupported digest"));
    // All three were refused before anything was sent.
    EXPECT_TRUE(registry.requests().empty());
    // Here the constructor itself throws: a reference without a host gives the client no registry
    // to talk to.
    EXPECT_THAT(codeAndMessage([] { OCIRegistryClient("busybox", true, std::nullopt); }),
                HasSubstr("no registry host in reference busybox"));
}

} // namespace
} // namespace Cofferly
