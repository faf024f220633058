// The fake images service spoken to in raw messages: pulls from the loopback registry (a two-platform index
// pushed from a layout, and the busybox the real engine pushed) with their progress, snapshots unpacked from the
// pulled layers, archives saved and loaded, and the store's clean-up and disk usage.
#include "TarWriter.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/OCIMediaTypes.h"
#include "Cofferly/Registry/OCIRegistryClient.h"
#include "ContainerXPC/XPCClient.h"
#include "Services/ContainerAPIService/Client/ProgressUpdateClient.h"
#include "app/base/JsonReader.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/LoopbackRegistry.h"
#include "support/TestPeers.h"
#include "support/registry/OCILayoutBuilder.h"
#include "support/registry/PushLayout.h"
#include "support/services/FakeContainerServicesTest.h"

#include <gtest/gtest.h>

#include <thread>

namespace pallinor {
namespace {

using Cofferly::ContainerRuntimeError;
using Cofferly::OCIDescriptor;
using Cofferly::OCIPlatform;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCClient;
using ContainerXPC::XPCMessage;
using TerminalProgress::ProgressUpdateEvent;
using test::OCILayoutBuilder;
using test::readFile;
namespace fs = std::filesystem;

// Every request in these tests is sent to this service name; FakeImagesServiceTest::send builds
// its client from it.
constexpr const char* imagesService = "div.azeva.ririzurud.core.container-core-images";
const OCIPlatform amd64 = OCIPlatform::parse("linux/amd64");
const OCIPlatform arm64 = OCIPlatform::parse("linux/arm64/v8");

// The JSON text is stored as raw bytes, not as a string value, so the other side must read it with
// the data accessor, as replyJson does.
void setJson(XPCMessage& message, const char* key, const Json& value) {
    const std::string text = dumpJson(value);
    message.set(key, XPCMessage::Bytes(text.begin(), text.end()));
}

// A key the reply lacks gives a default Json instead of throwing, so the caller's comparison with
// the expected value is what fails.
Json replyJson(const XPCMessage& reply, const char* key) {
    const auto bytes = reply.dataNoCopy(key);
    return bytes ? parseJson(std::string(bytes->begin(), bytes->end())) : Json();
}

// The sums of the progress counts a request's endpoint received.
struct ProgressSums {
    // The progress callback adds to the sums while the test polls them, so every read and write of
    // the counts takes this lock.
    std::mutex mutex;
    std::int64_t totalSize = 0;
    std::int64_t size = 0;
    std::int64_t items = 0;
};

// Gives the tests builders for requests and readers for replies; a request the service refuses
// surfaces as a ContainerRuntimeError thrown by send. Tests must call startHost with "images"
// before their first send, either in the body or in a derived SetUp.
class FakeImagesServiceTest : public test::FakeContainerServicesTest {
protected:
    // A new client is made for each message, so what one request leaves for the next lives in the
    // service, not in the test's client.
    XPCMessage send(const XPCMessage& message) { return XPCClient(imagesService, clock()).send(message); }

    // Sends the request with a progress endpoint and gives the reply once the progress has caught up with the
    // total it announced (batches may arrive after the reply).
    XPCMessage sendWithProgress(XPCMessage message, const std::shared_ptr<ProgressSums>& sums) {
        // The client has to be built before the send, because it ties the progress endpoint to the
        // message. The callback holds its own share of the sums, so a late batch still has
        // somewhere to write.
        ContainerAPIClient::ProgressUpdateClient progress(
            [sums](std::vector<ProgressUpdateEvent> batch) {
                std::lock_guard lock(sums->mutex);
                for (const ProgressUpdateEvent& event : batch) {
                    (event.kind == ProgressUpdateEvent::Kind::addTotalSize ? sums->totalSize
                     : event.kind == ProgressUpdateEvent::Kind::addSize    ? sums->size
                     : event.kind == ProgressUpdateEvent::Kind::addItems   ? sums->items
                                                                           : sums->totalSize) += event.value;
                }
            },
            message);
        const XPCMessage reply = send(message);
        // The wait gives up after 30 seconds without failing; the caller's checks on the sums then
        // show the shortfall. A total of 0 counts as "nothing announced yet", so a request that
        // never announces a size waits the full time. With a total of 300, a size of 200 keeps
        // waiting and 300 ends the loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && [&] {
            // The lock lasts only for this check and is free again during the sleep, so the
            // callback can add its batch.
            std::lock_guard lock(sums->mutex);
            return sums->totalSize == 0 || sums->size < sums->totalSize;
        }()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The client is finished only after the wait, since batches still under way when the reply
        // came have to be counted.
        progress.finish();
        return reply;
    }

