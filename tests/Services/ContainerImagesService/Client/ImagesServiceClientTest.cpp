/*
 * Builds images in an OCI layout and makes the fake images service list them. SetUp puts the
 * layout in the service's state directory, buildImage writes blobs there and returns their
 * descriptors, and storeImages then records the descriptions in the service's state. Until that
 * last step a built image exists only as content.
 */
#include "ImagesServiceClientTest.h"

#include "ContainerPersistence/JsonRecordDecoder.h"

namespace ContainerImagesServiceClient::test {

using Cofferly::OCIPlatform;
using pallinor::test::OCILayoutBuilder;

ContainerSystemConfig systemConfig(const Json& sections) {
    return ContainerPersistence::decodeJsonRecord<ContainerSystemConfig>(sections.dump());
}

BuiltImage buildImage(OCILayoutBuilder& layout, const std::string& reference,
                      const std::vector<PlatformImage>& platforms,
                      const std::map<std::string, std::string>& indexAnnotations) {
    BuiltImage image;
    for (const PlatformImage& platform : platforms) {
        const OCIPlatform parsed = OCIPlatform::parse(platform.platform.value_or("linux/amd64"));
        const auto config = layout.addConfig(parsed, platform.created);
        // The platform's text is the layer's content, so layers of different platforms get
        // different digests.
        const auto layer = layout.addLayer({{"etc/platform", parsed.text()}}, true);
        const auto manifest = layout.addManifest(config, {layer});
        // An entry without a platform still has an amd64 configuration; only the index entry lacks
        // the platform.
        image.entries.push_back(platform.platform ? OCILayoutBuilder::forPlatform(manifest, parsed) : manifest);
        image.configs.push_back(config);
    }
    image.description = {reference, layout.addIndex(image.entries, indexAnnotations)};
    return image;
}

void ImagesServiceClientTest::SetUp() {
    APIServerClientTest::SetUp();
    content_ = std::make_unique<OCILayoutBuilder>(stateDirectory() / "content");
    startHost({"images"});
}

void ImagesServiceClientTest::storeImages(const std::vector<ContainerResource::ImageDescription>& images) const {
    changeState([&](Json& model) {
        // The list is replaced, so an empty argument clears the images while their blobs stay.
        model["images"] = Json::array();
        for (const auto& image : images) {
            model["images"].push_back(image.toJSON());
        }
    });
}

} // namespace ContainerImagesServiceClient::test
