// RegistryAuthentication: a registry login, handed unchanged to the registry client, which sends it as Basic
// authentication or trades it for a Bearer token. The password is a secret: nothing prints it, and no error of
// the registry client shows it. A plain value.
//   OCIRegistryClient client(reference, false, RegistryAuthentication{"octo", password});
#pragma once

#include <string>

namespace Cofferly {

struct RegistryAuthentication {
    std::string username{};
    std::string password{};
};

} // namespace Cofferly
