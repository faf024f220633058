/*
 * Checks that cloneItem copies files and folder trees across file systems as cp -a does, and that
 * a failed copy leaves no trace. The cross-device test builds one tree on a tmpfs or on the disk,
 * clones it to the other side with both tools, and compares a textual description of the results.
 * The failure tests stay in one temporary folder and look at what is left at the destination
 * afterwards.
 */
#include "ContainerResource/Common/FileClone.h"

#include "support/CaseName.h"
#include "support/ShellOutput.h"
#include "support/TemporaryDirectory.h"

#include <cstdlib>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ContainerResource {
namespace {

namespace fs = std::filesystem;

// The build folder (where CTest says it is, else the working folder) is on the disk; /dev/shm is a tmpfs.
fs::path cloneTestBuildFolder() {
    const char* fromCTest = std::getenv("PALLINOR_TEST_BINARY_DIR");
    return fromCTest != nullptr ? fs::path(fromCTest) : fs::current_path();
}

// Gives 0 when the path cannot be read, so two unreadable paths would compare as equal and the
// test would be skipped.
dev_t cloneTestDeviceOf(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}

// Names, kinds, modes, sizes and link targets of a tree, with the space its files take and their checksums.
std::string describeClonedTree(const fs::path& folder) {
    // Changing into the folder first makes the printed paths relative, so trees under different
    // names can match. Sorting removes the effect of directory order.
    return pallinor::test::shellOutput(
        "cd '" + folder.string() +
        "' && find . -printf '%p %y %m %s %l\\n' | sort && du -s -B1 --apparent-size . && "
        "du -s -B1 disk.img | cut -f1 && md5sum disk.img sub/note.txt");
}

void makeClonableTree(const fs::path& tree) {
    fs::create_directories(tree / "sub");
    pallinor::test::writeFile(tree / "sub" / "note.txt", "hello");
    // A mode set by hand, so that a copy falling back to default permissions would show.
    chmod((tree / "sub" / "note.txt").c_str(), 0640);
    fs::create_symlink("sub/note.txt", tree / "link");
    {
        // Writes "head" at 0 and "middle" at 16 MiB, leaving a hole between them. The block closes
        // the stream, so both texts are written out before the size is set.
        std::ofstream sparse(tree / "disk.img");
        sparse << "head";
        sparse.seekp(std::streamoff{1} << 24);
        sparse << "middle";
    }
    // Extends the file to 64 MiB, which adds a second hole at its end.
    fs::resize_file(tree / "disk.img", std::uintmax_t{1} << 26);
}

struct CloneDirection {
    const char* name;
    bool fromMemory;
};

class CrossFileSystemCloneTest : public ::testing::TestWithParam<CloneDirection> {};

// Both directions: a tmpfs copies into ext4 and back, where copy_file_range answers EXDEV.
TEST_P(CrossFileSystemCloneTest, CopiesFilesSparseFilesAndTreesAsCpDoes) {
    pallinor::test::TemporaryDirectory memory("/dev/shm");
    pallinor::test::TemporaryDirectory disk(cloneTestBuildFolder());
    // On a single device the copy would not cross file systems, and the test would prove nothing
    // about that case.
    if (cloneTestDeviceOf(memory.path()) == cloneTestDeviceOf(disk.path())) {
        GTEST_SKIP() << "/dev/shm and the build folder are on one file system here";
    }
    const fs::path& from = GetParam().fromMemory ? memory.path() : disk.path();
    const fs::path& to = GetParam().fromMemory ? disk.path() : memory.path();
    makeClonableTree(from / "tree");

    cloneItem(from / "tree", to / "ours");
    ASSERT_EQ(std::system(("cp -a '" + (from / "tree").string() + "' '" + (to / "theirs").string() + "'").c_str()), 0);
    EXPECT_EQ(describeClonedTree(to / "ours"), describeClonedTree(to / "theirs"));
    struct stat image {};
    ASSERT_EQ(stat((to / "ours" / "disk.img").c_str(), &image), 0);
    // st_blocks counts units of 512 bytes. The data takes a few blocks, far below the 1 MiB limit,
    // whereas filled holes would take about 64 MiB.
    EXPECT_LT(image.st_blocks * 512, 1 << 20) << "the holes were filled";

    cloneItem(from / "tree" / "sub" / "note.txt", to / "note.txt");
    EXPECT_EQ(pallinor::test::readFile(to / "note.txt"), "hello");
    cloneItem(from / "tree" / "disk.img", to / "disk.img");
    // cmp prints nothing when the files are equal, so empty output means the same bytes and the
    // same length.
    EXPECT_EQ(pallinor::test::shellOutput("cmp '" + (to / "disk.img").string() + "' '" +
                                          (from / "tree" / "disk.img").string() + "'"),
              "");
}

INSTANTIATE_TEST_SUITE_P(Directions, CrossFileSystemCloneTest,
                         ::testing::Values(CloneDirection{"memory_to_disk", true},
                                           CloneDirection{"disk_to_memory", false}),
                         pallinor::test::CaseName());

class FailedCloneTest : public pallinor::test::TemporaryDirectoryTest {};

TEST_F(FailedCloneTest, ACopyThatFailsHalfWayLeavesNothingOfTheDestination) {
    const fs::path tree = tempPath() / "tree";
    fs::create_directories(tree / "a-done");
    pallinor::test::writeFile(tree / "a-done" / "file", "copied before the failure");
    // Without write permission on a folder, an ordinary user cannot delete its entries. Clearing
    // up a copy that has taken over this mode must cope with that.
    chmod((tree / "a-done").c_str(), 0555);
    ASSERT_EQ(mkfifo((tree / "b-pipe").c_str(), 0600), 0); // a pipe cannot be copied
    pallinor::test::writeFile(tree / "c-later", "never reached");

    EXPECT_THROW(cloneItem(tree, tempPath() / "copy"), fs::filesystem_error);
    // symlink_status does not follow links, so even a dangling link left at the destination would
    // be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tempPath() / "copy")));

    // What was there before is never removed, even when the copy fails on it.
    fs::create_directory(tempPath() / "existing");
    pallinor::test::writeFile(tempPath() / "existing" / "keep", "mine");
    EXPECT_THROW(cloneItem(tree / "c-later", tempPath() / "existing"), fs::filesystem_error);
    EXPECT_EQ(pallinor::test::readFile(tempPath() / "existing" / "keep"), "mine");
}

TEST_F(FailedCloneTest, AFolderIsNeverCopiedIntoItsOwnSubtree) {
    const fs::path tree = tempPath() / "tree";
    fs::create_directories(tree / "sub");
    // Through the alias the destination path does not begin with the tree's path, so comparing the
    // texts alone would miss that it lies inside.
    fs::create_directory_symlink(tree / "sub", tempPath() / "alias");
    for (const fs::path& destination : {tree / "sub" / "copy", tempPath() / "alias" / "copy", tree / "copy"}) {
        SCOPED_TRACE(destination.string());
        try {
            cloneItem(tree, destination);
            ADD_FAILURE() << "copied into itself";
        } catch (const fs::filesystem_error& error) {
            EXPECT_NE(std::string(error.what()).find("cannot copy a folder into its own subtree"), std::string::npos)
                << error.what();
        }
        // The refusal must come before anything is created at the destination.
        EXPECT_FALSE(fs::exists(fs::symlink_status(destination)));
    }
    cloneItem(tree / "sub", tempPath() / "sub-copy"); // a sibling whose name starts alike is not inside
    EXPECT_TRUE(fs::is_directory(tempPath() / "sub-copy"));
}

} // namespace
} // namespace ContainerResource
