// Parser (mounts): the container command line's --mount, -v/--volume and --tmpfs texts read into mounts: a
// finished Filesystem (a host folder or file shared as virtiofs, or a tmpfs) or a volume request that the caller
// resolves to a named volume later. Host paths are checked on this machine while reading, so a missing host
// folder fails here and not in the container service. Failures are ContainerRuntimeError(invalidArgument) with
// fixed texts; a size's Measurement::ParseError, FilePathError (the working directory cannot be read) and
// SecureRandomError (a name for an anonymous volume) pass through. Thread-safe; a list call stops at the first
// failure and returns nothing of what it read.
//   const auto mounts = Parser::mounts({"type=tmpfs,target=/run,size=64m"});
//   std::get<Filesystem>(mounts[0]).options;                // {"size=67108864"}
//   std::get<ParsedVolume>(Parser::volume("data:/d")).name;  // "data"
#pragma once

#include "ContainerResource/Container/Filesystem.h"
#include "app/base/FilePath.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ContainerAPIClient {

// A volume a mount asks for; isAnonymous when the parser made its name up (a fresh lower-case UUID).
struct ParsedVolume {
    std::string name;
    std::string destination;
    std::vector<std::string> options;
    bool isAnonymous = false;
};

using VolumeOrFilesystem = std::variant<ContainerResource::Filesystem, ParsedVolume>;

namespace Parser {

inline constexpr std::array<std::string_view, 3> mountTypes = {"virtiofs", "bind", "tmpfs"};

// What every --mount text starts from, {"type": "virtiofs"}: a mount without a type is a bind mount.
const std::map<std::string, std::string>& defaultDirectives();

// Host paths are taken relative to `relativeTo` when given (a leading "/" does not leave it), else to the
// working directory; the absolute path is checked and stored.
VolumeOrFilesystem mount(std::string_view text, const std::optional<pallinor::FilePath>& relativeTo = std::nullopt);
// Repeated texts are read once; each mount is checked by validateMount.
std::vector<VolumeOrFilesystem> mounts(const std::vector<std::string>& texts,
                                       const std::optional<pallinor::FilePath>& relativeTo = std::nullopt);

VolumeOrFilesystem volume(std::string_view text, const std::optional<pallinor::FilePath>& relativeTo = std::nullopt);
// Every text is read, repeated or not; each is checked by validateMount.
std::vector<VolumeOrFilesystem> volumes(const std::vector<std::string>& texts,
                                        const std::optional<pallinor::FilePath>& relativeTo = std::nullopt);

// One tmpfs (source "tmpfs", no options) per distinct path.
std::vector<ContainerResource::Filesystem> tmpfsMounts(const std::vector<std::string>& paths);

// A destination for every mount; a host source that is absolute and exists for every mount but a tmpfs.
void validateMount(const VolumeOrFilesystem& mount);

bool validMountType(std::string_view text);

} // namespace Parser
} // namespace ContainerAPIClient
