// ErrorPresentation: an alert to show, with its title, its message and an "OK" button; a failed action's
// title is the action's name and "Failed" ("Container Action Failed"). Each alert raised gets a new random
// `id`, its identity; it has no equality. Making one throws SecureRandomError only when the random source fails.
//   activeError = ErrorPresentation("Container Action Failed", error.what());
#pragma once

#include "app/base/UUID.h"

#include <string>

namespace pallinor {

struct ErrorPresentation {
    ErrorPresentation(std::string alertTitle, std::string alertMessage);

    UUID id;
    std::string title;
    std::string message; // as a rule the error's description
};

} // namespace pallinor
