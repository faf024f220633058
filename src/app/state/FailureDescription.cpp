/*
 * Reads caught failures by type, for their text or for an exit status of 1.
 */
#include "app/state/FailureDescription.h"

#include "app/process/CommandExecutionError.h"

namespace pallinor {

std::string describeFailure(const std::exception_ptr& failure) {
    try {
        // Rethrowing is the way to reach the object behind the pointer, which must not be null.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

bool isCommandExitCodeOne(const std::exception& error) {
    // The pointer form gives null for other exception types instead of throwing.
    const auto* commandError = dynamic_cast<const CommandExecutionError*>(&error);
    return commandError != nullptr && commandError->exitCode() == 1;
}

} // namespace pallinor