    // Without a platform the key is left out and the service pulls every platform the index lists;
    // with one it fetches only that platform's blobs.
    XPCMessage pullRequest(const std::string& reference, const std::optional<OCIPlatform>& platform = std::nullopt) {
        XPCMessage message("imagePull");
        message.set("imageReference", reference);
        if (platform) {
            setJson(message, "ociPlatform", platform->toJSON());
        }
        message.set("insecureFlag", true);
        message.set("maxConcurrentDownloads", std::int64_t{3});
        return message;
    }

    Json pull(const std::string& reference, const std::optional<OCIPlatform>& platform = std::nullopt) {
        return replyJson(send(pullRequest(reference, platform)), "imageDescription");
    }

    // The service is handed the whole image description from a pull, list or load, not just the
    // reference. Without a platform the key is left out, which the tests use to delete the
    // snapshots that remain and to unpack an image holding a single manifest.
    XPCMessage imageRequest(const char* route, const Json& image, const std::optional<OCIPlatform>& platform) {
        XPCMessage message(route);
        setJson(message, "imageDescription", image);
        if (platform) {
            setJson(message, "ociPlatform", platform->toJSON());
        }
        return message;
    }

    // The folder snapshotGet names for the platform; fails the test unless it is a shared folder mounted at "/".
    fs::path snapshotFolder(const Json& image, const OCIPlatform& platform) {
        // snapshotGet only looks up: it fails with notFound until imageUnpack has run for the
        // platform, and send then throws before any check here.
        const Json filesystem = replyJson(send(imageRequest("snapshotGet", image, platform)), "filesystem");
        EXPECT_EQ(filesystem["type"], Json({{"virtiofs", Json::object()}})) << filesystem;
        EXPECT_EQ(filesystem["destination"], "/");
        return filesystem["source"].get<std::string>();
    }

    // Gives the code of the ContainerRuntimeError the request raises; other exception types pass
    // through and fail the test. If the request succeeds, the failure is recorded without stopping
    // the test, and the unknown code normally makes the caller's comparison fail as well.
    Code failureCode(const XPCMessage& message) {
        try {
            send(message);
        } catch (const ContainerRuntimeError& error) {
            return error.code();
        }
        ADD_FAILURE() << "the request succeeded";
        return Code::unknown;
    }

    Json imageList() { return replyJson(send(XPCMessage("imageList")), "imageDescriptions"); }
};

// A registry holding a layout's image per platform, both tagged "1" under pallinor/multi.
class TwoPlatformImageTest : public FakeImagesServiceTest {
protected:
    // The image is pushed before the host starts, so each test begins with a filled registry and
    // an empty image store.
    void SetUp() override {
        FakeImagesServiceTest::SetUp();
        OCILayoutBuilder layout(tempPath() / "layout");
        std::vector<OCIDescriptor> entries;
        for (const OCIPlatform& platform : {amd64, arm64}) {
            // The layer's one file holds the platform's own text, so reading it back from a
            // snapshot shows whose layer was unpacked. It also makes the two layers differ, so
            // they are separate blobs.
            const OCIDescriptor layer = layout.addLayer({{"etc/platform", platform.text()}}, true);
            const OCIDescriptor config = layout.addConfig(platform, "2026-12-01T10:00:00Z");
            // Only layers and configs are summed, because the pull's progress total covers those
            // and not the manifests or the index.
            blobBytes_ += layer.size + config.size;
            entries.push_back(OCILayoutBuilder::forPlatform(layout.addManifest(config, {layer}), platform));
        }
        index_ = layout.addIndex(entries);
        layout.tag(index_, "1");
        test::pushLayout(layout.root(), registry_.host(), "pallinor/multi");
        reference_ = registry_.host() + "/pallinor/multi:1";
        startHost({"images"});
    }

