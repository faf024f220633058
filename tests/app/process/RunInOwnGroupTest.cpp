// run-in-own-group, which CTest starts every case through: the case's exit status passes on, what it leaves running
// ends with it, and its cache folder is its own and goes with it.
#include "app/process/RealCLIProcessRunner.h"

#include "support/TemporaryDirectory.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;

// Runs a shell script through run-in-own-group, with `temporary` as the folder its cache folder is made in.
CLICommandResult runInOwnGroup(const std::string& script, const fs::path& temporary) {
    const std::map<std::string, std::string> environment{{"PATH", "/usr/bin:/bin"}, {"TMPDIR", temporary.string()}};
    return RealCLIProcessRunner().run(PALLINOR_RUN_IN_OWN_GROUP, {"/bin/sh", "-c", script}, environment, std::nullopt,
                                      60.0);
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(RunInOwnGroupTest, PassesTheStatusOnAndEndsWhatTheCaseLeftRunning) {
    TemporaryDirectory temporary;
    const CLICommandResult result = runInOwnGroup("sleep 300 & echo $!; exit 3", temporary.path());
    EXPECT_EQ(result.exitCode, 3) << result.stderr;
    const pid_t left = std::stoi(result.stdout);
    errno = 0;
    EXPECT_EQ(::kill(left, 0), -1) << "the background sleep outlived its case";
    EXPECT_EQ(errno, ESRCH);
}

// The application's log files live in the cache folder: parallel cases must not write, read or rotate one another's,
// nor the user's own.
TEST(RunInOwnGroupTest, EachCaseHasACacheFolderOfItsOwnThatGoesWithIt) {
    TemporaryDirectory temporary;
    const CLICommandResult first =
        runInOwnGroup("echo \"$XDG_CACHE_HOME\"; touch \"$XDG_CACHE_HOME/console.txt\"", temporary.path());
    const CLICommandResult second =
        runInOwnGroup("echo \"$XDG_CACHE_HOME\"; ls -A \"$XDG_CACHE_HOME\"", temporary.path());
    ASSERT_EQ(first.exitCode, 0) << first.stderr;
    ASSERT_EQ(second.exitCode, 0) << second.stderr;
    EXPECT_EQ(fs::path(firstLine(first.stdout)).parent_path(), temporary.path());
    EXPECT_NE(firstLine(first.stdout), firstLine(second.stdout));
    EXPECT_EQ(second.stdout, firstLine(second.stdout) + "\n") << "the second case's folder starts empty";
    EXPECT_TRUE(fs::is_empty(temporary.path())) << "both folders went with their cases";
}

} // namespace
} // namespace pallinor::test
