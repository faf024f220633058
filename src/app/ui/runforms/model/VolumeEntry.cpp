/*
 * Splits a volume entry at its first colon, and rebuilds it with one part replaced and the other
 * taken from the trimmed entry.
 */
#include "app/ui/runforms/model/VolumeEntry.h"

#include "app/base/UnicodeText.h"

namespace pallinor {

VolumeParts splitVolume(std::string_view entry) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(entry);
    const std::size_t colon = trimmed.find(':');
    if (colon == std::string::npos) {
        return {trimmed, {}};
    }
    // The suffix keeps its colon, so name plus suffix gives the trimmed entry back unchanged.
    return {trimmed.substr(0, colon), trimmed.substr(colon)};
}

std::string withVolumeName(std::string_view entry, std::string_view name) {
    return std::string(name) + splitVolume(entry).suffix;
}

std::string withVolumeSuffix(std::string_view entry, std::string_view suffix) {
    std::string joined = splitVolume(entry).name;
    // An empty suffix adds no colon, so clearing it leaves "data", not "data:".
    if (!suffix.empty() && suffix.front() != ':') {
        joined += ':';
    }
    joined += suffix;
    return joined;
}

} // namespace pallinor
