// The services backend's images on the fake images service: the rows, their order and the two images of the
// system that are never listed or deleted, the deletions and what a prune picks, a tag, and a pull from the
// loopback registry that the real engine fills.
#include "ContainerAPIBackendServicesTest.h"

#include "app/base/JsonText.h"
#include "app/container/ContainerBackendError.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/LoopbackRegistry.h"
#include "support/TestPeers.h"

#include "ContainerPersistence/JsonRecordDecoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

using ContainerAPIClient::test::Failure;
using ContainerAPIClient::test::failureOf;
using ContainerImagesServiceClient::test::buildImage;
using ContainerResource::ImageDescription;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

// The configuration decoded from an empty JSON object, so each setting has its default. The tests
// take the two system image references from here instead of spelling them out. It is decoded on
// the first call and shared after that.
const ContainerPersistence::ContainerSystemConfig& defaults() {
    static const auto config =
        ContainerPersistence::decodeJsonRecord<ContainerPersistence::ContainerSystemConfig>("{}");
    return config;
}

// A stored image that names no content: enough for the routes that only list and delete.
ImageDescription bareImage(const std::string& reference) {
    // The digest has the right form, 64 hex digits after the prefix, but nothing is stored under
    // it. All bare images share it, so the reference alone tells them apart.
    return {reference,
            {.mediaType = "application/vnd.oci.image.index.v1+json",
             .digest = "sha256:" + std::string(64, 'c'),
             .size = 512}};
}

// One container entry for the fake's model, with the image reference and labels replaced. The
// status is "stopped", so a test that finds the image kept also shows that a container need not
// run to count as a user.
Json containerUsing(const std::string& id, const std::string& reference, const Json& labels = Json::object()) {
    Json configuration = ContainerAPIClient::test::containerJson(id);
    configuration["image"]["reference"] = reference;
    configuration["labels"] = labels;
    return {{"snapshot", {{"configuration", configuration}, {"status", "stopped"}, {"networks", Json::array()}}}};
}

class ContainerAPIBackendImagesTest : public ContainerAPIBackendServicesTest {
protected:
    std::filesystem::path blobPath(const std::string& digest) const {
        // Cuts the algorithm off the digest: "sha256:ab12" ends in the file "ab12". A digest
        // without a colon is used whole, because npos + 1 wraps to 0.
        return stateDirectory() / "content" / "blobs" / "sha256" / digest.substr(digest.find(':') + 1);
    }
    // The references the images service was asked to delete, in order.
    std::vector<std::string> deleted() const {
        // Filters the recorded requests, failed deletions included, and checks on the way that
        // each one asked for no garbage collection. A test that calls this therefore also covers
        // that flag.
        std::vector<std::string> references;
        for (const Json& record : recordedRequests()) {
            if (record["route"] == "imageDelete") {
                EXPECT_EQ(record["keys"]["garbageCollect"]["value"], false);
                references.push_back(record["keys"]["imageReference"]["value"].get<std::string>());
            }
        }
        return references;
    }
};

TEST_F(ContainerAPIBackendImagesTest, RowsSortedByReferenceWithoutTheSystemsImages) {
    // Content is stored by digest: a distinct time keeps each image's blobs its own.
    const auto built = [this](const std::string& reference, const std::string& second) {
        // The second goes into the amd64 creation time, so "01" gives 10:00:01.5. The arm64
        // variant gets no time of its own.
        return buildImage(content(), reference,
                          {{"linux/amd64", "2025-03-04T10:00:" + second + ".5Z"}, {"linux/arm64"}});
    };
    const auto b = built("reg.local/app:b", "01");
    const auto upper = built("reg.local/app:A", "00");
    const auto lower = built("reg.local/app:a", "02");
    const auto broken = built("reg.local/broken:1", "03");
    // Takes away the index that the description points to, while the image itself stays listed.
    // This works without harming the other images because no other index has the same digest.
    std::filesystem::remove(blobPath(broken.description.digest()));
    // Here the index stays and the config of the sole platform goes, which is a different failure
    // from the one above: the image can be opened but no variant can be described.
    auto empty = buildImage(content(), "reg.local/empty:1", {{"linux/amd64"}});
    std::filesystem::remove(blobPath(empty.configs[0].digest));
    // Stored out of order, with the system's images in between, so that neither the sorting nor
    // the filtering can pass by luck.
    storeImages({b.description, bareImage(defaults().build().image()), upper.description, empty.description,
                 broken.description, bareImage(defaults().vminit().image()), lower.description});

    const std::vector<ImageRow> rows = backend().fetchImages();
    EXPECT_THAT(rows,
                ElementsAre(Field(&ImageRow::name, "reg.local/app:A"), Field(&ImageRow::name, "reg.local/app:a"),
                            Field(&ImageRow::name, "reg.local/app:b"), Field(&ImageRow::name, "reg.local/broken:1"),
                            Field(&ImageRow::name, "reg.local/empty:1")));
    const ImageRow& row = rows[0];
    // Skips the 7 characters of "sha256:" and keeps the first 12 hex digits.
    EXPECT_EQ(row.id, upper.description.digest().substr(7, 12));
    // Built with 10:00:00.5, shown without the fraction.
    EXPECT_EQ(row.created, "2025-03-04T10:00:00Z");
    EXPECT_EQ(row.mediaType, "application/vnd.oci.image.index.v1+json");
    EXPECT_EQ(row.variantCount, 2);
    // The exact size depends on the blobs that were built, so the unit is all that is checked.
    EXPECT_THAT(row.size, ::testing::EndsWith(" KB"));
    EXPECT_EQ(parseJson(row.rawJSON)["configuration"]["creationDate"], "2025-03-04T10:00:00Z");
    EXPECT_EQ(row.rawJSON, formatJsonText(parseJson(row.rawJSON))) << "pretty-printed with sorted keys";
    EXPECT_FALSE(row.creatorCommand);

    // The index is gone: the row comes from the image's own description.
    EXPECT_EQ(rows[3], (ImageRow{.id = broken.description.digest().substr(7, 12),
                                 .name = "reg.local/broken:1",
                                 .created = "-",
                                 .mediaType = "application/vnd.oci.image.index.v1+json",
                                 .size = "-",
                                 .variantCount = 0,
                                 .rawJSON = formatJsonText(broken.description.toJSON())}));
    // No platform can be read: no variants, so no size.
    EXPECT_EQ(rows[4].size, "-");
    EXPECT_EQ(rows[4].variantCount, 0);
}

