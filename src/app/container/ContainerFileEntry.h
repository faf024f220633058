// ContainerFileEntry: one entry of a container's directory as the file browser shows it, and the reader of the
// listing that a fixed `find -printf` script prints inside the container (through `container exec` or
// `docker exec`: both runtimes run the same script and read it with the same parser).
// Listing line: name, type letter, size in bytes and path, separated by tabs, one line per direct child.
// parse() never fails: malformed lines are dropped one by one. An entry whose name is ".", ".." or holds a
// "/" is dropped too (a name with a tab or line break can forge such lines), so a path built from an entry's
// name never leaves the folder it was listed in. Pure and thread-safe.
//   std::vector<std::string> words{"exec", id};
//   for (std::string& word : ContainerFileEntry::listingCommand("/etc")) words.push_back(std::move(word));
//   for (const ContainerFileEntry& entry : ContainerFileEntry::parse(output)) show(entry.name);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

struct ContainerFileEntry {
    enum class EntryKind { file, directory, symlink, blockDevice, characterDevice, fifo, socket, unknown };

    // Passed to the container's `sh -c`; its first parameter is the directory, "/" when that is empty.
    static constexpr std::string_view listingScript =
        R"(DIR="${1:-/}"; find "$DIR" -mindepth 1 -maxdepth 1 -printf "%f\t%y\t%s\t%p\n")";

    // The words that list `path` inside a container, after the runtime's `exec <id>`: sh -c SCRIPT sh PATH.
    // The second "sh" is the script's $0; the path is passed unchanged, so an empty path lists "/".
    static std::vector<std::string> listingCommand(const std::string& path);

    // The entries in display order: directories first, then everything else, each group by name
    // case-insensitively; the sort is stable.
    static std::vector<ContainerFileEntry> parse(std::string_view tsvOutput);

    std::string name;
    EntryKind kind = EntryKind::unknown;
    std::int64_t sizeBytes = 0;
    std::string fullPath;

    const std::string& id() const { return fullPath; }

    friend bool operator==(const ContainerFileEntry&, const ContainerFileEntry&) = default;
};

// The one-letter type of `find -printf %y`, "unknown" for the last case.
std::string_view rawValue(ContainerFileEntry::EntryKind kind);

} // namespace pallinor

template<>
struct std::hash<pallinor::ContainerFileEntry> {
    std::size_t operator()(const pallinor::ContainerFileEntry& entry) const noexcept;
};