    // Kept as a member because the pulls happen in the test bodies, after SetUp has returned.
    test::LoopbackRegistry registry_;
    OCIDescriptor index_;
    // Bytes of the two layers and two configs together.
    std::int64_t blobBytes_ = 0;
    std::string reference_;
};

TEST_F(TwoPlatformImageTest, PullReportsItsProgressAndEachPlatformUnpacksIntoItsOwnSnapshot) {
    auto sums = std::make_shared<ProgressSums>();
    const Json image = replyJson(sendWithProgress(pullRequest(reference_), sums), "imageDescription");
    EXPECT_EQ(image["reference"], reference_);
    // A pull of all platforms keeps the index exactly as pushed, so the digest is the one the
    // layout computed.
    EXPECT_EQ(image["descriptor"]["digest"], index_.digest);
    EXPECT_EQ(image["descriptor"]["annotations"]["dev.idedo.cofferly.image.name"], reference_);
    EXPECT_EQ(imageList(), Json::array({image}));
    {
        std::lock_guard lock(sums->mutex);
        EXPECT_EQ(sums->totalSize, blobBytes_);
        EXPECT_EQ(sums->size, blobBytes_);
        // Two platforms with one layer and one config each make 4 items; the manifests and the
        // index are not counted.
        EXPECT_EQ(sums->items, 4);
    }

    for (const OCIPlatform& platform : {amd64, arm64}) {
        // Pulling stores blobs but unpacks nothing, so there is no snapshot before the imageUnpack
        // below.
        EXPECT_EQ(failureCode(imageRequest("snapshotGet", image, platform)), Code::notFound);
        send(imageRequest("imageUnpack", image, platform));
        EXPECT_EQ(readFile(snapshotFolder(image, platform) / "etc" / "platform"), platform.text());
    }
    // The path is fetched before the delete, since snapshotGet stops answering for this platform
    // afterwards.
    const fs::path amd64Folder = snapshotFolder(image, amd64);
    send(imageRequest("snapshotDelete", image, amd64));
    EXPECT_FALSE(fs::exists(amd64Folder));
    EXPECT_EQ(failureCode(imageRequest("snapshotGet", image, amd64)), Code::notFound);
    // Deleting one platform's snapshot must leave the other's in place.
    EXPECT_TRUE(fs::exists(snapshotFolder(image, arm64) / "etc" / "platform"));
    send(imageRequest("snapshotDelete", image, std::nullopt));
    EXPECT_EQ(failureCode(imageRequest("snapshotGet", image, arm64)), Code::notFound);
    // Everything is stored already: the second pull fetches no blob and gives the same image.
    EXPECT_EQ(pull(reference_), image);
}

TEST_F(TwoPlatformImageTest, APlatformTheImageLacksFailsThePullAndTheUnpack) {
    const OCIPlatform s390x = OCIPlatform::parse("linux/s390x");
    EXPECT_EQ(failureCode(pullRequest(reference_, s390x)), Code::unsupported);
    // The refused pull must not leave a half-stored image in the list.
    EXPECT_EQ(imageList(), Json::array());
    const Json image = pull(reference_, arm64);
    // The two failures differ: s390x is not in the index at all, which is unsupported, while amd64
    // is listed there but its content was never fetched, which is notFound.
    EXPECT_EQ(failureCode(imageRequest("imageUnpack", image, s390x)), Code::unsupported);
    // Only the asked platform's blobs came: the other one's manifest is missing.
    EXPECT_EQ(failureCode(imageRequest("imageUnpack", image, amd64)), Code::notFound);
}

TEST_F(TwoPlatformImageTest, ASavedArchiveLoadsBackTheImageAfterItsContentIsGone) {
    const Json image = pull(reference_);
    const fs::path archive = tempPath() / "images.tar";
    XPCMessage save("imageSave");
    setJson(save, "imageDescriptions", Json::array({image}));
    save.set("filePath", archive.string());
    send(save);
    XPCMessage remove("imageDelete");
    remove.set("imageReference", reference_);
    // With this flag the delete itself removes the blobs no image needs any more. That is why the
    // clean-up that follows finds no digests and the content size is already 0; the load below can
    // then take its content only from the archive.
    remove.set("garbageCollect", true);
    send(remove);
    EXPECT_EQ(replyJson(send(XPCMessage("imageCleanupOrphanedBlobs")), "digests"), Json::array());
    EXPECT_EQ(send(XPCMessage("contentSize")).uint64("imageSize"), 0u);

    XPCMessage load("imageLoad");
    load.set("filePath", archive.string());
    // An unforced load fails on any foreign member, so this also checks that imageSave writes
    // nothing but layout members.
    load.set("forceLoad", false);
    const XPCMessage loaded = send(load);
    EXPECT_EQ(replyJson(loaded, "rejectedMembers"), Json::array());
    const Json images = replyJson(loaded, "imageDescriptions");
    // This has to stop the test on a mismatch, because the lines below index into the array.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]["reference"], reference_);
    EXPECT_EQ(images[0]["descriptor"]["digest"], index_.digest);
    EXPECT_EQ(imageList(), images);
    // Unpacking shows that the layer blobs came back too, not only the index and the name.
    send(imageRequest("imageUnpack", images[0], arm64));
    EXPECT_EQ(readFile(snapshotFolder(images[0], arm64) / "etc" / "platform"), arm64.text());
}

TEST_F(TwoPlatformImageTest, DiskUsageAndCleanUpCountTheBlobsNoImageReaches) {
    const Json image = pull(reference_);
    const XPCMessage session = send(XPCMessage("contentIngestStart"));
    // A file put in the session's folder becomes a stored blob once the session completes. No
    // image refers to it, so its 5 bytes are the orphan the figures below count.
    test::writeFile(fs::path(*session.string("directory")) / "orphan", "hello");
    XPCMessage complete("contentIngestComplete");
    complete.set("ingestSessionId", *session.string("ingestSessionId"));
    const Json orphan = replyJson(send(complete), "digests");

    const auto usage = [&](const Json& active) {
        XPCMessage message("imageDiskUsage");
        setJson(message, "activeImageReferences", active);
        return send(message);
    };
    const XPCMessage idle = usage(Json::array());
    EXPECT_EQ(idle.int64("totalCount"), 1);
    EXPECT_EQ(idle.int64("activeCount"), 0);
    // The size exceeds blobBytes_ because the store also holds the orphan, the manifests and the
    // index.
    EXPECT_GT(idle.uint64("imageSize"), static_cast<std::uint64_t>(blobBytes_));
    // With no reference active, the pulled image counts as reclaimable along with the orphan.
    EXPECT_EQ(idle.uint64("reclaimableSize"), idle.uint64("imageSize"));
    // A reference the store does not know is ignored: two are passed, but the active count is 1.
    // With the image in use, only the 5 bytes of "hello" can be reclaimed.
    const XPCMessage busy = usage(Json::array({reference_, "elsewhere/unknown:1"}));
    EXPECT_EQ(busy.int64("activeCount"), 1);
    EXPECT_EQ(busy.uint64("reclaimableSize"), 5u);

    const XPCMessage cleaned = send(XPCMessage("imageCleanupOrphanedBlobs"));
    // The clean-up must name exactly the digest the ingest reported, and so no blob of the image.
    EXPECT_EQ(replyJson(cleaned, "digests"), orphan);
    EXPECT_GT(cleaned.uint64("imageSize"), 0u);
    EXPECT_EQ(usage(Json::array({reference_})).uint64("reclaimableSize"), 0u);
    // The clean-up kept every blob the image needs.
    send(imageRequest("imageUnpack", image, amd64));
}

TEST_F(TwoPlatformImageTest, APushOfAStoredImageIsAnsweredAndLoggedAndOfAnUnknownOneFails) {
    pull(reference_);
    XPCMessage push("imagePush");
    push.set("imageReference", reference_);
    push.set("insecureFlag", true);
    setJson(push, "ociPlatform", arm64.toJSON());
    send(push);
    // The last record is the push only as long as no other request is sent in between, so it is
    // read straight after it.
    const Json logged = recordedRequests().back();
    EXPECT_EQ(logged["route"], "imagePush");
    EXPECT_EQ(logged["keys"]["imageReference"]["value"], reference_);
    // The same message is sent again with only the reference changed, so the unknown name is what
    // causes the failure.
    push.set("imageReference", registry_.host() + "/pallinor/unknown:1");
    EXPECT_EQ(failureCode(push), Code::notFound);
}

TEST_F(FakeImagesServiceTest, ALoadTakesOnlyLayoutMembersAndRejectsTheRestWhenForced) {
    OCILayoutBuilder layout(tempPath() / "layout");
    const OCIDescriptor manifest =
        layout.addManifest(layout.addConfig(amd64), {layout.addLayer({{"etc/hello", "hi"}}, false)});
    layout.tag(manifest, "example.com/app:1");
    std::vector<test::TarMember> members;
    // Members are named relative to the layout's root, as a load expects them; folders are skipped
    // and only files are archived.
    for (const auto& item : fs::recursive_directory_iterator(layout.root())) {
        if (item.is_regular_file()) {
            members.push_back({fs::relative(item.path(), layout.root()).string(), readFile(item.path())});
        }
    }
    // The name has the right form for a blob, 64 hexadecimal digits, but is not the digest of its
    // content. It can therefore be rejected only by hashing the bytes, whereas "../evil" is
    // rejected for its path.
    const std::string wrongName = "blobs/sha256/" + std::string(64, 'a');
    members.push_back({"../evil", "climbed"});
    members.push_back({wrongName, "not what the name says"});
    // The archive sits one folder down so that "../evil", if resolved against the archive's
    // folder, would land in tempPath(), where the check after the forced load looks for it.
    const fs::path archive = tempPath() / "load" / "images.tar";
    fs::create_directories(archive.parent_path());
    test::writeTar(archive, members);
    startHost({"images"});

    XPCMessage load("imageLoad");
    load.set("filePath", archive.string());
    load.set("forceLoad", false);
    // failureCode is not used here because the message is checked as well as the code.
    try {
        send(load);
        FAIL() << "an archive with foreign members loaded";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::invalidArgument);
        // The message lists the rejected members in archive order, joined by a comma and a space.
        EXPECT_NE(error.message().find("../evil, " + wrongName), std::string::npos) << error.message();
    }
    // A refused load adds no image, even though the archive also holds a complete layout.
    EXPECT_EQ(imageList(), Json::array());

