/*
 * Turns the tab-separated listing of a container directory into sorted entries, and builds the
 * command that prints it. parse() cuts the output into lines and the lines into fields, drops what
 * does not fit, maps the type letter through a table and sorts at the end. The same table serves
 * the way back from kind to letter.
 */
#include "app/container/ContainerFileEntry.h"

#include "app/base/DecimalInteger.h"
#include "app/model/LocalizedTextOrder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace pallinor {

namespace {

using EntryKind = ContainerFileEntry::EntryKind;

constexpr std::array<std::pair<EntryKind, std::string_view>, 8> kindLetters{{
    {EntryKind::file, "f"},
    {EntryKind::directory, "d"},
    {EntryKind::symlink, "l"},
    {EntryKind::blockDevice, "b"},
    {EntryKind::characterDevice, "c"},
    {EntryKind::fifo, "p"},
    {EntryKind::socket, "s"},
    {EntryKind::unknown, "unknown"},
}};

EntryKind kindOfLetter(std::string_view letter) {
    for (const auto& [kind, text] : kindLetters) {
        if (text == letter) {
            return kind;
        }
    }
    // A letter missing from the table, such as "D", gives unknown instead of dropping the entry.
    return EntryKind::unknown;
}

// Keeps empty pieces, so n separators give n + 1 pieces: "a", tab, tab, "b" gives three, and an
// empty text gives one empty piece. The pieces are views into the text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

bool staysInItsFolder(std::string_view name) {
    return name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

} // namespace

std::string_view rawValue(EntryKind kind) {
    for (const auto& [candidate, text] : kindLetters) {
        if (candidate == kind) {
            return text;
        }
    }
    return "unknown";
}

std::vector<std::string> ContainerFileEntry::listingCommand(const std::string& path) {
    return {"sh", "-c", std::string(listingScript), "sh", path};
}

std::vector<ContainerFileEntry> ContainerFileEntry::parse(std::string_view tsvOutput) {
    std::vector<ContainerFileEntry> entries;
    for (std::string_view line : split(tsvOutput, '\n')) {
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string_view> fields = split(line, '\t');
        // Exactly four fields are required: a tab inside a name makes at least five, since the
        // path repeats the name, and the line is dropped.
        if (fields.size() != 4 || fields[0].empty() || !staysInItsFolder(fields[0])) {
            continue;
        }
        // A size that cannot be read counts as 0 and does not cost the entry.
        entries.push_back(ContainerFileEntry{
            .name = std::string(fields[0]),
            .kind = kindOfLetter(fields[1]),
            .sizeBytes = parseDecimalInteger(fields[2]).value_or(0),
            .fullPath = std::string(fields[3]),
        });
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ContainerFileEntry& left, const ContainerFileEntry& right) {
                         const bool leftIsDirectory = left.kind == EntryKind::directory;
                         const bool rightIsDirectory = right.kind == EntryKind::directory;
                         // Names are compared only within a group, so directory "z" comes before
                         // file "a".
                         if (leftIsDirectory != rightIsDirectory) {
                             return leftIsDirectory;
                         }
                         return localizedCaseInsensitiveCompare(left.name, right.name) < 0;
                     });
    return entries;
}

} // namespace pallinor

// Mixes in the same four fields that the defaulted equality compares, so equal entries get equal
// hashes. A field added to the entry may be left out here without breaking that, but not the other
// way round.
std::size_t
std::hash<pallinor::ContainerFileEntry>::operator()(const pallinor::ContainerFileEntry& entry) const noexcept {
    std::size_t seed = std::hash<std::string>()(entry.name);
    const auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<int>()(static_cast<int>(entry.kind)));
    mix(std::hash<std::int64_t>()(entry.sizeBytes));
    mix(std::hash<std::string>()(entry.fullPath));
    return seed;
}
