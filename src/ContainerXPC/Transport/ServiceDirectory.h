// ServiceDirectory: where the message layer's named services listen: one stream socket per service name in the
// folder D, which is $PALLINOR_XPC_SERVICE_DIR or else <private folder>/Pallinor/xpc. D is made 0700 and is
// refused when it is a link, another user's or open to others. Pure file-system work, safe from any thread.
//   if (auto path = serviceSocketPath("div.azeva.ririzurud.apiserver")) connect(*path);
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ContainerXPC::Transport {

// Letters, digits, '.', '_' and '-', starting with a letter or digit, at most 201 characters.
bool isValidServiceName(const std::string& name);

std::filesystem::path serviceDirectory();

// The socket of a service; none when the name is invalid, the folder refused or the path longer than sun_path.
std::optional<std::filesystem::path> serviceSocketPath(const std::string& name);

} // namespace ContainerXPC::Transport
