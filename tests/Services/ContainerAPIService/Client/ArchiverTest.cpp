/*
 * Archives small trees from a temporary folder and checks the result from outside, with GNU tar,
 * bsdtar and python's tarfile, along with the digest that `compress` returns. A closure passed to
 * `compress` decides for each item whether it goes in, under which name, and with which owner,
 * group and mode. The tests fix the member order, the repeatability of the digest, and what is
 * left on disk after a refusal. The last two cover the JSON forms of an entry, one that feeds the
 * digest and one that is read back.
 */
#include "Services/ContainerAPIService/Client/Archiver.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"
#include "support/ShellOutput.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ContainerAPIClient {
namespace {

namespace fs = std::filesystem;
using pallinor::test::readFile;
using pallinor::test::shellOutput;
using pallinor::test::writeFile;
using ::testing::ElementsAre;

using Digest = std::array<std::uint8_t, 32>;

// SHA-256 of no bytes at all.
constexpr Digest emptyDigest = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4,
                                0xc8, 0x99, 0x6f, 0xb9, 0x24, 0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b,
                                0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};

// Makes a path one word for the shell, spaces included. The path must not contain a single quote
// itself, as that would end the quoting.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Only text ended by a newline counts as a line, so "a\nb\n" gives two entries, empty output gives
// none, and a last piece without a newline is dropped.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Every member as python's tarfile reads it: name, type (d, f or l), link target, uid, gid and octal mode.
std::vector<std::string> tarfileMembers(const fs::path& archive) {
    return lines(
        shellOutput("/usr/bin/python3 -c 'import sys, tarfile\n"
                    "for m in tarfile.open(sys.argv[1]):\n"
                    "    kind = \"d\" if m.isdir() else \"l\" if m.issym() else \"f\" if m.isreg() else \"?\"\n"
                    "    print(m.name, kind, m.linkname, m.uid, m.gid, oct(m.mode))' " +
                    quoted(archive)));
}

// Keeps the source tree and the archive in separate folders below one temporary folder, so the
// archive never becomes part of the tree it is made from. Nothing in this fixture creates `out`,
// so the tests also rely on `compress` making the parent folder.
class ArchiverTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    fs::path source() const { return tempPath() / "tree"; }
    fs::path archive() const { return tempPath() / "out" / "tree.tar"; }

    // Everything below the source, named relative to it.
    Archiver::EntryDecision everything() const {
        // The path is made relative by its text alone, without asking the file system, so a
        // symbolic link keeps its own name instead of turning into its target's. With the root at
        // /t/tree, /t/tree/b-folder/inner/x becomes b-folder/inner/x. Owner, group and mode stay
        // unset, which leaves the values of the file.
        return [root = source()](const std::string& item) {
            return Archiver::ArchiveEntryInfo{.pathOnHost = item,
                                              .pathInArchive = fs::path(item).lexically_relative(root).string()};
        };
    }

    Digest compress(const Archiver::EntryDecision& closure) {
        return Archiver::compress(source().string(), archive().string(), false, {}, closure);
    }

    // A tree whose listing order is not the sorted order, with both kinds of link.
    void makeTree() {
        // Both folders come first because the last file is written inside them. The tree ends up
        // with nine items below the source: two folders, five files and two links; other tests
        // count on that number.
        fs::create_directories(source() / "b-folder" / "inner");
        for (const char* name : {"zeta.txt", "alpha.txt", "m\u00e9lange.txt", "with space.txt", "b-folder/inner/x"}) {
            writeFile(source() / name, std::string("contents of ") + name);
        }
        // The targets are stored as written and are relative to the link. "dangling" points at
        // nothing, so an archiver that followed links would have nothing to read there.
        fs::create_symlink("alpha.txt", source() / "link-to-alpha");
        fs::create_symlink("nowhere/missing", source() / "dangling");
    }
};

