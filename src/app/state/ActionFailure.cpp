#include "app/state/ActionFailure.h"

#include "app/model/CommandExecutionError.h"

#include <exception>

namespace pallinor {

ActionFailure ActionFailure::current() {
    try {
        throw;
    } catch (const CommandExecutionError& error) {
        return {error.what(), error.exitCode() == 1};
    } catch (const std::exception& error) {
        return {error.what(), false};
    } catch (...) {
        return {"Unknown error", false};
    }
}

} // namespace pallinor
