/*
 * Turns mount texts into either a Filesystem or a ParsedVolume, from two notations:
 * comma-separated directives, read by mount(), and colon-separated parts, read by volume(). Plain
 * paths become tmpfs mounts. The functions taking a list parse each text and then pass the result
 * to validateMount, so the first bad text ends the call with an exception. Host paths are made
 * absolute and looked up while parsing, so results depend on the file system at that moment;
 * volume names are only checked for their form.
 */
#include "Services/ContainerAPIService/Client/ParserMounts.h"

#include "Services/ContainerAPIService/Client/Dedupe.h"
#include "Services/ContainerAPIService/Client/ParserSupport.h"
#include "Services/ContainerAPIService/Client/StringExtensions.h"

#include "Cofferly/MemorySize.h"
#include "ContainerPersistence/Measurement.h"
#include "ContainerResource/Volume/VolumeConfiguration.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace ContainerAPIClient::Parser {

using ContainerResource::Filesystem;
using pallinor::FilePath;
using StringExtensions::split;

namespace {

// The directive each accepted --mount key sets.
const std::map<std::string_view, std::string_view>& directiveKeys() {
    static const std::map<std::string_view, std::string_view> keys = {
        {"type", "type"},       {"source", "source"},      {"src", "source"},        {"destination", "destination"},
        {"dst", "destination"}, {"target", "destination"}, {"readonly", "readonly"}, {"ro", "readonly"},
        {"size", "size"},       {"mode", "mode"},
    };
    return keys;
}

// 2^43 mebibytes: from here on the byte count passes what a signed 64-bit number holds.
constexpr double firstOverflowingMebibytes = 8'796'093'022'208.0;

std::string hostPath(std::string_view text, const std::optional<FilePath>& relativeTo) {
    if (relativeTo) {
        return pallinor::absoluteFilePath(relativeTo->appending(FilePath(text)).string());
    }
    return pallinor::absoluteFilePath(text);
}

// Links are followed, as the mount will follow them; an item that cannot be looked at counts as missing.
std::filesystem::file_type hostItemType(const std::string& path) {
    std::error_code error;
    // The overload with an error code reports a failed lookup as file_type::none instead of
    // throwing, which the next line turns into not_found.
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    return type == std::filesystem::file_type::none ? std::filesystem::file_type::not_found : type;
}

bool hostItemExists(const std::string& path) {
    return hostItemType(path) != std::filesystem::file_type::not_found;
}

void checkVolumeName(const std::string& name) {
    if (!ContainerResource::VolumeStorage::isValidVolumeName(name)) {
        failInvalidArgument("invalid volume name '" + name + "': must match " +
                            ContainerResource::VolumeStorage::volumeNamePattern);
    }
}

ParsedVolume anonymousVolume(std::string destination, std::vector<std::string> options) {
    // The name is generated for this call, and the true at the end marks the volume as anonymous;
    // named volumes carry false there.
    return ParsedVolume{ContainerResource::VolumeStorage::generateAnonymousVolumeName(), std::move(destination),
                        std::move(options), true};
}

std::string tmpfsSizeOption(const std::string& value) {
    const ContainerPersistence::Measurement size = ContainerPersistence::Measurement::parse(value);
    // Cut down to whole mebibytes: 1536 kibibytes are 1.5 mebibytes, become 1 and give
    // "size=1048576".
    const double mebibytes =
        std::trunc(size.value * ContainerPersistence::bytesPerUnit(size.unit) /
                   ContainerPersistence::bytesPerUnit(ContainerPersistence::InformationUnit::mebibytes));
    // Compared while still a double, since converting one too large for the integer type would be
    // undefined.
    if (mebibytes >= firstOverflowingMebibytes) {
        failInvalidArgument("overflow encountered when parsing memory string: " + value);
    }
    return "size=" + std::to_string(Cofferly::mibToBytes(static_cast<std::uint64_t>(mebibytes)));
}

std::map<std::string, std::string> readDirectives(std::string_view text) {
    const std::vector<std::string_view> pieces = split(text, ',');
    if (pieces.empty()) {
        failInvalidArgument("invalid mount format: " + std::string(text));
    }
    // Starts from a copy of the defaults, so "type" is present even when the text does not name
    // it; mount() relies on that when it calls at("type").
    std::map<std::string, std::string> directives = defaultDirectives();
    for (const std::string_view piece : pieces) {
        const std::vector<std::string_view> parts = split(piece, '=', 2);
        const std::string missingValue =
            "invalid directive format missing value " + std::string(piece) + " in " + std::string(text);
        if (parts.empty()) {
            failInvalidArgument(missingValue);
        }
        const auto key = directiveKeys().find(parts[0]);
        if (key == directiveKeys().end()) {
            failInvalidArgument("unknown directive " + std::string(parts[0]) + " when parsing mount " +
                                std::string(text));
        }
        // Handled before the check for a value, as this key needs none. Its presence in the map is
        // what mount() acts on.
        if (key->second == "readonly") {
            directives["readonly"] = "";
            continue;
        }
        // A second "=" is refused here too: "src=/a=b" splits into three parts.
        if (parts.size() != 2) {
            failInvalidArgument(missingValue);
        }
        // Stored under the canonical key, so spellings of one directive share an entry and the
        // last one wins: "src=/a,source=/b" leaves "/b".
        directives[std::string(key->second)] = std::string(parts[1]);
    }
    return directives;
}

} // namespace