    load.set("forceLoad", true);
    const XPCMessage loaded = send(load);
    EXPECT_EQ(replyJson(loaded, "rejectedMembers"), Json::array({"../evil", wrongName}));
    EXPECT_FALSE(fs::exists(tempPath() / "evil"));
    const Json image = replyJson(loaded, "imageDescriptions").at(0);
    EXPECT_EQ(image["reference"], "example.com/app:1");
    // The layout tagged a bare manifest, yet the stored image is an index: the load wraps a single
    // manifest in one.
    EXPECT_EQ(image["descriptor"]["mediaType"], Cofferly::OCIMediaTypes::index);
    send(imageRequest("imageUnpack", image, amd64));
    EXPECT_EQ(readFile(snapshotFolder(image, amd64) / "etc" / "hello"), "hi");
}

// Pushes busybox:local from the real engine to a loopback registry (a Docker v2 manifest).
class FakeImagesServiceDockerTest : public FakeImagesServiceTest {};

TEST_F(FakeImagesServiceDockerTest, PullsTheEnginesBusyboxIntoAnIndexOfTheHostPlatformAndUnpacksIt) {
    const auto socket = test::dockerTestSocket();
    // The skip comes before anything is tagged or pushed, so a run without the engine does not
    // touch it.
    if (!socket) {
        GTEST_SKIP() << "PALLINOR_TEST_DOCKER_SOCKET is unset: run through scripts/test to use the Docker Engine";
    }
    test::LoopbackRegistry registry;
    // The random suffix keeps this run's tag in the engine apart from those of other runs.
    const std::string name = "pallinor/busybox-" + test::randomNameSuffix();
    const std::string reference = registry.host() + "/" + name + ":local";
    RealCLIProcessRunner runner;
    // The order matters: the push needs the tag, and rmi then drops that extra name from the
    // engine while busybox:local stays. Each command must succeed before the next one runs.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"tag", "busybox:local", reference}, {"push", reference}, {"rmi", reference}}) {
        const CLICommandResult result =
            runner.run(test::dockerCLIPath(), arguments, test::dockerPeerEnvironment(*socket), std::nullopt, 120.0);
        ASSERT_EQ(result.exitCode, 0) << result.stderr;
    }
    // The manifest's descriptor is read straight from the registry, without the service under
    // test, to serve as the expected value for the index entry.
    const OCIDescriptor served = Cofferly::OCIRegistryClient(reference, true, std::nullopt).resolve(name, "local");
    startHost({"images"});

    const Json image = pull(reference);
    EXPECT_EQ(image["descriptor"]["mediaType"], Cofferly::OCIMediaTypes::index);
    XPCMessage get("contentGet");
    get.set("digest", image["descriptor"]["digest"].get<std::string>());
    // contentGet answers with the path of the stored blob rather than its bytes, so the index is
    // read from that file.
    const auto index = readJson<Cofferly::OCIIndex>(parseJson(readFile(*send(get).string("contentPath"))));
    ASSERT_EQ(index.manifests.size(), 1u);
    EXPECT_EQ(index.manifests[0].digest, served.digest);
    EXPECT_EQ(index.manifests[0].size, served.size);
    EXPECT_EQ(index.manifests[0].mediaType, Cofferly::OCIMediaTypes::dockerManifest);
    // The platform is optional and is dereferenced on the next line, so an absent one must end the
    // test here.
    ASSERT_TRUE(index.manifests[0].platform);
    EXPECT_EQ(*index.manifests[0].platform, OCIPlatform::current());

    send(imageRequest("imageUnpack", image, std::nullopt));
    // The unpacked binary is compared byte for byte with the one on the machine running the test,
    // so busybox:local has to contain that same binary.
    EXPECT_EQ(readFile(snapshotFolder(image, OCIPlatform::current()) / "bin" / "busybox"), readFile("/bin/busybox"));
}

} // namespace
} // namespace pallinor
