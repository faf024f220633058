// ImagesServiceClientTest: the fixture of the image client's tests on the fake images service in process, whose
// content store is an OCI layout the tests build, with images made of platform manifests in it, and
// configurations of the container system to normalize against.
#pragma once

#include "APIServerClientTest.h"

#include "support/TemporaryDirectory.h"
#include "support/registry/OCILayoutBuilder.h"

#include "Cofferly/LocalBlobStore.h"
#include "ContainerPersistence/ContainerSystemConfig.h"
#include "ContainerResource/Image/ImageDescription.h"
#include "Services/ContainerImagesService/Client/ClientImage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ContainerImagesServiceClient::test {

using ContainerAPIClient::test::Code;
using ContainerAPIClient::test::Failure;
using ContainerAPIClient::test::failureOf;
using ContainerAPIClient::test::stopsListening;
using ContainerPersistence::ContainerSystemConfig;
using pallinor::Json;

// A configuration with these sections over the defaults, such as {"registry": {"domain": "registry.example.com"}}.
ContainerSystemConfig systemConfig(const Json& sections = Json::object());

// One platform of an image: its platform (none for an entry without one) and its configuration's created time.
struct PlatformImage {
    std::optional<std::string> platform;
    std::optional<std::string> created = std::nullopt;
};

// An image in the layout: one manifest with one layer per platform, listed in an index.
struct BuiltImage {
    ContainerResource::ImageDescription description;
    std::vector<Cofferly::OCIDescriptor> entries; // the index's entries, in order
    std::vector<Cofferly::OCIDescriptor> configs; // each entry's configuration descriptor
};

BuiltImage buildImage(pallinor::test::OCILayoutBuilder& layout, const std::string& reference,
                      const std::vector<PlatformImage>& platforms,
                      const std::map<std::string, std::string>& indexAnnotations = {});

// Images read without the transport: an OCI layout the test builds, read through a local blob store.
class LocalLayoutTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        TemporaryDirectoryTest::SetUp();
        layout = std::make_unique<pallinor::test::OCILayoutBuilder>(tempPath() / "layout");
        store = std::make_shared<Cofferly::LocalBlobStore>(tempPath() / "layout");
    }

    ClientImage local(const BuiltImage& image) const { return ClientImage(image.description, store); }

    std::unique_ptr<pallinor::test::OCILayoutBuilder> layout;
    std::shared_ptr<Cofferly::LocalBlobStore> store;
};

class ImagesServiceClientTest : public ContainerAPIClient::test::APIServerClientTest {
protected:
    void SetUp() override;

    // The fake images service's content store.
    pallinor::test::OCILayoutBuilder& content() { return *content_; }
    // Makes these the service's images.
    void storeImages(const std::vector<ContainerResource::ImageDescription>& images) const;

private:
    std::unique_ptr<pallinor::test::OCILayoutBuilder> content_;
};

} // namespace ContainerImagesServiceClient::test
