// VolumeEntry: a `--volume` entry of the run form seen as its two parts, the volume name its picker chooses and
// the suffix its field edits (":/container/path[:ro|rw]"). The entry string is the only stored form; the parts
// are split from it and joined into it. Pure.
//   splitVolume(" data:/mnt:ro ");               // {"data", ":/mnt:ro"}
//   withVolumeName("data:/mnt", "cache");        // "cache:/mnt"
//   withVolumeSuffix("data", "/mnt");            // "data:/mnt": the colon is put back in front
#pragma once

#include <string>
#include <string_view>

namespace pallinor {

struct VolumeParts {
    std::string name;
    // Empty, or the first colon with everything after it.
    std::string suffix;

    friend bool operator==(const VolumeParts&, const VolumeParts&) = default;
};

// Only the ends of the whole entry are trimmed.
VolumeParts splitVolume(std::string_view entry);
std::string withVolumeName(std::string_view entry, std::string_view name);
std::string withVolumeSuffix(std::string_view entry, std::string_view suffix);

} // namespace pallinor
