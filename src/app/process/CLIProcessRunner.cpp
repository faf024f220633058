/*
 * Builds the messages and stored details of the two errors a command run can throw.
 */
#include "app/process/CLIProcessRunner.h"

#include <sstream>
#include <utility>

namespace pallinor {
namespace {

std::string timeoutText(const std::string& command, double timeoutSeconds) {
    std::ostringstream text;
    // Stream formatting drops trailing zeros: 30.0 reads "30 seconds", 1.0 "1 second" and 0.5 "0.5
    // seconds".
    text << command << " timed out after " << timeoutSeconds << (timeoutSeconds == 1 ? " second" : " seconds");
    return text.str();
}

} // namespace

// The base is initialised first, so the message is made before the command is moved away.
CLIProcessTimeoutError::CLIProcessTimeoutError(std::string command, double timeoutSeconds)
    : std::runtime_error(timeoutText(command, timeoutSeconds))
    , command_(std::move(command))
    , timeoutSeconds_(timeoutSeconds) {}

CLIProcessLaunchError::CLIProcessLaunchError(int errorNumber, std::string path)
    : std::system_error(errorNumber, std::generic_category(), "Cannot launch " + path)
    , path_(std::move(path)) {}

} // namespace pallinor