// Three independent readers must agree, so an archive that only one of them tolerates does not
// pass. Links have to appear as links with their target text, not as copies of the files behind
// them.
TEST_F(ArchiverTest, GnuTarBsdtarAndTarfileListTheTreeWithLinksAsLinks) {
    makeTree();
    compress(everything());

    const std::vector<std::string> expected = {"alpha.txt",        "b-folder",       "b-folder/inner",
                                               "b-folder/inner/x", "dangling",       "link-to-alpha",
                                               "m\u00e9lange.txt", "with space.txt", "zeta.txt"};
    EXPECT_EQ(lines(shellOutput("tar -tf " + quoted(archive()))),
              std::vector<std::string>({"alpha.txt", "b-folder/", "b-folder/inner/", "b-folder/inner/x", "dangling",
                                        "link-to-alpha", "m\u00e9lange.txt", "with space.txt", "zeta.txt"}))
        << "members in code-point order, folders as folders";
    // The trailing slash that marks a folder in the listing is cut off, so the names can be
    // compared with the same list that gives the member count and positions below.
    EXPECT_EQ(lines(shellOutput("bsdtar -tf " + quoted(archive()) + " | sed 's:/$::'")), expected);
    const std::vector<std::string> members = tarfileMembers(archive());
    ASSERT_EQ(members.size(), expected.size());
    EXPECT_THAT(members[4], ::testing::StartsWith("dangling l nowhere/missing "));
    EXPECT_THAT(members[5], ::testing::StartsWith("link-to-alpha l alpha.txt "));
    // The two spaces are deliberate: a folder or a regular file has an empty link target, and the
    // printed line keeps the separators on both sides of it.
    EXPECT_THAT(members[1], ::testing::StartsWith("b-folder d  "));
    EXPECT_THAT(members[0], ::testing::StartsWith("alpha.txt f  "));
    EXPECT_EQ(shellOutput("tar -xOf " + quoted(archive()) + " 'with space.txt'"), "contents of with space.txt");
    EXPECT_EQ(shellOutput("bsdtar -xOf " + quoted(archive()) + " b-folder/inner/x"), "contents of b-folder/inner/x");
}

// The name in question holds one decomposed and one composed "é", so neither spelling can be taken
// for the form on disk.
TEST_F(ArchiverTest, NamesSortByTheCodePointsOfTheirComposedFormNotByTheirBytes) {
    fs::create_directories(source());
    // Decomposed, "e" and a combining acute sort before "f" by bytes; composed, U+00E9 sorts after it.
    for (const char* name : {"e\u0301t\u00e9", "f", "e"}) {
        writeFile(source() / name, name);
    }
    compress(everything());
    // The composed form serves for the comparison only. The member keeps the bytes of the file's
    // own name, with the combining accent still separate.
    EXPECT_EQ(lines(shellOutput("bsdtar -tf " + quoted(archive()))),
              std::vector<std::string>({"e", "f", "e\u0301t\u00e9"}));
}

TEST_F(ArchiverTest, OneTreeArchivedTwiceGivesOneDigestWhateverItsListingOrder) {
    makeTree();
    // With -U, ls prints the entries in the order in which the file system returns them.
    const std::string listed = shellOutput("ls -U " + quoted(source()));
    std::vector<std::string> sorted = lines(listed);
    std::sort(sorted.begin(), sorted.end());
    // Guards the test's own premise: if the folder already lists in sorted order, equal digests
    // would say nothing about sorting, so the test stops here instead of passing.
    ASSERT_NE(lines(listed), sorted) << "the file system lists this tree in sorted order; the test shows nothing";

    const Digest first = compress(everything());
    const std::string firstArchive = readFile(archive());
    const Digest second = compress(everything());
    EXPECT_EQ(first, second);
    // The archive file itself must repeat byte for byte, not just the digest, so nothing that
    // varies between runs, such as the time of archiving, may get into it.
    EXPECT_EQ(readFile(archive()), firstArchive);
    // A digest that took in no entries would also be equal both times; this rules that out.
    EXPECT_NE(first, emptyDigest);

    writeFile(source() / "zeta.txt", "changed");
    EXPECT_NE(compress(everything()), first) << "the bytes of every file count";
}

