// The display record and size of an image on a local OCI layout: variants, sizes, creation dates, the short
// reference, and the entries passed over.
#include "ImagesServiceClientTest.h"

#include "app/base/InternetDateTime.h"

#include <gtest/gtest.h>

namespace ContainerImagesServiceClient::test {
namespace {

using Cofferly::OCIPlatform;
using pallinor::Date;
using pallinor::test::OCILayoutBuilder;

class ImageResourceViewTest : public LocalLayoutTest {
protected:
    // The stored bytes of one entry: the manifest, its configuration and its layer.
    std::int64_t entrySize(const BuiltImage& image, std::size_t entry) const {
        // The first layer stands for all of them because buildImage gives each manifest exactly
        // one. The manifest blob must still be in the store, as the result is used without a
        // check. The index's own bytes are not counted.
        const auto manifest = store->get<Cofferly::OCIManifest>(image.entries[entry].digest);
        return image.entries[entry].size + manifest->config.size + manifest->layers.at(0).size;
    }
};

TEST_F(ImageResourceViewTest, OneVariantPerReadablePlatformInIndexOrder) {
    // Entries 1 and 2 drop out, the first through the removal below and the second for having no
    // platform, so variants 0 and 1 come from entries 0 and 3.
    const BuiltImage image = buildImage(*layout, "docker.io/library/app:1",
                                        {{"linux/amd64"}, {"linux/arm64/v8"}, {std::nullopt}, {"linux/riscv64"}});
    // Only the arm64 configuration goes. Its manifest and index entry remain, so the variant is
    // passed over for being unreadable and the view as a whole still succeeds.
    std::filesystem::remove(store->blobPath(image.configs[1].digest));
    const auto resource = local(image).toImageResource(systemConfig());
    ASSERT_EQ(resource.variants().size(), 2u);
    EXPECT_EQ(resource.variants()[0].platform, OCIPlatform::parse("linux/amd64"));
    EXPECT_EQ(resource.variants()[0].digest, image.entries[0].digest);
    EXPECT_EQ(resource.variants()[0].size, entrySize(image, 0));
    EXPECT_EQ(resource.variants()[0].config.architecture, "amd64");
    EXPECT_EQ(resource.variants()[1].platform, OCIPlatform::parse("linux/riscv64"));
    EXPECT_EQ(resource.variants()[1].size, entrySize(image, 3));
    EXPECT_EQ(resource.configuration().name, "docker.io/library/app:1");
    EXPECT_EQ(resource.configuration().descriptor.digest, image.description.digest());
    // The display form drops the default docker.io/library/ prefix, while the configuration above
    // keeps the full name.
    EXPECT_EQ(resource.displayReference(), "app:1");
}

TEST_F(ImageResourceViewTest, TheCreationDateIsTheEarliestReadableTime) {
    // The parse result is dereferenced unchecked, so the text passed here must be a valid date
    // with a time zone.
    const auto at = [](const char* text) {
        return *pallinor::parseInternetDateTime(text);
    };
    // The offset row shows that instants are compared and not text: 11:30 at +02:00 is 09:30 UTC,
    // earlier than 10:00 UTC although it reads later. The zoneless 08:00 would win its row if it
    // were counted. With no usable time the date falls back to the Unix epoch.
    const struct {
        const char* name;
        std::vector<std::optional<std::string>> created;
        Date expected;
    } cases[] = {
        {"a day apart", {"2025-03-05T10:00:00Z", "2025-03-04T10:00:00Z"}, at("2025-03-04T10:00:00Z")},
        {"with and without a fraction",
         {"2025-03-04T10:00:00Z", "2025-03-04T09:59:59.250Z"},
         at("2025-03-04T09:59:59.250Z")},
        {"an offset", {"2025-03-04T10:00:00Z", "2025-03-04T11:30:00+02:00"}, at("2025-03-04T09:30:00Z")},
        {"no time zone is ignored", {"2025-03-04T08:00:00", "2025-03-05T10:00:00Z"}, at("2025-03-05T10:00:00Z")},
        {"none usable", {std::nullopt, "yesterday"}, Date::fromUnixSeconds(0)},
    };
    for (const auto& row : cases) {
        std::vector<PlatformImage> platforms;
        // The two times go to different platforms, so each row yields two separate variants to
        // take the earliest from.
        for (std::size_t index = 0; index < row.created.size(); ++index) {
            platforms.push_back({index == 0 ? "linux/amd64" : "linux/arm64", row.created[index]});
        }
        const auto resource = local(buildImage(*layout, "app:1", platforms)).toImageResource(systemConfig());
        EXPECT_EQ(resource.creationDate(), row.expected) << row.name;
    }
}

TEST_F(ImageResourceViewTest, AFailingIndexOrReferenceEndsTheView) {
    // All blobs of this image are readable, so the failure can only come from the reference, which
    // does not parse.
    BuiltImage image = buildImage(*layout, "Not A Reference", {{"linux/amd64"}});
    EXPECT_EQ(failureOf([&] { local(image).toImageResource(systemConfig()); }).code, Code::invalidArgument);
    // The description's digest is that of the index. Without it there are no entries to read, so
    // the call fails with notFound, whereas a missing configuration costs just its own variant.
    std::filesystem::remove(store->blobPath(image.description.digest()));
    EXPECT_EQ(failureOf([&] { ClientImage::getFullImageSize(local(image)); }).code, Code::notFound);
}

TEST_F(ImageResourceViewTest, TheFullSizeIsTheFirstPlatformImagesPassingOverAttestations) {
    const BuiltImage image = buildImage(*layout, "app:1", {{"linux/amd64"}, {"linux/arm64/v8"}});
    // If both entries had the same size, the expectations below could not tell which one had been
    // counted.
    ASSERT_NE(entrySize(image, 0), entrySize(image, 1));
    const auto attestation = [&](std::size_t entry) {
        return OCILayoutBuilder::asAttestation(image.entries[entry], image.entries[entry]);
    };
    // The attestation stands ahead of the arm64 entry, so the expected size is that of entry 1.
    // The same two platforms without an attestation give entry 0.
    const BuiltImage attestedFirst = {
        {"app:2", layout->addIndex({attestation(0), image.entries[1]})}, {attestation(0), image.entries[1]}, {}};
    EXPECT_EQ(ClientImage::getFullImageSize(local(attestedFirst)), entrySize(image, 1));
    EXPECT_EQ(ClientImage::getFullImageSize(local(image)), entrySize(image, 0));

    // An index with nothing but attestations has size 0 and is no error. The entry and
    // configuration lists can stay empty because local() reads only the description.
    const BuiltImage onlyAttestations = {{"app:3", layout->addIndex({attestation(0), attestation(1)})}, {}, {}};
    EXPECT_EQ(ClientImage::getFullImageSize(local(onlyAttestations)), 0);
}

} // namespace
} // namespace ContainerImagesServiceClient::test