const std::map<std::string, std::string>& defaultDirectives() {
    static const std::map<std::string, std::string> directives = {{"type", "virtiofs"}};
    return directives;
}

VolumeOrFilesystem mount(std::string_view text, const std::optional<FilePath>& relativeTo) {
    const std::map<std::string, std::string> directives = readDirectives(text);
    // Read up front because the other directives depend on it and "type" comes last in the map's
    // order.
    const std::string& type = directives.at("type");
    Filesystem filesystem;
    std::optional<std::string> volumeName;
    bool isVolume = false;
    // Applied in the order of their names, so a source meets an unknown type before the type itself is read.
    for (const auto& [directive, value] : directives) {
        if (directive == "type") {
            if (type == "bind" || type == "virtiofs") {
                // "bind" is another spelling of the default; both give a virtiofs mount.
                filesystem.type.value = Filesystem::FSType::Virtiofs{};
            } else if (type == "tmpfs") {
                filesystem.type.value = Filesystem::FSType::Tmpfs{};
            } else if (type == "volume") {
                // For a volume, filesystem only collects the destination and the options, which
                // are moved into a ParsedVolume after the loop.
                isVolume = true;
            } else {
                failInvalidArgument("unsupported mount type " + value);
            }
        } else if (directive == "readonly") {
            // Map order fixes the order of the options whatever the text says: "size" before
            // "readonly" before "mode" still yields mode, ro, size.
            filesystem.options.emplace_back("ro");
        } else if (directive == "size") {
            if (type != "tmpfs") {
                failInvalidArgument("unsupported option size for " + type + " mount");
            }
            filesystem.options.push_back(tmpfsSizeOption(value));
        } else if (directive == "mode") {
            if (type != "tmpfs") {
                failInvalidArgument("unsupported option mode for " + type + " mount");
            }
            filesystem.options.push_back("mode=" + value);
        } else if (directive == "source") {
            if (type == "virtiofs" || type == "bind") {
                const std::string path = hostPath(value, relativeTo);
                // Looked up on the resolved path, while the refusals quote the source as given.
                // Anything other than a directory is refused, where volume() asks only that the
                // item exists.
                const std::filesystem::file_type found = hostItemType(path);
                if (found == std::filesystem::file_type::not_found) {
                    failInvalidArgument("path '" + value + "' does not exist");
                }
                if (found != std::filesystem::file_type::directory) {
                    failInvalidArgument("path '" + value + "' is not a directory");
                }
                filesystem.source = path;
            } else if (type == "volume") {
                checkVolumeName(value);
                volumeName = value;
            } else if (type == "tmpfs") {
                failInvalidArgument("cannot specify source for tmpfs mount");
            } else {
                // Reached when an unknown type comes with a source; without one, the "type" branch
                // refuses it.
                failInvalidArgument("unknown mount type " + type);
            }
        } else {
            // Destination is the one key left, because readDirectives lets no others into the map.
            filesystem.destination = value;
        }
    }
    if (!isVolume) {
        return filesystem;
    }
    // A volume without a source is anonymous.
    if (!volumeName) {
        return anonymousVolume(std::move(filesystem.destination), std::move(filesystem.options));
    }
    return ParsedVolume{*volumeName, std::move(filesystem.destination), std::move(filesystem.options), false};
}

