// RemoteContentStoreClient on the fake images service: blobs read from the file the service names, absence
// against errors, the deletion and ingest exchanges and their replies without the values they need.
#include "ImagesServiceClientTest.h"

#include "Services/ContainerImagesService/Client/RemoteContentStoreClient.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ContainerImagesServiceClient::test {
namespace {

class RemoteContentStoreTest : public ImagesServiceClientTest {
protected:
    // The client under test. Blobs are written through content() and read back through this store,
    // so each read crosses the service.
    RemoteContentStoreClient store;
};

TEST_F(RemoteContentStoreTest, ReadsABlobFromTheServicesFileAndTakesNotFoundAsAbsent) {
    const auto blob =
        content().addBlob(R"({"schemaVersion":2,"manifests":[]})", "application/vnd.oci.image.index.v1+json");
    const auto read = store.get(blob.digest);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->digest(), blob.digest);
    EXPECT_TRUE(store.get<Cofferly::OCIIndex>(blob.digest)->manifests.empty());
    // A digest of the right length that no blob here has: the service's not-found error becomes a
    // null result and not an exception.
    EXPECT_EQ(store.get("sha256:" + std::string(64, '0')), nullptr);

    // A reply that names no file is taken as absence too, even though the blob exists.
    scriptOmit("contentGet", Json::array({"contentPath"}));
    EXPECT_EQ(store.get(blob.digest), nullptr);

    // Any other code has to reach the caller; reading an interruption as "absent" would make an
    // existing blob look missing.
    scriptError("contentGet", "interrupted", "service went away");
    const Failure other = failureOf([&] { store.get(blob.digest); });
    EXPECT_EQ(other.code, Code::interrupted);
    EXPECT_EQ(other.message, "service went away");
}

TEST_F(RemoteContentStoreTest, DeletesAndCleansByDigestList) {
    const auto kept = content().addBlob("kept", "text/plain");
    const auto doomed = content().addBlob("doomed", "text/plain");

    // An empty list is still sent, as the JSON text [], and deletes nothing.
    const Cofferly::BlobDeletion none = store.deleteDigests({});
    EXPECT_EQ(lastRequestKeys("contentDelete")["digests"]["value"], "[]");
    EXPECT_TRUE(none.digests.empty());

    // The list has the opposite meaning here: it names what stays. The layout holds just these two
    // blobs, so doomed is the only digest returned.
    const Cofferly::BlobDeletion cleaned = store.deleteKeeping({kept.digest});
    EXPECT_EQ(cleaned.digests, std::vector<std::string>{doomed.digest});
    EXPECT_GT(cleaned.size, 0u);
    EXPECT_NE(store.get(kept.digest), nullptr);

    for (const char* route : {"contentDelete", "contentClean"}) {
        scriptOmit(route, Json::array({"digests"}));
        // Both calls need the digests in the reply to report what was deleted, and both fail with
        // the same message without them.
        const Failure failure = failureOf([&] {
            std::string(route) == "contentDelete" ? store.deleteDigests({kept.digest})
                                                  : store.deleteKeeping({kept.digest});
        });
        EXPECT_EQ(failure.code, Code::internalError) << route;
        EXPECT_EQ(failure.message, "failed to delete digests") << route;
    }
}

TEST_F(RemoteContentStoreTest, SizeIsZeroWithoutAValue) {
    content().addBlob("twelve bytes", "text/plain");
    // The text is 12 bytes long, and the check is a lower bound because allocated space is usually
    // rounded up to whole blocks.
    EXPECT_GE(store.totalAllocatedSize(), 12u);
    scriptOmit("contentSize", Json::array({"imageSize"}));
    EXPECT_EQ(store.totalAllocatedSize(), 0u);
}

TEST_F(RemoteContentStoreTest, IngestAddsWhatTheBodyWrites) {
    // The temporary stream closes at the end of its statement, so the file is complete before the
    // body returns. Its name does not matter: the blob is found afterwards by the digest that
    // ingest returns.
    const std::vector<std::string> added =
        store.ingest([](const std::filesystem::path& folder) { std::ofstream(folder / "anything") << "new blob"; });
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(store.get(added.front())->data(), (std::vector<std::uint8_t>{'n', 'e', 'w', ' ', 'b', 'l', 'o', 'b'}));

    // A session opened directly has no body to run. Its directory exists from the start, and
    // cancelling removes it.
    const Cofferly::IngestSession session = store.newIngestSession();
    EXPECT_TRUE(std::filesystem::is_directory(session.directory));
    store.cancelIngestSession(session.id);
    EXPECT_FALSE(std::filesystem::exists(session.directory));
}

TEST_F(RemoteContentStoreTest, AFailingBodyLeavesItsSessionOpen) {
    // The body runs after the session has started, and its exception reaches the caller with its
    // message unchanged. The counts show one start, with neither a completion nor a cancellation
    // after it.
    const Failure failure =
        failureOf([&] { store.ingest([](const std::filesystem::path&) { throw std::runtime_error("body failed"); }); });
    EXPECT_EQ(failure.message, "body failed");
    EXPECT_EQ(requestCount("contentIngestStart"), 1u);
    EXPECT_EQ(requestCount("contentIngestComplete"), 0u);
    EXPECT_EQ(requestCount("contentIngestCancel"), 0u);
}

TEST_F(RemoteContentStoreTest, IngestRepliesWithoutTheirValuesFail) {
    // A session consists of an id and a directory, so a reply lacking either one fails with the
    // same message.
    for (const char* missing : {"ingestSessionId", "directory"}) {
        scriptOmit("contentIngestStart", Json::array({missing}));
        const Failure failure = failureOf([&] { store.newIngestSession(); });
        EXPECT_EQ(failure.code, Code::internalError) << missing;
        EXPECT_EQ(failure.message, "failed create new ingest session") << missing;
    }
    // The omission scripted for contentIngestStart must be cleared first, or no session could be
    // opened to complete.
    setFaults(Json::array());
    const Cofferly::IngestSession session = store.newIngestSession();
    scriptOmit("contentIngestComplete", Json::array({"digests"}));
    const Failure failure = failureOf([&] { store.completeIngestSession(session.id); });
    EXPECT_EQ(failure.code, Code::internalError);
    // The message carries the session's id, so it shows which session failed to complete.
    EXPECT_EQ(failure.message, "failed to complete ingest session " + session.id);
}

} // namespace
} // namespace ContainerImagesServiceClient::test
