/*
 * Builds a tar file through libarchive from a list of members. The format and the optional
 * compression filter are set on the writer first, then the file is opened, then each member gives
 * a header and, for plain files, its bytes. A libarchive failure caught on the way is thrown as
 * std::runtime_error, and both the writer and the entries are freed by their unique_ptr deleters.
 */
#include "TarWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace pallinor::test {

void writeTar(const std::filesystem::path& path, const std::vector<TarMember>& members, TarEncoding encoding) {
    const std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    if (encoding == TarEncoding::gzip) {
        archive_write_add_filter_gzip(writer.get());
    } else if (encoding == TarEncoding::zstd) {
        archive_write_add_filter_zstd(writer.get());
    }
    // Anything but ARCHIVE_OK throws, so a mere warning about a member also ends the writing.
    const auto check = [&](int status, const std::string& what) {
        if (status != ARCHIVE_OK) {
            throw std::runtime_error(what + ": " + archive_error_string(writer.get()));
        }
    };
    check(archive_write_open_filename(writer.get(), path.c_str()), "cannot write " + path.string());
    for (const TarMember& member : members) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                                  &archive_entry_free);
        archive_entry_set_pathname(entry.get(), member.name.c_str());
        // A hard link has no file type of its own in libarchive: it goes in as a regular file, and
        // the link name set below makes it a link.
        archive_entry_set_filetype(entry.get(), member.kind == TarMember::folder    ? AE_IFDIR
                                                : member.kind == TarMember::symlink ? AE_IFLNK
                                                                                    : AE_IFREG);
        archive_entry_set_perm(entry.get(), member.perm);
        if (member.kind == TarMember::symlink) {
            archive_entry_set_symlink(entry.get(), member.link.c_str());
        } else if (member.kind == TarMember::hardlink) {
            archive_entry_set_hardlink(entry.get(), member.link.c_str());
        }
        const bool hasContent = member.kind == TarMember::file;
        // The size belongs to the header, so it must be set before the header is written. Content
        // given for a folder or link is ignored.
        archive_entry_set_size(entry.get(), hasContent ? static_cast<la_int64_t>(member.content.size()) : 0);
        check(archive_write_header(writer.get(), entry.get()), "cannot write member " + member.name);
        if (hasContent && archive_write_data(writer.get(), member.content.data(), member.content.size()) < 0) {
            throw std::runtime_error("cannot write member " + member.name);
        }
    }
    // Closed explicitly, because an error while the last bytes are flushed would go unnoticed in
    // the deleter.
    check(archive_write_close(writer.get()), "cannot finish " + path.string());
}

} // namespace pallinor::test
