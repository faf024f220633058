#include "app/state/ActionFailure.h"

#include "app/state/FailureDescription.h"

#include <exception>

namespace pallinor {

ActionFailure ActionFailure::current() {
    const std::exception_ptr failure = std::current_exception();
    bool exitCodeOne = false;
    try {
        throw;
    } catch (const std::exception& error) {
        exitCodeOne = isCommandExitCodeOne(error);
    } catch (...) {
        // Not an exception type: no exit status to read.
    }
    return {describeFailure(failure), exitCodeOne};
}

} // namespace pallinor
