/*
 * Sets up three platform options and registers them with a parser. Registration adds no rule
 * between them: that platform outranks the other two is left to whoever reads the fields.
 */
#include "Services/ContainerAPIService/Client/MachineManagementFlags.h"

#include "Services/ContainerAPIService/Client/FlagDeclaring.h"

namespace ContainerAPIClient::Flags {

// "arm64" and "linux" are stored as declared defaults, not values, so reading arch right after
// construction throws ConfigurationError.
MachineManagement::MachineManagement()
    : arch({"arch", "-a,--arch", "Set arch if image can target multiple architectures", textPlaceholder, "arm64"})
    , os({"os", "--os", "Set OS if image can target multiple operating systems", textPlaceholder, "linux"})
    , platform({"platform", "--platform",
                "Platform for the image if it's multi-platform. This takes precedence over --os and --arch",
                textPlaceholder, std::nullopt}) {}

void MachineManagement::declare(CLI::App& app) {
    declareText(app, arch);
    declareText(app, os);
    declareOptionalText(app, platform);
}

} // namespace ContainerAPIClient::Flags
