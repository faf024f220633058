/*
 * Checks the two ways of replacing a file in one step: writeFileAtomically, which makes private
 * folders and files, and replaceFile, which takes a mode rule and needs the folder to exist. The
 * tests write, then look at content, permission bits and links. They also list the folders,
 * because a leftover temporary file would show up there.
 */
#include "app/base/AtomicFile.h"

#include "support/TemporaryDirectory.h"

#include <system_error>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

namespace fs = std::filesystem;

// Follows links, so for a linked path the result is the target's mode. If stat fails, the test is
// marked failed and goes on with mode 0.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class AtomicFileTest : public test::TemporaryDirectoryTest {};

TEST_F(AtomicFileTest, ReplacesTheFileInPrivateFoldersLeavingNothingElse) {
    const fs::path path = tempPath() / "a" / "b" / "file.json";
    writeFileAtomically(path, "first");
    writeFileAtomically(path, "second");
    EXPECT_EQ(test::readFile(path), "second");
    EXPECT_EQ(modeOf(tempPath() / "a"), 0700u);
    EXPECT_EQ(modeOf(tempPath() / "a" / "b"), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    // A single entry means that neither write left its temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
    // A file of the user's own, readable by others, keeps the asked mode whatever the umask.
    writeFileAtomically(path, "shared",
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(test::readFile(path), "shared");
}

TEST_F(AtomicFileTest, ReplaceFileTakesTheCallersMode) {
    // The umask can be read only by setting it, so it is set to 0 and put back at once; the
    // systemDefault check below needs its value.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    const fs::path path = tempPath() / "file";
    // With no file there yet, the mode given to keepExisting is the fallback and applies in full.
    // Two lines on the file has 0604, and that wins over the same 0640.
    replaceFile(path, "new", FileMode::keepExisting(0640));
    EXPECT_EQ(modeOf(path), 0640u);
    ::chmod(path.c_str(), 0604);
    replaceFile(path, "kept", FileMode::keepExisting(0640));
    EXPECT_EQ(modeOf(path), 0604u);
    replaceFile(path, "script", FileMode::exactly(0755));
    EXPECT_EQ(modeOf(path), 0755u);
    replaceFile(path, "default", FileMode::systemDefault());
    // The earlier 0755 is not kept: a umask of 022, for instance, gives 0644.
    EXPECT_EQ(modeOf(path), 0666u & ~umask);
    EXPECT_EQ(test::readFile(path), "default");
    EXPECT_EQ(std::distance(fs::directory_iterator(tempPath()), fs::directory_iterator()), 1);
    // Unlike the private form, it makes no folders.
    EXPECT_THROW(replaceFile(tempPath() / "missing" / "file", "x", FileMode::systemDefault()), std::system_error);
    EXPECT_FALSE(fs::exists(tempPath() / "missing"));
}

TEST_F(AtomicFileTest, WritesThroughLinksAndKeepsThem) {
    const fs::path home = tempPath() / "home";
    const fs::path dotfiles = tempPath() / "dotfiles";
    fs::create_directories(home);
    fs::create_directories(dotfiles / "aws");
    test::writeFile(dotfiles / "aws" / "config", "old");
    ::chmod((dotfiles / "aws" / "config").c_str(), 0640);
    // A relative link to an absolute one to the file: each hop is followed from the folder of its link.
    fs::create_symlink(dotfiles / "aws" / "config", dotfiles / "current");
    // The chain runs from home/config over dotfiles/current to dotfiles/aws/config. Resolving the
    // relative part from the working directory would miss the file.
    fs::create_symlink("../dotfiles/current", home / "config");
    // The existing mode is taken from the final target, so 0640 must survive and the fallback 0600
    // must not be used.
    replaceFile(home / "config", "new", FileMode::keepExisting(0600));
    writeFileAtomically(home / "private", "x");
    fs::create_symlink(dotfiles / "aws" / "credentials", home / "credentials"); // dangling: the file is made
    writeFileAtomically(home / "credentials", "secret");

    EXPECT_TRUE(fs::is_symlink(home / "config"));
    EXPECT_TRUE(fs::is_symlink(dotfiles / "current"));
    EXPECT_TRUE(fs::is_symlink(home / "credentials"));
    EXPECT_EQ(test::readFile(dotfiles / "aws" / "config"), "new");
    EXPECT_EQ(modeOf(dotfiles / "aws" / "config"), 0640u);
    EXPECT_EQ(test::readFile(dotfiles / "aws" / "credentials"), "secret");
    EXPECT_EQ(modeOf(dotfiles / "aws" / "credentials"), 0600u);
    EXPECT_EQ(test::fileNamesIn(home), (std::vector<std::string>{"config", "credentials", "private"}));
    EXPECT_EQ(test::fileNamesIn(dotfiles / "aws"), (std::vector<std::string>{"config", "credentials"}));

    // A link to itself has no final target, so the write must give up with an error and leave the
    // link in place.
    fs::create_symlink("loop", home / "loop");
    EXPECT_THROW(replaceFile(home / "loop", "x", FileMode::systemDefault()), std::system_error);
    EXPECT_TRUE(fs::is_symlink(home / "loop"));
}

TEST_F(AtomicFileTest, FailsNamingThePathAndLeavesTheTargetAlone) {
    test::writeFile(tempPath() / "target", "old");
    // A folder cannot be replaced by a file: the rename fails after the temporary file was written.
    fs::create_directory(tempPath() / "folder");
    // The exception is caught by hand because its message is checked as well: it has to name the
    // path that could not be replaced.
    try {
        writeFileAtomically(tempPath() / "folder", "new");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot replace " + (tempPath() / "folder").string()),
                  std::string::npos)
            << error.what();
    }
    // Here target is a regular file, so it cannot serve as the parent folder, and the attempt must
    // not harm its content.
    EXPECT_THROW(writeFileAtomically(tempPath() / "target" / "inside", "new"), std::system_error);
    EXPECT_EQ(test::readFile(tempPath() / "target"), "old");
    EXPECT_TRUE(fs::is_empty(tempPath() / "folder"));
    // The two entries are target and folder; a third would be a temporary file left by a failed
    // write.
    EXPECT_EQ(std::distance(fs::directory_iterator(tempPath()), fs::directory_iterator()), 2);
}

} // namespace
} // namespace pallinor
