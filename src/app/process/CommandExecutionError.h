// CommandExecutionError: a command line that failed (a non-zero exit status, or a time-out reported as status
// 124), as both the `container` and the `docker` runners report it. what() is the text shown to the user:
// the standard error trimmed, or, when that is blank, "<command> failed with exit code <status>.".
// ExecResult: the whole result of a command whose failure is shown rather than thrown (exec, inspect).
//   throw CommandExecutionError("docker rm -f web", 1, "Error: No such container: web\n");
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace pallinor {

class CommandExecutionError : public std::exception {
public:
    // The status and standard error text of a command that ran past its time-out.
    static constexpr std::int32_t timeoutExitCode = 124;
    static std::string timeoutMessage(double timeoutSeconds);

    CommandExecutionError(std::string command, std::int32_t exitCode, std::string stderrText);

    const std::string& command() const { return command_; }
    std::int32_t exitCode() const { return exitCode_; }
    const std::string& stderrText() const { return stderr_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string command_;
    std::int32_t exitCode_;
    std::string stderr_;
    std::string description_;
};

struct ExecResult {
    std::string stdout;
    std::string stderr;
    std::int32_t exitCode = 0;
};

} // namespace pallinor
