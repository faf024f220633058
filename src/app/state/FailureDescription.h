// describeFailure: the text of a caught failure for the log and the alerts: what() of an exception, "Unknown
// error" for anything else. isCommandExitCodeOne: the failure is a command line that ended with exit status 1,
// which the state treats as the runtime answering that it is not there (no alert). Pure.
//   catch (...) { failure = std::current_exception(); }
//   Logger::shared().log("[AppState] Error: " + describeFailure(failure));
#pragma once

#include <exception>
#include <string>

namespace pallinor {

std::string describeFailure(const std::exception_ptr& failure);
bool isCommandExitCodeOne(const std::exception& error);

} // namespace pallinor
