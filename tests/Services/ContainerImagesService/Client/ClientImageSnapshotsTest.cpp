// ClientImage's unpacking, snapshots and storage on the fake images service: the requests each path sends, the
// progress listener's end, and replies without their values.
#include "ImagesServiceClientTest.h"

#include "Services/ContainerImagesService/Client/ClientImage.h"

#include <gtest/gtest.h>

namespace ContainerImagesServiceClient::test {
namespace {

using Cofferly::OCIPlatform;

// The service unpacks the host's platform when none is given.
const OCIPlatform host = OCIPlatform::current();

// Each test begins with one stored image for the host's platform and no snapshot of it, so the
// first snapshot request of a test is answered "not found" unless the test unpacks beforehand.
class ClientImageSnapshotsTest : public ImagesServiceClientTest {
protected:
    void SetUp() override {
        ImagesServiceClientTest::SetUp();
        // The blobs go into the content store before storeImages lists the image, so its
        // descriptor never points at missing content.
        image = buildImage(content(), "docker.io/library/app:1", {{host.text()}});
        storeImages({image.description});
    }

    // The image routes received, in order (content reads left out).
    std::vector<std::string> imageRoutes() const {
        std::vector<std::string> routes;
        for (const Json& request : recordedRequests()) {
            // Content reads are dropped so that the expected sequences show only the snapshot
            // logic and do not depend on how many blobs a path reads.
            if (!request["route"].get<std::string>().starts_with("content")) {
                routes.push_back(request["route"]);
            }
        }
        return routes;
    }

    // Kept as a member so that tests can build clients from its description and refer to its
    // reference.
    BuiltImage image;
};

TEST_F(ClientImageSnapshotsTest, GetCreateSnapshotUnpacksOnlyWhenTheSnapshotIsNotFound) {
    // The handler does nothing; what counts is that one is given, because that makes the client
    // send a progress endpoint.
    const auto handler = [](std::vector<TerminalProgress::ProgressUpdateEvent>) {
    };
    const ClientImage client(image.description);

    const auto created = client.getCreateSnapshot(host, handler);
    // The first get fails with "not found", the unpack creates the snapshot, and the second get
    // fetches it.
    EXPECT_EQ(imageRoutes(), (std::vector<std::string>{"snapshotGet", "imageUnpack", "snapshotGet"}));
    EXPECT_EQ(lastRequestKeys("imageUnpack")["progressUpdateEndpoint"]["type"], "endpoint");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(created.source) / "etc/platform"));

    const auto existing = client.getCreateSnapshot(host, handler);
    EXPECT_EQ(existing.source, created.source);
    EXPECT_EQ(imageRoutes().size(), 4u) << "one more snapshotGet";

    // These faults stay in force for every snapshotGet. After "notFound" the image is unpacked
    // once and the second get's error is passed on, so there is no endless retry; any other code
    // ends the call before an unpack.
    const struct {
        const char* code;
        std::vector<std::string> routes;
    } failures[] = {{"notFound", {"snapshotGet", "imageUnpack", "snapshotGet"}}, {"internalError", {"snapshotGet"}}};
    for (const auto& row : failures) {
        // Removing the request log lets imageRoutes report only the current row.
        std::filesystem::remove(stateDirectory() / "requests.jsonl");
        setFaults(Json::array({{{"route", "snapshotGet"}, {"error", {{"code", row.code}, {"message", "scripted"}}}}}));
        const Failure failure = failureOf([&] { client.getCreateSnapshot(host, {}); });
        EXPECT_EQ(failure.message, "scripted") << row.code;
        EXPECT_EQ(imageRoutes(), row.routes) << row.code;
    }
    std::filesystem::remove(stateDirectory() / "requests.jsonl");
    // With "once" only the first get fails. That forces the unpack path although the snapshot
    // already exists, and the second get succeeds.
    setFaults(Json::array({{{"route", "snapshotGet"}, {"error", {{"code", "notFound"}}}, {"once", true}}}));
    client.getCreateSnapshot(host, {});
    // An empty handler means no endpoint key at all, rather than one with an empty value.
    EXPECT_FALSE(lastRequestKeys("imageUnpack").contains("progressUpdateEndpoint"));
}