TEST_F(ArchiverTest, AnEmptyFolderAndAClosureThatKeepsNothingGiveTheDigestOfNothing) {
    fs::create_directories(source());
    // The source folder gets no entry of its own, so an empty one adds nothing to the digest and
    // leaves the SHA-256 of no bytes.
    EXPECT_EQ(compress(everything()), emptyDigest);
    EXPECT_EQ(shellOutput("bsdtar -tf " + quoted(archive())), "");

    makeTree();
    int calls = 0;
    EXPECT_EQ(compress([&](const std::string&) -> std::optional<Archiver::ArchiveEntryInfo> {
                  ++calls;
                  return std::nullopt;
              }),
              emptyDigest);
    // The closure is asked about each of the nine items, including those inside b-folder after
    // b-folder itself was turned down. Refusing a folder therefore does not skip its contents.
    EXPECT_EQ(calls, 9);
    // Keeping nothing is not an error: an archive is still written, and tar reads it as one
    // without members.
    EXPECT_TRUE(fs::exists(archive()));
    EXPECT_EQ(shellOutput("tar -tf " + quoted(archive())), "");
}

TEST_F(ArchiverTest, TheClosuresOwnerGroupAndModeWinOverTheFilesAndAbsentOnesLeaveThem) {
    fs::create_directories(source());
    writeFile(source() / "overridden", "a");
    writeFile(source() / "plain", "b");
    fs::permissions(source() / "plain", fs::perms(0640));
    // Sets the three values for one file only, so the other shows in the same run what happens
    // without them. The mode 04711 includes the set-user-ID bit, which checks that more than the
    // nine permission bits are carried over.
    compress([root = source()](const std::string& item) {
        Archiver::ArchiveEntryInfo info{.pathOnHost = item,
                                        .pathInArchive = fs::path(item).lexically_relative(root).string()};
        if (info.pathInArchive == "overridden") {
            info.owner = 1234;
            info.group = 5678;
            info.permissions = 04711;
        }
        return info;
    });
    // The plain file was created by this process, so it is expected to carry the process's user
    // and group, with the mode 0640 set above.
    const std::string me = std::to_string(::getuid()) + " " + std::to_string(::getgid());
    EXPECT_THAT(tarfileMembers(archive()), ElementsAre("overridden f  1234 5678 0o4711", "plain f  " + me + " 0o640"));
}

// With a file as the source there is no tree to walk, and the closure is asked about the file
// itself. The "." in the given path must be gone when the closure sees it, and the member takes
// the closure's name, not that of the file.
TEST_F(ArchiverTest, ASingleFileSourceAsksTheClosureOnceWithTheStandardizedPath) {
    fs::create_directories(source());
    writeFile(source() / "only.txt", "one");
    std::vector<std::string> asked;
    Archiver::compress((source() / "." / "only.txt").string(), archive().string(), false, {},
                       [&](const std::string& item) {
                           asked.push_back(item);
                           return Archiver::ArchiveEntryInfo{.pathOnHost = item, .pathInArchive = "renamed.txt"};
                       });
    EXPECT_THAT(asked, ElementsAre((source() / "only.txt").string()));
    EXPECT_EQ(shellOutput("tar -tf " + quoted(archive())), "renamed.txt\n");
}

