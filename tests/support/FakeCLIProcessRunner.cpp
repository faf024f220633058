/*
 * Both run and runShell pack their parameters into a Call and pass it to answer, which records it
 * and picks the outcome: a matching rule first, then the front of the queue. One mutex guards
 * rules, queue and recorded calls, so a test can script and inspect while other threads run
 * commands. An outcome holds either a result to return or an exception to throw.
 */
#include "support/FakeCLIProcessRunner.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pallinor::test {

void FakeCLIProcessRunner::respondTo(const std::string& executablePath, const std::vector<std::string>& arguments,
                                     Outcome outcome) {
    const std::lock_guard guard(lock_);
    // Dropping the old rule first leaves at most one per command, so the first match found in
    // answer is the latest one set.
    std::erase_if(
        rules_, [&](const Rule& rule) { return rule.executablePath == executablePath && rule.arguments == arguments; });
    rules_.push_back({executablePath, arguments, std::move(outcome)});
}

void FakeCLIProcessRunner::enqueue(Outcome outcome) {
    const std::lock_guard guard(lock_);
    queue_.push_back(std::move(outcome));
}

std::vector<FakeCLIProcessRunner::Call> FakeCLIProcessRunner::calls() const {
    const std::lock_guard guard(lock_);
    return calls_;
}

CLICommandResult FakeCLIProcessRunner::run(const std::string& executablePath, const std::vector<std::string>& arguments,
                                           const std::optional<std::map<std::string, std::string>>& environment,
                                           const std::optional<std::string>& standardInput,
                                           std::optional<double> timeoutSeconds) {
    return answer({executablePath, arguments, environment, standardInput, timeoutSeconds, false});
}

CLICommandResult FakeCLIProcessRunner::runShell(const std::string& commandLine) {
    // To match a shell line, a rule names /bin/bash and the two arguments -c and the whole line.
    return answer({"/bin/bash", {"-c", commandLine}, std::nullopt, std::nullopt, std::nullopt, true});
}

CLICommandResult FakeCLIProcessRunner::answer(Call call) {
    Outcome outcome;
    {
        const std::lock_guard guard(lock_);
        // Recorded before the lookup, so a call that ends in an exception still shows in calls().
        calls_.push_back(call);
        const auto rule = std::find_if(rules_.begin(), rules_.end(), [&](const Rule& candidate) {
            return candidate.executablePath == call.executablePath && candidate.arguments == call.arguments;
        });
        if (rule != rules_.end()) {
            // Copied, not moved, because the rule has to answer the next identical call too.
            outcome = rule->outcome;
        } else if (!queue_.empty()) {
            outcome = std::move(queue_.front());
            queue_.pop_front();
        } else {
            std::string command = call.executablePath;
            for (const std::string& argument : call.arguments) {
                command += " " + argument;
            }
            throw std::logic_error("FakeCLIProcessRunner: no outcome scripted for " + command);
        }
    }
    if (const auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
        std::rethrow_exception(*failure);
    }
    return std::get<CLICommandResult>(outcome);
}

} // namespace pallinor::test
