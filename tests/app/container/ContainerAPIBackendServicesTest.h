// ContainerAPIBackendServicesTest: the fixture of the services backend's resource tests: the three fake container
// services in process on the fixture's manual clock, a backend whose clients wait on that clock, the images
// service's content store to build images in, and the requests each route received.
//   TEST_F(ContainerAPIBackendServicesTest, Lists) {
//       storeImages({buildImage(content(), "reg.local/app:1", {{"linux/amd64"}}).description});
//       EXPECT_EQ(backend().fetchImages().size(), 1u);
//   }
#pragma once

#include "ImagesServiceClientTest.h"

#include "app/container/ContainerAPIBackend.h"

#include <string>
#include <vector>

namespace pallinor::test {

// What the lists show for a value they do not know.
inline const std::string emDash = "\xE2\x80\x94";

class ContainerAPIBackendServicesTest : public ContainerAPIClient::test::APIServerClientTest {
protected:
    void SetUp() override {
        APIServerClientTest::SetUp();
        content_ = std::make_unique<OCILayoutBuilder>(stateDirectory() / "content");
        startHost();
    }

    ContainerAPIBackend backend() { return ContainerAPIBackend(clock()); }
    OCILayoutBuilder& content() { return *content_; }

    // Makes these the images service's images, in this order.
    void storeImages(const std::vector<ContainerResource::ImageDescription>& images) const {
        changeState([&](Json& model) {
            model["images"] = Json::array();
            for (const auto& image : images) {
                model["images"].push_back(image.toJSON());
            }
        });
    }

    // The routes of the requests received, in order.
    std::vector<std::string> routes() const {
        std::vector<std::string> names;
        for (const Json& record : recordedRequests()) {
            names.push_back(record["route"].get<std::string>());
        }
        return names;
    }

private:
    std::unique_ptr<OCILayoutBuilder> content_;
};

} // namespace pallinor::test
