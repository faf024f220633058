// Filesystem: one file system a container sees: its kind with the kind's settings (type), where it comes from
// on the host (source), where it is mounted (destination, never normalised) and its mount options. The block,
// volume and virtiofs factories store the source made absolute against the working directory of the moment;
// they throw FilePathError only when that directory cannot be read. clone() copies the source to a new place
// that must not exist. Enumerations are one-key JSON objects; every key is required. Plain values.
//   const Filesystem shared = Filesystem::virtiofs("data/", "/mnt/data", {"ro"});
//   if (readonly(shared.options)) ...
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ContainerResource {

struct Filesystem {
    enum class CacheMode { on, off, automatic };
    enum class SyncMode { full, fsync, nosync };

    struct FSType {
        struct Block {
            std::string format;
            CacheMode cache = CacheMode::automatic;
            SyncMode sync = SyncMode::full;
            friend bool operator==(const Block&, const Block&) = default;
        };
        struct Volume {
            std::string name;
            std::string format;
            CacheMode cache = CacheMode::automatic;
            SyncMode sync = SyncMode::full;
            friend bool operator==(const Volume&, const Volume&) = default;
        };
        struct Virtiofs {
            friend bool operator==(const Virtiofs&, const Virtiofs&) = default;
        };
        struct Tmpfs {
            friend bool operator==(const Tmpfs&, const Tmpfs&) = default;
        };

        std::variant<Block, Volume, Virtiofs, Tmpfs> value = Tmpfs{};

        // Not a field of any record: the two kinds of shared folder a guest knows, coded as their text.
        enum class VirtiofsType { rootfs, data };

        static FSType fromJSON(const pallinor::ValueReader& value);
        pallinor::Json toJSON() const;

        friend bool operator==(const FSType&, const FSType&) = default;
    };

    FSType type;
    std::string source{};
    std::string destination{};
    std::vector<std::string> options{};

    static Filesystem block(std::string format, std::string_view source, std::string destination,
                            std::vector<std::string> options, CacheMode cache, SyncMode sync);
    static Filesystem volume(std::string name, std::string format, std::string_view source, std::string destination,
                             std::vector<std::string> options, CacheMode cache, SyncMode sync);
    static Filesystem virtiofs(std::string_view source, std::string destination, std::vector<std::string> options);
    static Filesystem tmpfs(std::string destination, std::vector<std::string> options);

    bool isBlock() const;
    bool isVolume() const;
    std::optional<std::string> volumeName() const;
    bool isVirtiofs() const;
    bool isTmpfs() const;

    // Copies the item at source to `to` (which must not exist) and answers this entry with `to`, unchanged, as
    // its source. Throws std::filesystem::filesystem_error.
    Filesystem clone(const std::string& to) const;

    static Filesystem fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

// True when one option is exactly "ro".
bool readonly(const std::vector<std::string>& options);

std::optional<Filesystem::FSType::VirtiofsType> virtiofsTypeFromText(std::string_view text);
std::string_view text(Filesystem::FSType::VirtiofsType type);
void fromJSON(const pallinor::ValueReader& value, Filesystem::FSType::VirtiofsType& type);
pallinor::Json toJSON(Filesystem::FSType::VirtiofsType type);

} // namespace ContainerResource
