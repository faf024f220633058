#include "app/base/QuietWrite.h"

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// In a child with SIGPIPE at its default, which ends a process that writes to a pipe nobody reads.
TEST(QuietWriteTest, AWriteToAPipeWhoseReaderHasGoneFailsWithoutEndingTheProcess) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        const std::size_t written = writeQuietly(ends[1], "a line that nobody reads\n");
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        // Nothing written, and no signal left to arrive later.
        ::_exit(written == 0 && sigismember(&pending, SIGPIPE) == 0 ? 0 : 1);
    }
    ::close(ends[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace pallinor
