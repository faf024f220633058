/*
 * Checks the JSON form of process and mount records, the mount factories, and the cloning and
 * measuring of folders. The JSON tables decode a text and write it back, so one expected string
 * covers accepted values, dropped keys and the path and wording of errors. The folder tests use cp
 * and du as the reference: the clone must look the same as one made by cp, and the measured size
 * must equal what du reports without the root folder.
 */
#include "ContainerResource/Common/AllocatedSize.h"
#include "ContainerResource/Container/Filesystem.h"
#include "ContainerResource/Container/ProcessConfiguration.h"

#include "app/base/JsonWriter.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ContainerResource {
namespace {

using pallinor::decodeJson;
using pallinor::DecodingError;
using pallinor::dumpJson;

// Shared by two suites: the process rows hold a whole record in json, while the mount rows hold
// only the value of the type key.
struct JSONRow {
    const char* name;
    std::string json;
    std::string expected; // the JSON written back, or "error: " and the failure's description
};

// Turns a decoding failure into "error at", its key path and its description, so that success and
// failure can be compared as plain strings. Exceptions of other types pass through and fail the
// test.
template<class Record>
std::string readAndWrite(const std::string& json) {
    try {
        return dumpJson(decodeJson<Record>(json).toJSON());
    } catch (const DecodingError& error) {
        return "error at " + error.path() + ": " + error.description();
    }
}

const std::string user = R"("user":{"id":{"uid":0,"gid":0}})";
// The user argument brings its own key, since some rows change what lies under it; groups and
// rlimits are bare arrays.
std::string process(const std::string& userJSON, const std::string& groups, const std::string& rlimits) {
    return R"({"executable":"sh","arguments":[],"environment":[],"workingDirectory":"/","terminal":true,)" + userJSON +
           R"(,"supplementalGroups":)" + groups + R"(,"rlimits":)" + rlimits + "}";
}

class ProcessJSONTest : public ::testing::TestWithParam<JSONRow> {};
TEST_P(ProcessJSONTest, ReadsAndWritesExactly) {
    EXPECT_EQ(readAndWrite<ProcessConfiguration>(GetParam().json), GetParam().expected);
}
// The hard limit is the largest unsigned 64-bit value. Passing through a signed integer or a
// double would change it.
const std::string maxLimit = R"([{"limit":"RLIMIT_NOFILE","soft":1024,"hard":18446744073709551615}])";
// The ranges are tested at their edge: 4294967295 fits in 32 bits and is kept, 4294967296 is
// refused. An unknown key beside "raw" is dropped, but two known ones are an error. A soft limit
// above the hard one is accepted without a check.
INSTANTIATE_TEST_SUITE_P(
    Table, ProcessJSONTest,
    ::testing::Values(
        JSONRow{"unlimited rlimit round trips", process(user, "[4294967295]", maxLimit),
                process(user, "[4294967295]", maxLimit)},
        JSONRow{"soft above hard kept", process(user, "[]", R"([{"limit":"X","soft":9,"hard":1}])"),
                process(user, "[]", R"([{"limit":"X","soft":9,"hard":1}])")},
        JSONRow{"raw user with unknown key", process(R"("user":{"raw":{"userString":"app"},"other":{}})", "[]", "[]"),
                process(R"("user":{"raw":{"userString":"app"}})", "[]", "[]")},
        JSONRow{"gid above 32 bits", process(R"("user":{"id":{"uid":0,"gid":4294967296}})", "[]", "[]"),
                "error at user.id.gid: the number 4294967296 does not fit in an unsigned 32-bit integer"},
        JSONRow{"negative group", process(user, "[-1]", "[]"),
                "error at supplementalGroups[0]: the number -1 does not fit in an unsigned 32-bit integer"},
        JSONRow{"both user cases", process(R"("user":{"raw":{"userString":"a"},"id":{"uid":0,"gid":0}})", "[]", "[]"),
                "error at user: Invalid number of keys found, expected one."},
        JSONRow{"missing rlimits",
                R"({"executable":"sh","arguments":[],"environment":[],"workingDirectory":"/","terminal":true,)" + user +
                    R"(,"supplementalGroups":[]})",
                "error at rlimits: the key is missing"}),
    pallinor::test::CaseName());

TEST(ProcessUserTest, DescriptionAndEquality) {
    using User = ProcessConfiguration::User;
    EXPECT_EQ(User::id(0, 0).description(), "0:0");
    EXPECT_EQ(User::id(501, 20).description(), "501:20");
    EXPECT_EQ(User::raw("app:staff").description(), "app:staff");
    // Both describe themselves as "0:0", yet they are different cases and must not compare equal.
    EXPECT_NE(User::raw("0:0"), User::id(0, 0));
    EXPECT_EQ(User::id(1, 2), User::id(1, 2));
}

class FSTypeJSONTest : public ::testing::TestWithParam<JSONRow> {};
TEST_P(FSTypeJSONTest, ReadsOneKeyObjects) {
    const std::string mount = R"({"type":)" + GetParam().json + R"(,"source":"s","destination":"d","options":[]})";
    EXPECT_EQ(readAndWrite<Filesystem>(mount), GetParam().expected);
}
const std::string oneKeyError = "error at type: Invalid number of keys found, expected one.";
// The same wrapper the test puts around its input, so an expected text differs from the input only
// where writing back changes it.
std::string mountWithType(const std::string& type) {
    return R"({"type":)" + type + R"(,"source":"s","destination":"d","options":[]})";
}
// Only known keys are counted: "ramfs" is ignored beside "tmpfs", while no known key or two of
// them give the same error. Cache and sync modes are objects with one key as well, so plain text
// in their place is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, FSTypeJSONTest,
    ::testing::Values(
        JSONRow{"block", R"({"block":{"format":"ext4","cache":{"auto":{}},"sync":{"full":{}}}})",
                mountWithType(R"({"block":{"format":"ext4","cache":{"auto":{}},"sync":{"full":{}}}})")},
        JSONRow{"volume", R"({"volume":{"name":"v","format":"ext4","cache":{"on":{}},"sync":{"nosync":{}}}})",
                mountWithType(R"({"volume":{"name":"v","format":"ext4","cache":{"on":{}},"sync":{"nosync":{}}}})")},
        JSONRow{"tmpfs with unknown key", R"({"tmpfs":{"x":1},"ramfs":{}})", mountWithType(R"({"tmpfs":{}})")},
        JSONRow{"empty object", "{}", oneKeyError}, JSONRow{"two cases", R"({"tmpfs":{},"virtiofs":{}})", oneKeyError},
        JSONRow{"bare cache text", R"({"block":{"format":"ext4","cache":"on","sync":{"full":{}}}})",
                "error at type.block.cache: expected an object, found a string"}),
    pallinor::test::CaseName());

