/*
 * Checks the scripted runner that stands in for real processes. A call matching a respondTo() rule
 * gets that rule's answer each time; other calls use up the enqueued results or exceptions in
 * order, and calls() keeps a record of them all.
 */
#include "support/FakeCLIProcessRunner.h"

#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

TEST(FakeCLIProcessRunnerTest, AnswersByRuleThenInOrderAndRecordsEveryCall) {
    FakeCLIProcessRunner runner;
    runner.respondTo("/usr/bin/docker", {"version"}, CLICommandResult{"28.0\n", "", 0});
    runner.enqueue(CLICommandResult{"first", "", 1});
    runner.enqueue(std::make_exception_ptr(CLIProcessTimeoutError("/usr/bin/docker ps", 5)));

    EXPECT_EQ(runner.run("/usr/bin/docker", {"ps"}, std::map<std::string, std::string>{{"A", "1"}}, "in", 5.0).stdout,
              "first");
    EXPECT_EQ(runner.run("/usr/bin/docker", {"version"}, std::nullopt, std::nullopt, std::nullopt).stdout, "28.0\n");
    // Takes the second queued entry: the matching version call just before it did not use up the
    // queue.
    EXPECT_THROW(runner.runShell("echo hi"), CLIProcessTimeoutError);
    EXPECT_EQ(runner.run("/usr/bin/docker", {"version"}, std::nullopt, std::nullopt, std::nullopt).stdout, "28.0\n");
    // With no rule for info and the queue empty, the call throws, yet it still counts among the
    // five recorded calls.
    EXPECT_THROW(runner.run("/usr/bin/docker", {"info"}, std::nullopt, std::nullopt, std::nullopt), std::logic_error);

    const auto calls = runner.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].arguments, std::vector<std::string>{"ps"});
    EXPECT_EQ(calls[0].environment, (std::map<std::string, std::string>{{"A", "1"}}));
    EXPECT_EQ(calls[0].standardInput, "in");
    EXPECT_EQ(calls[0].timeoutSeconds, 5.0);
    EXPECT_FALSE(calls[0].shell);
    EXPECT_TRUE(calls[2].shell);
    EXPECT_EQ(calls[2].executablePath, "/bin/bash");
    EXPECT_EQ(calls[2].arguments, (std::vector<std::string>{"-c", "echo hi"}));
}

} // namespace
} // namespace pallinor::test
