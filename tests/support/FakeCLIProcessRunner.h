// FakeCLIProcessRunner: a scripted stand-in for the command runner, for tests of the command-line clients.
// A call whose executable and arguments match a rule gets that rule's outcome, every time; any other call takes
// the next queued outcome, in order; a call with neither throws std::logic_error, naming the command. Every call
// is recorded with all its parameters (runShell as /bin/bash -c <line>, which is what it runs). Thread-safe.
//   FakeCLIProcessRunner runner;
//   runner.respondTo("/usr/bin/docker", {"version"}, CLICommandResult{"28.0\n", "", 0});
//   runner.enqueue(std::make_exception_ptr(CLIProcessTimeoutError("/usr/bin/docker ps", 5)));
#pragma once

#include "app/process/CLIProcessRunner.h"

#include <deque>
#include <exception>
#include <mutex>
#include <variant>

namespace pallinor::test {

class FakeCLIProcessRunner : public CLIProcessRunning {
public:
    using Outcome = std::variant<CLICommandResult, std::exception_ptr>;

    struct Call {
        std::string executablePath;
        std::vector<std::string> arguments;
        std::optional<std::map<std::string, std::string>> environment;
        std::optional<std::string> standardInput;
        std::optional<double> timeoutSeconds;
        bool shell = false; // made through runShell
    };

    // A later rule for the same command replaces the earlier one.
    void respondTo(const std::string& executablePath, const std::vector<std::string>& arguments, Outcome outcome);
    void enqueue(Outcome outcome);
    std::vector<Call> calls() const;

    CLICommandResult run(const std::string& executablePath, const std::vector<std::string>& arguments,
                         const std::optional<std::map<std::string, std::string>>& environment,
                         const std::optional<std::string>& standardInput,
                         std::optional<double> timeoutSeconds) override;
    CLICommandResult runShell(const std::string& commandLine) override;

private:
    struct Rule {
        std::string executablePath;
        std::vector<std::string> arguments;
        Outcome outcome;
    };

    CLICommandResult answer(Call call);

    mutable std::mutex lock_;
    std::vector<Rule> rules_;
    std::deque<Outcome> queue_;
    std::vector<Call> calls_;
};

} // namespace pallinor::test