TEST(FilesystemTest, FactoriesMakeSourcesAbsoluteAndLeaveTheRestAlone) {
    const std::string cwd = std::filesystem::current_path().string();
    const Filesystem shared = Filesystem::virtiofs("data/../shared//files/", "mnt/", {"rw"});
    // data/.. cancels out, and the doubled and trailing slashes go. The destination below keeps
    // its slash, as only the source is normalised.
    EXPECT_EQ(shared.source, cwd + "/shared/files");
    EXPECT_EQ(shared.destination, "mnt/");
    EXPECT_TRUE(shared.isVirtiofs());
    const Filesystem volume = Filesystem::volume("v", "ext4", "/srv/./www/", "mnt/", {}, Filesystem::CacheMode::on,
                                                 Filesystem::SyncMode::fsync);
    EXPECT_EQ(volume.source, "/srv/www");
    // A volume counts as a block mount too, so code that tells them apart has to ask isVolume as
    // well.
    EXPECT_TRUE(volume.isBlock() && volume.isVolume());
    EXPECT_EQ(volume.volumeName(), "v");
    const Filesystem block =
        Filesystem::block("ext4", "/../x", "/", {}, Filesystem::CacheMode::off, Filesystem::SyncMode::full);
    // The parent of the root is the root itself, so the leading .. vanishes.
    EXPECT_EQ(block.source, "/x");
    EXPECT_TRUE(block.isBlock() && !block.isVolume() && !block.volumeName());
    EXPECT_EQ(Filesystem::tmpfs("/tmp", {}).source, "tmpfs");
    // A default-made entry is a tmpfs with an empty source, unlike the factory's, whose source is
    // "tmpfs".
    EXPECT_TRUE(Filesystem{}.isTmpfs());
    EXPECT_EQ(Filesystem{}.source, "");
    // Only the options key is left out, and it is required even when there are none to give.
    EXPECT_THROW((void)decodeJson<Filesystem>(R"({"type":{"tmpfs":{}},"source":"","destination":""})"), DecodingError);
}

