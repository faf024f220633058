/*
 * Drives a LocalBlobStore in a temporary directory through ingest, lookup and deletion, and looks
 * at the files on disk beside the returned values. Content enters through ingest, which hands a
 * session folder to a callback and then files what was written there under the digest of its
 * bytes. Lookups and deletions take those digests, while a session that failed is ended by its id.
 * Other tests pass malformed digests and ids, which must reach no path.
 */
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/ContentDigest.h"
#include "Cofferly/LocalBlobStore.h"
#include "Cofferly/OCIDescriptor.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace Cofferly {
namespace {

namespace fs = std::filesystem;
using pallinor::test::readFile;
using pallinor::test::writeFile;

class LocalBlobStoreTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    LocalBlobStore store_{tempPath() / "layout"};
};

TEST_F(LocalBlobStoreTest, IngestStoresEachFileUnderItsOwnDigest) {
    const std::string index = R"({"schemaVersion":2,"manifests":[]})";
    const std::vector<std::string> added = store_.ingest([&](const fs::path& folder) {
        writeFile(folder / "named-anything", index);
        // A name that looks like a digest must carry no weight: the blob is filed under the hash
        // of its text, not under the 64 zeros.
        writeFile(folder / ("sha256:" + std::string(64, '0')), "not what the name says");
    });
    const std::vector<std::string> expected = [&] {
        std::vector<std::string> digests{contentDigest(index),
                                         contentDigest(std::string_view("not what the name says"))};
        // The expected digests are sorted because ingest returns them in digest order, whatever
        // order the files were written in.
        std::sort(digests.begin(), digests.end());
        return digests;
    }();
    EXPECT_EQ(added, expected);
    EXPECT_FALSE(fs::exists(tempPath() / "layout" / "ingest" / "named-anything"));

    const auto blob = store_.get(contentDigest(index));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->path(), tempPath() / "layout" / "blobs" / "sha256" / std::string(digestHex(contentDigest(index))));
    EXPECT_EQ(blob->digest(), contentDigest(index));
    EXPECT_EQ(blob->size(), index.size());
    // Offset 2 skips the opening brace and quote of the JSON, so the next 6 bytes are \"schema\".
    const std::vector<std::uint8_t> middle = blob->data(2, 6);
    EXPECT_EQ(std::string(middle.begin(), middle.end()), "schema");
    // An offset beyond the end gives no bytes rather than an error.
    EXPECT_TRUE(blob->data(index.size() + 5, 3).empty());
    EXPECT_EQ(store_.get<OCIIndex>(contentDigest(index))->schemaVersion, 2);

    EXPECT_EQ(store_.get("sha256:" + std::string(64, 'f')), nullptr);
    EXPECT_EQ(store_.get<OCIIndex>("sha256:" + std::string(64, 'f')), std::nullopt);
}

TEST_F(LocalBlobStoreTest, JSONNullDecodesToNone) {
    const std::vector<std::string> added =
        store_.ingest([](const fs::path& folder) { writeFile(folder / "null", "null"); });
    ASSERT_EQ(added.size(), 1u);
    // The blob exists, yet the typed lookup gives nullopt, just as it does for an absent digest; a
    // caller who must tell the two apart needs the untyped get.
    EXPECT_EQ(store_.get<OCIIndex>(added[0]), std::nullopt);
}

TEST_F(LocalBlobStoreTest, DigestsAndSessionsThatAreNoneOfOursNameNoPath) {
    writeFile(tempPath() / "outside", "secret");
    // Besides the two relative paths, 64 capital letters are refused too: hex digits count only in
    // lower case.
    for (const std::string& digest :
         {std::string("sha256:../../outside"), std::string("../outside"), "sha256:" + std::string(64, 'A')}) {
        EXPECT_EQ(store_.get(digest), nullptr) << digest;
        EXPECT_TRUE(store_.deleteDigests({digest}).digests.empty()) << digest;
    }
    // Taken as paths from a subfolder of the layout, these ids would name the blobs folder and the
    // layout itself, so a cancel that followed them could remove stored content.
    for (const std::string& id : {std::string("../blobs"), std::string("..")}) {
        EXPECT_THROW(store_.completeIngestSession(id), ContainerRuntimeError) << id;
        EXPECT_THROW(store_.cancelIngestSession(id), ContainerRuntimeError) << id;
    }
    EXPECT_TRUE(fs::exists(tempPath() / "layout" / "blobs" / "sha256"));
    EXPECT_EQ(readFile(tempPath() / "outside"), "secret");
}

TEST_F(LocalBlobStoreTest, AFailedBodyLeavesItsSessionOpenUntilCancelled) {
    // The throwing ingest returns nothing, so the callback saves the folder; its last path
    // component is the session id needed for the cancel below.
    fs::path folder;
    EXPECT_THROW(store_.ingest([&](const fs::path& directory) {
        folder = directory;
        writeFile(directory / "partial", "half");
        throw std::runtime_error("download failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(fs::exists(folder / "partial"));
    // Bytes in an open session do not count as stored.
    EXPECT_EQ(store_.totalAllocatedSize(), 0u);
    store_.cancelIngestSession(folder.filename().string());
    EXPECT_FALSE(fs::exists(folder));
    try {
        store_.completeIngestSession(folder.filename().string());
        ADD_FAILURE() << "completed a cancelled session";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_TRUE(error.isCode(ContainerRuntimeError::Code::notFound));
    }
}

TEST_F(LocalBlobStoreTest, DeletesByListOrAllButTheKeptOnes) {
    const std::vector<std::string> added = store_.ingest([](const fs::path& folder) {
        // Three different contents give three digests. Since the result is in digest order,
        // added[0] need not be the file named a.
        writeFile(folder / "a", std::string(10000, 'a'));
        writeFile(folder / "b", std::string(10000, 'b'));
        writeFile(folder / "c", std::string(10000, 'c'));
    });
    ASSERT_EQ(added.size(), 3u);
    const std::uint64_t total = store_.totalAllocatedSize();
    // Allocated size may exceed the 30000 bytes of content because file systems hand out whole
    // blocks, so only a lower bound is checked.
    EXPECT_GE(total, 30000u);

    // The second digest is well formed but not stored; it is passed over and left out of the
    // result.
    const BlobDeletion first = store_.deleteDigests({added[0], "sha256:" + std::string(64, '0')});
    EXPECT_EQ(first.digests, std::vector<std::string>{added[0]});
    EXPECT_GE(first.size, 10000u);
    const BlobDeletion rest = store_.deleteKeeping({added[2]});
    EXPECT_EQ(rest.digests, std::vector<std::string>{added[1]});
    // What both deletions report plus what remains must give the total from before, so freed sizes
    // and the store's total have to be measured alike.
    EXPECT_EQ(first.size + rest.size + store_.totalAllocatedSize(), total);
    EXPECT_NE(store_.get(added[2]), nullptr);
}

} // namespace
} // namespace Cofferly
