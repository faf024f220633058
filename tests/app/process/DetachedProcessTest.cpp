/*
 * Starts real programs with startDetached() and checks that they are cut loose from the caller:
 * own session, a different parent and no child left to reap. The started shell reports its own ids
 * through a file, since the test cannot wait for it. Launch problems must come back to the caller
 * as exceptions.
 */
#include "app/process/DetachedProcess.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "support/TemporaryDirectory.h"

namespace pallinor {
namespace {

class DetachedProcessTest : public test::TemporaryDirectoryTest {};

TEST_F(DetachedProcessTest, ProgramRunsInItsOwnSessionAndLeavesNoChildBehind) {
    const std::filesystem::path record = tempPath() / "record";
    // Field six of /proc/<pid>/stat is the session id. The record is written under a .part name
    // and then renamed, so the polling loop below never finds it half written.
    const std::string script = "read -r pid comm state parent group session rest < /proc/$$/stat && "
                               "echo $$ $PPID $session > '" +
                               record.string() + ".part' && mv '" + record.string() + ".part' '" + record.string() +
                               "'";
    const pid_t program = startDetached({"/bin/sh", "-c", script});

    // The intermediate child has been reaped and the program is not ours to wait for.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // Polls for at most about 10 seconds (1000 times 10 ms).
    for (int attempt = 0; attempt < 1000 && !std::filesystem::exists(record); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t session = 0;
    std::istringstream(test::readFile(record)) >> pid >> parent >> session;
    EXPECT_EQ(pid, program);
    EXPECT_NE(parent, getpid());
    EXPECT_NE(session, getsid(0));
}

TEST_F(DetachedProcessTest, ProgramThatCannotBeExecutedIsReported) {
    try {
        startDetached({(tempPath() / "missing").string()});
        FAIL() << "a missing program was started";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
}

TEST_F(DetachedProcessTest, RelativeProgramIsRefused) {
    EXPECT_THROW(startDetached({"sh", "-c", "true"}), std::invalid_argument);
}

} // namespace
} // namespace pallinor