// Entries are compared whole and with case, at any position in the list: "RO" does not count.
TEST(FilesystemTest, ReadonlyWantsAnExactRoEntry) {
    EXPECT_FALSE(readonly({"rw"}));
    EXPECT_FALSE(readonly({"RO"}));
    EXPECT_FALSE(readonly({}));
    EXPECT_TRUE(readonly({"rw", "nosuid", "ro"}));
}

// Returns the raw status from system, which is 0 when the command succeeded.
int runShell(const std::string& command) {
    return std::system(command.c_str());
}

// Collects standard output only and discards the exit status. A pipe that cannot be opened gives
// an empty string, so a failed command shows up only through its missing text.
std::string shellOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    // A line longer than 255 characters arrives in several pieces, which the appending joins
    // again.
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return output;
}

class CloneTest : public pallinor::test::TemporaryDirectoryTest {};

TEST_F(CloneTest, CopiesATreeAsCpDoesAndNeverReplaces) {
    const auto tree = tempPath() / "tree";
    std::filesystem::create_directories(tree / "sub");
    pallinor::test::writeFile(tree / "sub" / "note.txt", "hello");
    chmod((tree / "sub" / "note.txt").c_str(), 0640);
    std::filesystem::create_symlink("sub/note.txt", tree / "link");
    {
        std::ofstream sparse(tree / "disk.img");
        sparse << "head";
    }
    // Four bytes of data in a file of 1 GiB. The du comparison below would reveal a clone that
    // filled the hole.
    std::filesystem::resize_file(tree / "disk.img", std::uintmax_t{1} << 30);
    const Filesystem mount = Filesystem::virtiofs(tree.string(), "/data", {"ro"});
    const Filesystem copy = mount.clone((tempPath() / "ours").string());
    EXPECT_EQ(copy.source, (tempPath() / "ours").string());
    EXPECT_EQ(copy.options, mount.options);
    // clone returns a new entry for the copy and leaves the original pointing at its own tree.
    EXPECT_EQ(mount.source, tree.string());
    ASSERT_EQ(runShell("cp -a --reflink=auto '" + tree.string() + "' '" + (tempPath() / "theirs").string() + "'"), 0);
    const auto describe = [&](const std::string& folder) {
        return shellOutput("cd '" + folder +
                           "' && find . -printf '%p %y %m %s %l\\n' | sort && du -s -B1 --apparent-size . && "
                           "du -s -B1 disk.img | cut -f1 && md5sum disk.img sub/note.txt");
    };
    EXPECT_EQ(describe((tempPath() / "ours").string()), describe((tempPath() / "theirs").string()));
    EXPECT_THROW((void)mount.clone((tempPath() / "theirs").string()), std::filesystem::filesystem_error);
    // The destination is a link to an existing file. It must be neither followed nor replaced.
    EXPECT_THROW(
        (void)Filesystem::virtiofs((tree / "sub" / "note.txt").string(), "/", {}).clone((tree / "link").string()),
        std::filesystem::filesystem_error);
}

TEST_F(CloneTest, AllocatedSizeIsDuLessTheRootFolder) {
    EXPECT_EQ(allocatedSize(tempPath() / "missing"), 0u);
    EXPECT_EQ(allocatedSize(tempPath()), 0u);
    pallinor::test::writeFile(tempPath() / ".hidden", std::string(100000, 'x'));
    // A hidden file directly in the folder adds nothing to the size.
    EXPECT_EQ(allocatedSize(tempPath()), 0u);
    // du does count hidden files, so this one has to go before the two sizes are compared.
    std::filesystem::remove(tempPath() / ".hidden");
    std::filesystem::create_directories(tempPath() / "a" / "b");
    pallinor::test::writeFile(tempPath() / "a" / "one", std::string(70000, 'x'));
    pallinor::test::writeFile(tempPath() / "a" / "b" / "two", std::string(5000, 'y'));
    // du does not follow the link, so the data of a/one is counted once.
    std::filesystem::create_symlink("a/one", tempPath() / "link");
    const std::string folder = tempPath().string();
    const auto du = std::stoull(shellOutput("du -s -B1 '" + folder + "' | cut -f1"));
    struct stat root {};
    ASSERT_EQ(stat(folder.c_str(), &root), 0);
    // du includes the folder itself, which allocatedSize leaves out, so the root's own blocks of
    // 512 bytes are subtracted.
    EXPECT_EQ(allocatedSize(tempPath()), du - static_cast<std::uint64_t>(root.st_blocks) * 512);
}

} // namespace
} // namespace ContainerResource