TEST_F(ContainerAPIBackendImagesTest, OnlyTheSystemsImagesGiveNoRows) {
    EXPECT_THAT(backend().fetchImages(), IsEmpty());
    // An empty store and a store with nothing but the system's images must look the same to the
    // user.
    storeImages({bareImage(defaults().build().image()), bareImage(defaults().vminit().image())});
    EXPECT_THAT(backend().fetchImages(), IsEmpty());
}

TEST_F(ContainerAPIBackendImagesTest, DeleteOfAMissingOrProtectedReference) {
    storeImages({bareImage("docker.io/library/app:1"), bareImage(defaults().build().image())});
    // Without the flag a missing image is an error, and it is raised right after the listing: no
    // deletion and no clean-up is sent.
    const Failure missing = failureOf([this] { backend().deleteImage("reg.local/gone:1", false); });
    EXPECT_EQ(missing.message, "Image not found: reg.local/gone:1");
    EXPECT_THAT(routes(), ElementsAre("imageList"));

    // With the flag the missing image is passed over, and the system's image is passed over even
    // without it. Both calls still end in a clean-up, hence the count of 2 below.
    backend().deleteImage("reg.local/gone:1", true);
    backend().deleteImage(defaults().build().image(), false);
    EXPECT_THAT(deleted(), IsEmpty());
    EXPECT_EQ(requestCount("imageCleanupOrphanedBlobs"), 2u);

    // The short name is matched against the stored "docker.io/library/app:1", and that full form
    // is what the service receives.
    backend().deleteImage("app:1", false);
    EXPECT_THAT(deleted(), ElementsAre("docker.io/library/app:1")) << "the stored image's own reference";
    EXPECT_EQ(requestCount("imageCleanupOrphanedBlobs"), 3u);
}

TEST_F(ContainerAPIBackendImagesTest, PruneWithoutRemoveAllTakesTheUntaggedReferences) {
    const std::string digest = "reg.local/app@sha256:" + std::string(64, 'd');
    // The cases around the colon: in "reg.local:5000/app" it belongs to the port, so there is no
    // tag; "reg.local/app:" has an empty tag, which counts as none; in the digest reference it
    // belongs to the digest. The two references ending in ":1" and ":2" are tagged and stay.
    storeImages({bareImage("reg.local:5000/app"), bareImage("reg.local:5000/app:1"), bareImage("reg.local/app:"),
                 bareImage(digest), bareImage("app"), bareImage("reg.local/app:2"),
                 bareImage(defaults().vminit().image())});
    // A container uses the first untagged image, which is deleted all the same.
    changeState([](Json& model) { model["containers"] = {containerUsing("web", "reg.local:5000/app")}; });
    backend().pruneImages(false);
    // Deletions follow the order in which the images were stored, not the sorted order of the
    // rows.
    EXPECT_THAT(deleted(), ElementsAre("reg.local:5000/app", "reg.local/app:", digest, "app"));
    EXPECT_EQ(requestCount("containerList"), 0u) << "containers are not consulted";
    EXPECT_EQ(routes().back(), "imageCleanupOrphanedBlobs");
}

