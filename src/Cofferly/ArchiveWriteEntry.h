// ArchiveWriteEntry: the header of one archive member as an ArchiveWriteTransaction writes it. Every field but
// the type may be absent and is then left out of the header (a regular file is the writer's default type). Dates
// are the container services' seconds since 2001. A plain value.
//   ArchiveWriteEntry entry{.path = "etc/hosts", .size = 12, .permissions = 0644};
#pragma once

#include "app/base/Date.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Cofferly {

struct ArchiveWriteEntry {
    enum class FileType { regular, directory, symbolicLink };

    std::optional<std::string> path{};
    FileType fileType = FileType::regular;
    std::optional<std::int64_t> size{};
    std::optional<std::uint16_t> permissions{};
    std::optional<std::uint32_t> owner{};
    std::optional<std::uint32_t> group{};
    std::optional<std::string> symlinkTarget{};
    std::optional<std::string> hardlink{};
    std::optional<pallinor::Date> creationDate{};
    std::optional<pallinor::Date> modificationDate{};
    std::optional<pallinor::Date> contentAccessDate{};
};

} // namespace Cofferly