TEST_F(ClientImageSnapshotsTest, TheProgressListenerEndsWithTheUnpackWhetherItSucceedsOrFails) {
    const auto handler = [](std::vector<TerminalProgress::ProgressUpdateEvent>) {
    };
    for (const bool fails : {false, true}) {
        // The empty array clears the faults, so the first round succeeds and the second fails
        // during the unpack.
        setFaults(fails ? Json::array({{{"route", "imageUnpack"}, {"error", {{"code", "internalError"}}}}})
                        : Json::array());
        EXPECT_EQ(failureOf([&] { ClientImage(image.description).unpack(host, handler); }).failed, fails);
        const Json endpoint = lastRequestKeys("imageUnpack")["progressUpdateEndpoint"];
        // ASSERT, because the name read next exists only in a real endpoint entry.
        ASSERT_EQ(endpoint["type"], "endpoint");
        // The listener must be gone in both rounds; one left behind after a failure would go on
        // listening for a call that is over.
        EXPECT_TRUE(stopsListening(endpoint["name"].get<std::string>())) << "fails " << fails;
    }
}

TEST_F(ClientImageSnapshotsTest, ThePlatformIsSentOnlyWhenGivenExceptToGetASnapshot) {
    const ClientImage client(image.description);
    client.unpack(std::nullopt, {});
    // Leaving the key out, not sending a default, is what hands the choice of platform to the
    // service.
    EXPECT_FALSE(lastRequestKeys("imageUnpack").contains("ociPlatform"));
    EXPECT_TRUE(
        std::holds_alternative<ContainerResource::Filesystem::FSType::Virtiofs>(client.getSnapshot(host).type.value));
    EXPECT_TRUE(lastRequestKeys("snapshotGet").contains("ociPlatform"));
    // A successful reply without its filesystem must be reported as an error and not turned into
    // an empty one.
    scriptOmit("snapshotGet", Json::array({"filesystem"}));
    const Failure missing = failureOf([&] { client.getSnapshot(host); });
    EXPECT_EQ(missing.code, Code::empty);
    EXPECT_EQ(missing.message, "filesystem not received");

    // Clears the scripted omission, which would otherwise also affect the last getSnapshot of this
    // test.
    setFaults(Json::array());
    client.deleteSnapshot(std::nullopt);
    EXPECT_FALSE(lastRequestKeys("snapshotDelete").contains("ociPlatform"));
    // Unpacked again so that the delete with a platform has a snapshot to remove; the "not found"
    // at the end then shows that it took effect.
    client.unpack(host, {});
    client.deleteSnapshot(host);
    EXPECT_TRUE(lastRequestKeys("snapshotDelete").contains("ociPlatform"));
    EXPECT_EQ(failureOf([&] { client.getSnapshot(host); }).code, Code::notFound);
}

TEST_F(ClientImageSnapshotsTest, CleanUpAndDiskUsage) {
    // No image refers to this blob. The exact comparison of digests also shows that the blobs of
    // the stored image are left alone.
    const auto orphan = content().addBlob("orphan", "text/plain");
    const Cofferly::BlobDeletion cleaned = ClientImage::cleanUpOrphanedBlobs();
    EXPECT_EQ(cleaned.digests, std::vector<std::string>{orphan.digest});
    EXPECT_GT(cleaned.size, 0u);

    // The two reply values are treated differently: a missing size reads as 0, while missing
    // digests are an error.
    scriptOmit("imageCleanupOrphanedBlobs", Json::array({"imageSize"}));
    EXPECT_EQ(ClientImage::cleanUpOrphanedBlobs().size, 0u);
    scriptOmit("imageCleanupOrphanedBlobs", Json::array({"digests"}));
    EXPECT_EQ(failureOf([] { ClientImage::cleanUpOrphanedBlobs(); }).message, "digests not received");

    setFaults(Json::array());
    const ImageDiskUsage idle = ClientImage::calculateDiskUsage({});
    // An empty set of active references is still sent, as "[]".
    EXPECT_EQ(lastRequestKeys("imageDiskUsage")["activeImageReferences"]["value"], "[]");
    EXPECT_EQ(idle.totalCount, 1);
    EXPECT_EQ(idle.activeCount, 0);
    EXPECT_GT(idle.totalSize, 0u);
    // With no image in use, the whole size can be reclaimed.
    EXPECT_EQ(idle.reclaimableSize, idle.totalSize);
    // An image counts as active when its reference is in the list passed in; the service does not
    // work this out by itself.
    EXPECT_EQ(ClientImage::calculateDiskUsage({image.description.reference}).activeCount, 1);
}

} // namespace
} // namespace ContainerImagesServiceClient::test