TEST_F(ContainerAPIBackendImagesTest, PruneAllKeepsWhatContainersUseButNotWhatOnlyMachinesUse) {
    storeImages({bareImage("reg.local/used:1"), bareImage("reg.local/free:1"), bareImage("reg.local/machine:1"),
                 bareImage(defaults().build().image())});
    changeState([](Json& model) {
        // Both containers name an image, but "dev" carries the label of a machine's container, so
        // its image does not count as used. The builder's image has no container either and stays
        // because it is protected.
        model["containers"] = {
            containerUsing("web", "reg.local/used:1"),
            containerUsing("dev", "reg.local/machine:1", {{"div.azeva.ririzurud.plugin", "machine"}})};
    });
    backend().pruneImages(true);
    EXPECT_THAT(deleted(), ElementsAre("reg.local/free:1", "reg.local/machine:1"));
}

TEST_F(ContainerAPIBackendImagesTest, FailedPruneDeletionsComeTogetherAfterTheCleanUp) {
    storeImages({bareImage("reg.local/a"), bareImage("reg.local/b"), bareImage("reg.local/c:1")});
    // The fault hits every deletion. The two untagged images are tried and "c:1" is left out,
    // which gives two failures.
    setFaults(Json::array({{{"route", "imageDelete"}, {"error", {{"code", "internalError"}, {"message", "busy"}}}}}));
    try {
        backend().pruneImages(false);
        FAIL() << "the failures were not reported";
    } catch (const ContainerBackendError& error) {
        EXPECT_EQ(error.kind(), ContainerBackendError::Kind::aggregate);
        // One line per failed deletion, so the first failure did not stop the loop.
        EXPECT_EQ(std::string(error.what()), "busy\nbusy");
    }
    EXPECT_EQ(deleted().size(), 2u);
    EXPECT_EQ(routes().back(), "imageCleanupOrphanedBlobs");
}

TEST_F(ContainerAPIBackendImagesTest, TagSendsTheTargetsStoredForm) {
    storeImages({bareImage("docker.io/library/app:1")});
    backend().tagImage("app:1", "app:2");
    const Json keys = lastRequestKeys("imageTag");
    EXPECT_EQ(keys["imageReference"]["value"], "docker.io/library/app:1");
    EXPECT_EQ(keys["imageNewReference"]["value"], "docker.io/library/app:2");
    // An unknown source is reported as the caller typed it, without the registry and "library" put
    // in front.
    EXPECT_EQ(failureOf([this] { backend().tagImage("gone:1", "gone:2"); }).message, "image with reference gone:1");
}

using ContainerAPIBackendPullTest = ContainerAPIBackendImagesTest;

// The registry listens on port 80 of 127.0.0.2, so the reference carries no port and the scheme "auto" asks it
// over plain HTTP.
TEST_F(ContainerAPIBackendPullTest, PullFromTheLoopbackRegistryThenUnpack) {
    const std::optional<std::string> socket = dockerTestSocket();
    if (!socket) {
        GTEST_SKIP() << "PALLINOR_TEST_DOCKER_SOCKET is not set: no engine to fill the registry";
    }
    ASSERT_TRUE(dockerAnswers(*socket)) << "the Docker Engine at " << *socket << " does not answer";
    LoopbackRegistry registry("127.0.0.2", 80);
    const std::string reference = registry.host() + "/pallinor/bb:1";
    const auto docker = [&](const std::vector<std::string>& words) {
        return RealCLIProcessRunner().run(dockerCLIPath(), words, dockerPeerEnvironment(*socket), std::nullopt, 120.0);
    };
    // The engine must already hold "busybox:local"; without it the test fails here.
    ASSERT_EQ(docker({"tag", "busybox:local", reference}).exitCode, 0);
    const CLICommandResult pushed = docker({"push", reference});
    // The extra tag is removed before the push is judged, so that a failed push does not leave it
    // behind in the engine.
    docker({"rmi", reference});
    ASSERT_EQ(pushed.exitCode, 0) << pushed.stderr;

    backend().pullImage(reference);
    const std::vector<std::string> sent = routes();
    // Looks up the pull and then the request right after it: the image must be unpacked directly
    // after it has arrived.
    const auto pull = std::find(sent.begin(), sent.end(), "imagePull");
    ASSERT_NE(pull, sent.end());
    EXPECT_EQ(*std::next(pull), "imageUnpack");
    const Json keys = lastRequestKeys("imagePull");
    EXPECT_EQ(keys["imageReference"]["value"], reference);
    EXPECT_EQ(keys["insecureFlag"]["value"], true);
    // The caller gave no limit, so the default of 3 is sent. No platform was given either, and
    // then the key is left out altogether.
    EXPECT_EQ(keys["maxConcurrentDownloads"]["value"], 3);
    EXPECT_FALSE(keys.contains("ociPlatform"));
    // The row shows that the pull really stored the image, and under the reference that was asked
    // for.
    EXPECT_THAT(backend().fetchImages(), ElementsAre(Field(&ImageRow::name, reference)));
}

} // namespace
} // namespace pallinor::test
