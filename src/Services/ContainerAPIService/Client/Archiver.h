// Archiver: writes one file, or a whole directory tree, into one archive file through ArchiveFileWriter, asking a
// closure item by item whether the item goes in, under which name, and with which owner, group and permissions.
// The tree is taken in code-point order of its canonically composed (NFC) names, whatever order the file system
// lists it in, and compress returns the SHA-256 over every member's metadata (compact JSON, sorted keys) and every
// regular file's bytes, in archive order, computed in the same pass, so each file is read once. Links are archived
// as links; a device, socket or pipe that the closure lets through fails the whole run. Any failure after the
// destination was cleared leaves no archive behind. A destination equal to the source, or a folder that holds the
// source, is refused before anything is removed. Blocks; throws Archiver::Error, ContainerRuntimeError
// (invalidArgument, that refusal), std::system_error (the file system) and ArchiveWriterError. Thread-safe: no state.
//   const auto digest = Archiver::compress("/src/site", "/tmp/site.tar", false, {}, [](const std::string& item) {
//       return Archiver::ArchiveEntryInfo{.pathOnHost = item, .pathInArchive = fs::relative(item, "/src")};
//   });
#pragma once

#include "Cofferly/ArchiveWriteEntry.h"
#include "Cofferly/ArchiveWriterSettings.h"
#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace ContainerAPIClient {

class Archiver {
public:
    // The closure's decision for one item.
    struct ArchiveEntryInfo {
        // The file to read.
        std::string pathOnHost;
        // Its name in the archive, a relative path.
        std::string pathInArchive;
        std::optional<std::uint32_t> owner{};
        std::optional<std::uint32_t> group{};
        std::optional<std::uint16_t> permissions{};

        // The two paths as URLs in the {"relative": ...} form; absent values left out.
        pallinor::Json toJSON() const;
        static ArchiveEntryInfo fromJSON(const pallinor::ObjectReader& reader);
    };

    class Error : public std::exception {
    public:
        enum class Case { fileDoesNotExist, failedToCreateInputStream, failedToReadFile, failedToCreateEntry };

        // "file <path> does not exist", "failed to create input stream for <path>", "failed to read file <path>"
        // (with ": " and the cause when there is one), "failed to create entry".
        Error(Case errorCase, std::string path = {}, std::optional<std::string> cause = std::nullopt);

        Case errorCase() const { return case_; }
        const std::string& path() const { return path_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        Case case_;
        std::string path_;
        std::string description_;
    };

    // The item's absolute path, lexically normalised; none leaves the item out.
    using EntryDecision = std::function<std::optional<ArchiveEntryInfo>(const std::string& item)>;

    // `followSymlinks` is accepted and changes nothing: links are always archived as links. Returns the digest.
    static std::array<std::uint8_t, 32> compress(const std::string& source, const std::string& destination,
                                                 bool followSymlinks,
                                                 const Cofferly::ArchiveWriterSettings& writerConfiguration,
                                                 const EntryDecision& closure);

    // The member record of one item, read from the file system without following a link; none for a device, a
    // socket, a pipe or another type that has no member form.
    static std::optional<Cofferly::ArchiveWriteEntry> createEntry(const ArchiveEntryInfo& entryInfo);
    // The record as the digest takes it: compact JSON with sorted keys, "/" written "\/".
    static std::string entryDigestJSON(const Cofferly::ArchiveWriteEntry& entry);
};

} // namespace ContainerAPIClient
