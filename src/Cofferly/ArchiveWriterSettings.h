// ArchiveWriterSettings: what an ArchiveFileWriter writes: the archive format, the compression filter over it and
// libarchive's option text ("module:key=value,...", as archive_write_set_options reads it). A plain value.
//   ArchiveWriterSettings settings{.format = ArchiveWriterSettings::Format::pax,
//                                  .filter = ArchiveWriterSettings::Filter::gzip, .options =
//                                  "gzip:compression-level=9"};
#pragma once

#include <string>

namespace Cofferly {

struct ArchiveWriterSettings {
    enum class Format {
        paxRestricted, // ustar headers, with pax extensions only where ustar cannot hold a value
        pax,
        ustar,
        gnutar,
    };
    enum class Filter { none, gzip, bzip2, xz, zstd };

    Format format = Format::paxRestricted;
    Filter filter = Filter::none;
    std::string options{};
};

} // namespace Cofferly
