// SystemEnvVar: one variable of the system environment (as a shell's `export` lists it), offered by the
// environment editor for copying. Never stored; whoever parses one gives it a new random `id`, its identity.
// No equality. A plain value.
//   SystemEnvVar variable{UUID::random(), "HOME", "/home/me"};
#pragma once

#include "app/base/UUID.h"

#include <string>

namespace pallinor {

struct SystemEnvVar {
    UUID id{};
    std::string key{};
    std::string value{};
};

} // namespace pallinor