TEST_F(ArchiverTest, ASpecialFileFailsTheWholeRunAndLeavesNoArchive) {
    fs::create_directories(source());
    writeFile(source() / "a-file", "a");
    ASSERT_EQ(::mkfifo((source() / "pipe").c_str(), 0600), 0);
    // Binding a Unix socket creates a file of that type, and the file stays after the descriptor
    // is closed, so no listener is needed during the test.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (source() / "socket").string();
    // Copies at most one byte less than the field holds; the address was zeroed before, so the
    // path stays terminated.
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(listener);

    // Each round lets through one special file together with "a-file", which sorts before both, so
    // the run has an ordinary member as well as the one that fails. The other special file is left
    // out, so that it cannot be the cause.
    for (const char* special : {"pipe", "socket"}) {
        try {
            compress([&](const std::string& item) -> std::optional<Archiver::ArchiveEntryInfo> {
                const std::string name = fs::path(item).filename().string();
                if (name != special && name != "a-file") {
                    return std::nullopt;
                }
                return Archiver::ArchiveEntryInfo{.pathOnHost = item, .pathInArchive = name};
            });
            ADD_FAILURE() << special << " was archived";
        } catch (const Archiver::Error& error) {
            EXPECT_EQ(error.errorCase(), Archiver::Error::Case::failedToCreateEntry);
            EXPECT_STREQ(error.what(), "failed to create entry");
        }
        // A failed run must not leave a partial archive that could be taken for a complete one.
        EXPECT_FALSE(fs::exists(archive())) << special;
    }
}

// The source folder is never created here. The refusal has its own case and names the path, unlike
// the fixed text for an entry that cannot be archived.
TEST_F(ArchiverTest, AMissingSourceFailsAndLeavesNothing) {
    try {
        compress(everything());
        FAIL() << "a missing source was archived";
    } catch (const Archiver::Error& error) {
        EXPECT_EQ(error.errorCase(), Archiver::Error::Case::fileDoesNotExist);
        EXPECT_EQ(std::string(error.what()), "file " + source().string() + " does not exist");
    }
    EXPECT_FALSE(fs::exists(archive()));
}

// What stands at the destination is replaced, so accepting one of these paths would delete the
// very tree to be archived. The refusal has to come before anything is removed, which reading a
// file deep in the tree confirms after each attempt.
TEST_F(ArchiverTest, ADestinationThatIsTheSourceOrHoldsItIsRefusedWithTheTreeIntact) {
    makeTree();
    // Makes a second route to the source. Comparing path text would not notice that
    // link-to-temp/tree is the source; the link has to be resolved. The third destination,
    // b-folder/../.., likewise folds back to the temporary folder.
    fs::create_symlink(tempPath(), tempPath() / "link-to-temp");
    for (const fs::path& destination :
         {source(), tempPath(), source() / "b-folder" / ".." / "..", tempPath() / "link-to-temp" / "tree"}) {
        try {
            Archiver::compress(source().string(), destination.string(), false, {}, everything());
            ADD_FAILURE() << destination << " was accepted";
        } catch (const Cofferly::ContainerRuntimeError& error) {
            // This refusal is a ContainerRuntimeError with a code, not an Archiver::Error as in
            // the tests above.
            EXPECT_EQ(error.code(), Cofferly::ContainerRuntimeError::Code::invalidArgument) << destination;
        }
        EXPECT_EQ(readFile(source() / "b-folder" / "inner" / "x"), "contents of b-folder/inner/x") << destination;
    }
}

TEST_F(ArchiverTest, WhatIsAtTheDestinationIsReplaced) {
    makeTree();
    fs::create_directories(archive().parent_path());
    writeFile(archive(), "an unrelated file, not an archive");
    compress(everything());
    EXPECT_EQ(lines(shellOutput("bsdtar -tf " + quoted(archive()))).size(), 9U);

    fs::remove(archive());
    // A folder that is not empty stands at the archive's path, so replacing it means removing its
    // contents too, not just overwriting a file.
    fs::create_directories(archive() / "a folder in the way");
    compress(everything());
    EXPECT_TRUE(fs::is_regular_file(archive()));
}

