// ClientImage's content reads: on a local OCI layout for the index, manifest, configuration and indirect-index
// rules, and through the fake images service for what the reads ask of it.
#include "ImagesServiceClientTest.h"

#include <gtest/gtest.h>

namespace ContainerImagesServiceClient::test {
namespace {

using Cofferly::OCIPlatform;

using ClientImageContentTest = LocalLayoutTest;

// Images are built blob by blob, either into a local layout or into the fake service's content
// store, and read back through ClientImage. A read goes from the index to the manifest of the
// matching platform and on to the configuration, so removing a blob or asking for another platform
// shows at which step it stops. The remote cases count contentGet requests to pin the same path
// from the service's side.
TEST_F(ClientImageContentTest, ReadsThePlatformsManifestAndConfiguration) {
    const BuiltImage image = buildImage(*layout, "docker.io/library/app:1",
                                        {{std::nullopt}, {"linux/amd64", "2025-01-01T00:00:00Z"}, {"linux/arm64/v8"}});
    const ClientImage client = local(image);
    EXPECT_EQ(client.index().manifests.size(), 3u);
    // The entry without a platform is passed over although its content is amd64's too.
    EXPECT_EQ(client.manifest(OCIPlatform::parse("linux/amd64")).config.digest, image.configs[1].digest);
    EXPECT_EQ(client.config(OCIPlatform::parse("linux/amd64")).created, "2025-01-01T00:00:00Z");
    // The index lists linux/arm64/v8, and a request without the variant still finds it.
    EXPECT_EQ(client.config(OCIPlatform::parse("linux/arm64")).architecture, "arm64");

    // The index is readable but has no entry for this platform, so the failure is "unsupported"
    // rather than "not found".
    const Failure unsupported = failureOf([&] { client.manifest(OCIPlatform::parse("linux/s390x")); });
    EXPECT_EQ(unsupported.code, Code::unsupported);
    EXPECT_EQ(unsupported.message, "platform linux/s390x");
}

TEST_F(ClientImageContentTest, AMissingBlobNamesItsDigest) {
    const BuiltImage image = buildImage(*layout, "app:1", {{"linux/amd64"}});
    // Index and manifest stay in place, so the read gets as far as the configuration and the
    // message carries that digest, not the image's.
    std::filesystem::remove(store->blobPath(image.configs[0].digest));
    const Failure config = failureOf([&] { local(image).config(OCIPlatform::parse("linux/amd64")); });
    EXPECT_EQ(config.code, Code::notFound);
    EXPECT_EQ(config.message, "content with digest " + image.configs[0].digest);

    std::filesystem::remove(store->blobPath(image.description.digest()));
    EXPECT_EQ(failureOf([&] { local(image).index(); }).message, "content with digest " + image.description.digest());
}

TEST_F(ClientImageContentTest, ResolvesAnIndirectIndexToItsFirstEntry) {
    // An index is followed only when the annotation is "1" or "true", the latter also in capitals.
    // An empty value, another word or no annotation leaves the image's own descriptor as the
    // result.
    const struct {
        std::optional<std::string> indirect;
        bool followed;
    } cases[] = {{"1", true}, {"TRUE", true}, {"true", true}, {"", false}, {"yes", false}, {std::nullopt, false}};
    for (const auto& row : cases) {
        std::map<std::string, std::string> annotations;
        if (row.indirect) {
            // The key is added only for rows with a value, which keeps "annotation absent"
            // distinct from "annotation empty".
            annotations[Cofferly::OCIAnnotationKeys::indexIndirect] = *row.indirect;
        }
        const BuiltImage image = buildImage(*layout, "app:1", {{"linux/amd64"}}, annotations);
        const Cofferly::OCIDescriptor resolved = local(image).resolved();
        EXPECT_EQ(resolved.digest, row.followed ? image.entries[0].digest : image.description.digest())
            << row.indirect.value_or("(none)");
    }

    // An index marked indirect but holding no entries has nothing to resolve to; it must fail
    // instead of falling back to its own descriptor.
    const BuiltImage empty = buildImage(*layout, "app:2", {}, {{Cofferly::OCIAnnotationKeys::indexIndirect, "1"}});
    const Failure failure = failureOf([&] { local(empty).resolved(); });
    EXPECT_EQ(failure.code, Code::internalError);
    EXPECT_EQ(failure.message,
              "failed to resolve indirect index " + empty.description.digest() + ": no manifests found");
}

class ClientImageRemoteContentTest : public ImagesServiceClientTest {};

TEST_F(ClientImageRemoteContentTest, AnUnlistedPlatformFailsBeforeAnyManifestIsAskedFor) {
    const BuiltImage image = buildImage(content(), "app:1", {{"linux/amd64"}});
    const ClientImage client(image.description);
    EXPECT_EQ(client.config(OCIPlatform::parse("linux/amd64")).os, "linux");
    // One request for each step of the path, so a read that fetched a blob twice would be noticed.
    EXPECT_EQ(requestCount("contentGet"), 3u) << "index, manifest, configuration";

    EXPECT_EQ(failureOf([&] { client.manifest(OCIPlatform::parse("linux/arm64")); }).code, Code::unsupported);
    // The total goes from 3 to 4: the same client reads the index again instead of keeping it,
    // then stops because no entry matches.
    EXPECT_EQ(requestCount("contentGet"), 4u) << "the index alone";
}

} // namespace
} // namespace ContainerImagesServiceClient::test
