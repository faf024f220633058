// RegistryLoginInfo: one stored registry login as the keychain lists it (no secret in it). A plain value.
//   RegistryLoginInfo login{"ghcr.io", "octo", Date::now(), Date::now()};
#pragma once

#include "app/base/Date.h"

#include <string>

namespace Cofferly {

struct RegistryLoginInfo {
    std::string hostname{};
    std::string username{};
    pallinor::Date modifiedDate{};
    pallinor::Date createdDate{};
};

} // namespace Cofferly
