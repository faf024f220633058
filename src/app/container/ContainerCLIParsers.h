// ContainerCLIParsers: the readers that turn what the `container` command line prints into the rows every
// screen shows. Tolerant readers (containers, images, registries) walk generic JSON and put "-" in place of
// anything missing; only an element without its identifier is dropped, and a top level that is not an array
// of objects throws DecodingError (typeMismatch). Strict readers (networks, volumes, machines, statistics)
// decode the command-line records and throw DecodingError for a missing key or a wrong type; they write "—"
// for a missing value. Text that is not JSON throws DecodingError (dataCorrupted). Pure and thread-safe.
//   std::vector<ContainerRow> rows = ContainerCLI::parseContainers(ContainerCLI::run({"ls", "--all", ...}));
//   ContainerCLI::parseStats(output, Date::now());
#pragma once

#include "app/base/Date.h"
#include "app/base/Json.h"
#include "app/model/ContainerRow.h"
#include "app/model/ContainerStatsSnapshot.h"
#include "app/model/ImageRow.h"
#include "app/model/MachineRow.h"
#include "app/model/NetworkRow.h"
#include "app/model/RegistryRow.h"
#include "app/model/SystemEnvVar.h"
#include "app/model/VolumeRow.h"

#include <string>
#include <string_view>
#include <vector>

namespace pallinor::ContainerCLI {

// The annotation that names an image in the container shape of `image ls`.
inline constexpr std::string_view containerImageNameAnnotationKey = "dev.idedo.cofferly.image.name";

std::vector<ContainerRow> parseContainers(std::string_view output);
std::vector<ImageRow> parseImages(std::string_view output);
std::vector<RegistryRow> parseRegistries(std::string_view output);
std::vector<NetworkRow> parseNetworks(std::string_view output);
std::vector<VolumeRow> parseVolumes(std::string_view output);
// Default machines first, then by id, case-insensitively; stable.
std::vector<MachineRow> parseMachines(std::string_view output);
// Every sample stamped with `at`, each with its own random id.
std::vector<ContainerStatsSnapshot> parseStats(std::string_view output, Date at);
// The listing of a shell's `export`, sorted by key; never fails, unreadable lines are skipped.
std::vector<SystemEnvVar> parseEnvironmentVariables(std::string_view output);

// The authentication summary of one registry object: user, "Default", "Secure"/"Insecure" joined with " · ",
// or "Configured" when nothing is known.
std::string registrySummary(const Json& object);

} // namespace pallinor::ContainerCLI
