// ActionFailure: what a user action keeps of an error it caught: the error's description for the alert, and
// whether it was a command line that ended with exit status 1, which the container actions do not alert.
// Made inside a catch block from the exception being handled; a plain value.
//   try { co_await stop; } catch (...) { failure = ActionFailure::current(); }
//   if (!failure->exitCodeOne) setActiveError(ErrorPresentation("Container Action Failed", failure->description));
#pragma once

#include <string>

namespace pallinor {

struct ActionFailure {
    std::string description;
    bool exitCodeOne = false;

    // The exception being handled; only inside a catch block.
    static ActionFailure current();
};

} // namespace pallinor