// This text feeds the digest, so its exact form matters: keys in alphabetical order, no spaces,
// slashes escaped, the mode in decimal (0777 is 511) and the date as a number with its fraction. A
// change in any of these would change the digests of unchanged trees.
TEST_F(ArchiverTest, TheEntryRecordAsTheDigestTakesIt) {
    Cofferly::ArchiveWriteEntry link{.path = "dir/link",
                                     .fileType = Cofferly::ArchiveWriteEntry::FileType::symbolicLink,
                                     .size = 9,
                                     .permissions = 0777,
                                     .owner = 501,
                                     .group = 20,
                                     .symlinkTarget = "../target",
                                     .modificationDate = pallinor::Date::sinceReferenceDate(757382400.5)};
    EXPECT_EQ(Archiver::entryDigestJSON(link),
              R"({"fileType":"NSURLFileResourceTypeSymbolicLink","group":20,"modificationDate":757382400.5,)"
              R"("owner":501,"path":"dir\/link","permissions":511,"size":9,"symlinkTarget":"..\/target"})");
    // Unset fields are left out instead of being written as null, so an empty entry gives only its
    // file type, which defaults to a regular file.
    EXPECT_EQ(Archiver::entryDigestJSON({}), R"({"fileType":"NSURLFileResourceTypeRegular"})");
}

TEST_F(ArchiverTest, TheEntryInfoCodesToJSONAndBack) {
    // The owner is 0 on purpose: it is a set value and must be written and read back as 0, not
    // treated as absent. The mode 0644 is written in decimal as 420.
    const Archiver::ArchiveEntryInfo full{
        .pathOnHost = "/src/a b.txt", .pathInArchive = "site/a b.txt", .owner = 0, .group = 7, .permissions = 0644};
    const pallinor::Json json = full.toJSON();
    // Paths are written as URLs, with the space as %20, and the path on the host gets the file
    // scheme. Unlike the digest text, the keys are not sorted alphabetically and slashes are not
    // escaped.
    EXPECT_EQ(pallinor::dumpJson(json), R"({"pathOnHost":{"relative":"file:///src/a%20b.txt"},)"
                                        R"("pathInArchive":{"relative":"site/a%20b.txt"},"owner":0,"group":7,)"
                                        R"("permissions":420})");
    const Archiver::ArchiveEntryInfo back = Archiver::ArchiveEntryInfo::fromJSON(pallinor::ObjectReader(json));
    EXPECT_EQ(back.pathOnHost, full.pathOnHost);
    EXPECT_EQ(back.pathInArchive, full.pathInArchive);
    EXPECT_EQ(back.owner, full.owner);
    EXPECT_EQ(back.group, full.group);
    EXPECT_EQ(back.permissions, full.permissions);

    const pallinor::Json relative = pallinor::parseJson(
        R"({"pathOnHost":{"relative":"a.txt","base":{"relative":"file:///ctx/"}},"pathInArchive":{"relative":"a.txt"}})");
    const Archiver::ArchiveEntryInfo resolved = Archiver::ArchiveEntryInfo::fromJSON(pallinor::ObjectReader(relative));
    EXPECT_EQ(resolved.pathOnHost, "/ctx/a.txt");
    EXPECT_EQ(resolved.pathInArchive, "a.txt");
    // Keys missing from the JSON must stay unset rather than become 0, which would mean root as
    // the owner.
    EXPECT_FALSE(resolved.owner || resolved.group || resolved.permissions);

    // "%zz" is not a valid escape, as two hexadecimal digits must follow the percent sign. The
    // reader has to refuse it instead of keeping the text as it is.
    const pallinor::Json malformed =
        pallinor::parseJson(R"({"pathOnHost":{"relative":"file:///a%zz"},"pathInArchive":{"relative":"a"}})");
    EXPECT_THROW(Archiver::ArchiveEntryInfo::fromJSON(pallinor::ObjectReader(malformed)), pallinor::DecodingError);
}

} // namespace
} // namespace ContainerAPIClient