std::vector<VolumeOrFilesystem> mounts(const std::vector<std::string>& texts,
                                       const std::optional<FilePath>& relativeTo) {
    std::vector<VolumeOrFilesystem> parsed;
    // Repeated texts are mounted once; the texts are compared, so two spellings of the same mount
    // both remain.
    for (const std::string& text : dedupe(texts)) {
        parsed.push_back(mount(text, relativeTo));
        // mount() accepts a text that names no source or no destination; this call refuses a
        // missing destination, and a missing source where a host path is needed.
        validateMount(parsed.back());
    }
    return parsed;
}

VolumeOrFilesystem volume(std::string_view text, const std::optional<FilePath>& relativeTo) {
    // Leading colons are skipped, so "::/data" is read as "/data". For a text of colons alone the
    // search gives npos, which min turns into text.size(); substr then yields an empty view
    // instead of throwing.
    const std::string_view unprefixed = text.substr(std::min(text.find_first_not_of(':'), text.size()));
    const std::vector<std::string_view> pieces = split(unprefixed, ':');
    // A single part is the destination in the container, not a source: "/data" asks for an
    // anonymous volume mounted there.
    if (pieces.size() == 1) {
        return anonymousVolume(std::string(pieces[0]), {});
    }
    if (pieces.empty() || pieces.size() > 3) {
        failInvalidArgument("invalid volume format " + std::string(text));
    }
    const std::string source(pieces[0]);
    std::string destination(pieces[1]);
    std::vector<std::string> options;
    if (pieces.size() == 3) {
        // The third part lists options: "/src:/dst:ro,x" gives "ro" and "x", passed on without a
        // check of their names.
        const std::vector<std::string_view> optionPieces = split(pieces[2], ',');
        options.assign(optionPieces.begin(), optionPieces.end());
    }
    // A slash, or "." or ".." alone, makes the source a host path. "./data:/d" therefore mounts a
    // folder, while "data:/d" names a volume called data.
    if (source.find('/') != std::string::npos || source == "." || source == "..") {
        const std::string path = hostPath(source, relativeTo);
        if (!hostItemExists(path)) {
            failInvalidArgument("path '" + source + "' does not exist");
        }
        return Filesystem::virtiofs(path, std::move(destination), std::move(options));
    }
    checkVolumeName(source);
    return ParsedVolume{source, std::move(destination), std::move(options), false};
}

std::vector<VolumeOrFilesystem> volumes(const std::vector<std::string>& texts,
                                        const std::optional<FilePath>& relativeTo) {
    std::vector<VolumeOrFilesystem> parsed;
    // No duplicates are dropped here, unlike in mounts(): a text given twice gives two entries.
    for (const std::string& text : texts) {
        parsed.push_back(volume(text, relativeTo));
        validateMount(parsed.back());
    }
    return parsed;
}

std::vector<Filesystem> tmpfsMounts(const std::vector<std::string>& paths) {
    std::vector<Filesystem> parsed;
    for (const std::string& path : dedupe(paths)) {
        parsed.push_back(Filesystem::tmpfs(path, {}));
        validateMount(parsed.back());
    }
    return parsed;
}

void validateMount(const VolumeOrFilesystem& mount) {
    // A named or anonymous volume has no host path to look at, so its destination is the one thing
    // checked.
    if (const ParsedVolume* volume = std::get_if<ParsedVolume>(&mount)) {
        if (volume->destination.empty()) {
            failInvalidArgument("volume destination cannot be empty");
        }
        return;
    }
    const Filesystem& filesystem = std::get<Filesystem>(mount);
    // A tmpfs mount has no source on the host; for the others it must be absolute and exist, which
    // also holds for a Filesystem not built by the functions above.
    if (!filesystem.isTmpfs()) {
        if (!filesystem.source.starts_with('/')) {
            failInvalidArgument(filesystem.source + " is not an absolute path on the host");
        }
        if (!hostItemExists(filesystem.source)) {
            failInvalidArgument("file path '" + filesystem.source + "' does not exist");
        }
    }
    if (filesystem.destination.empty()) {
        failInvalidArgument("mount destination cannot be empty");
    }
}

bool validMountType(std::string_view text) {
    // Compared exactly, so letter case and blanks matter.
    return std::find(mountTypes.begin(), mountTypes.end(), text) != mountTypes.end();
}

} // namespace ContainerAPIClient::Parser
