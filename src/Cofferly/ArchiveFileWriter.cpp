/*
 * Writes archives through libarchive in a chosen tar format and compression filter, and turns its
 * status codes into ArchiveWriterError. The writer is set up by its constructor, then opened on a
 * file; each member then goes through a transaction as one header, its chunks and a finish, and
 * finishEncoding closes the archive. The transactions work on the same libarchive handle as the
 * writer that made them, so members must follow one another and cannot be interleaved. The handle
 * also holds the text of the last error, which is read when a call fails.
 */
#include "Cofferly/ArchiveFileWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <cmath>
#include <utility>

namespace Cofferly {

namespace {

// There is no default label; the text after the switch serves a value outside the enumeration.
std::string_view caseText(ArchiveWriterError::Case errorCase) {
    switch (errorCase) {
    case ArchiveWriterError::Case::unusableSettings:
        return "unusable archive settings";
    case ArchiveWriterError::Case::openFailed:
        return "failed to open archive";
    case ArchiveWriterError::Case::headerFailed:
        return "failed to write archive header";
    case ArchiveWriterError::Case::dataFailed:
        return "failed to write archive data";
    case ArchiveWriterError::Case::finishFailed:
        return "failed to finish archive";
    }
    return "archive failure";
}

// The error takes its own copy of libarchive's text, which belongs to the handle and would be gone
// once the writer is freed. A null handle or a missing text gives "unknown error".
[[noreturn]] void fail(ArchiveWriterError::Case errorCase, struct archive* writer) {
    const char* reason = writer != nullptr ? archive_error_string(writer) : nullptr;
    throw ArchiveWriterError(errorCase, reason != nullptr ? reason : "unknown error");
}

// libarchive's failures are the lower numbers: ARCHIVE_WARN is -20 and passes, while
// ARCHIVE_FAILED (-25) and ARCHIVE_FATAL (-30) throw.
void check(int status, ArchiveWriterError::Case errorCase, struct archive* writer) {
    // A warning (a value the format had to adjust) still wrote the member.
    if (status < ARCHIVE_WARN) {
        fail(errorCase, writer);
    }
}

int setFormat(struct archive* writer, ArchiveWriterSettings::Format format) {
    switch (format) {
    case ArchiveWriterSettings::Format::paxRestricted:
        return archive_write_set_format_pax_restricted(writer);
    case ArchiveWriterSettings::Format::pax:
        return archive_write_set_format_pax(writer);
    case ArchiveWriterSettings::Format::ustar:
        return archive_write_set_format_ustar(writer);
    case ArchiveWriterSettings::Format::gnutar:
        return archive_write_set_format_gnutar(writer);
    }
    // A value outside the enumeration becomes a fatal status, so the constructor's check throws
    // unusableSettings instead of going on without a format.
    return ARCHIVE_FATAL;
}

int addFilter(struct archive* writer, ArchiveWriterSettings::Filter filter) {
    switch (filter) {
    case ArchiveWriterSettings::Filter::none:
        return archive_write_add_filter_none(writer);
    case ArchiveWriterSettings::Filter::gzip:
        return archive_write_add_filter_gzip(writer);
    case ArchiveWriterSettings::Filter::bzip2:
        return archive_write_add_filter_bzip2(writer);
    case ArchiveWriterSettings::Filter::xz:
        return archive_write_add_filter_xz(writer);
    case ArchiveWriterSettings::Filter::zstd:
        return archive_write_add_filter_zstd(writer);
    }
    return ARCHIVE_FATAL;
}

// Lets a unique_ptr own the entry, so it is freed also when writing the header throws.
struct EntryDeleter {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// Whole seconds and nanoseconds since the Unix epoch, as libarchive keeps times.
std::pair<time_t, long> unixTime(pallinor::Date date) {
    // Rounding down, not towards zero, keeps the nanoseconds from being negative before 1970:
    // -1.25 becomes -2 seconds and 750,000,000 nanoseconds.
    const double seconds = std::floor(date.unixSeconds());
    const long nanoseconds = std::lround((date.unixSeconds() - seconds) * 1e9);
    // Rounding can reach a full second, which is carried over: 5.9999999999 gives 5 and
    // 1,000,000,000, returned as 6 and 0.
    if (nanoseconds >= 1'000'000'000L) {
        return {static_cast<time_t>(seconds) + 1, 0};
    }
    return {static_cast<time_t>(seconds), nanoseconds};
}

unsigned fileTypeBits(ArchiveWriteEntry::FileType type) {
    switch (type) {
    case ArchiveWriteEntry::FileType::regular:
        return AE_IFREG;
    case ArchiveWriteEntry::FileType::directory:
        return AE_IFDIR;
    case ArchiveWriteEntry::FileType::symbolicLink:
        return AE_IFLNK;
    }
    return AE_IFREG;
}

} // namespace

// The case's text comes first, as in "failed to open archive: unknown error".
ArchiveWriterError::ArchiveWriterError(Case errorCase, std::string reason)
    : case_(errorCase)
    , description_(std::string(caseText(errorCase)) + ": " + reason) {}

// Starts a member, and must come before its chunks. Optional values that are absent are left unset
// in the entry. A regular file's size has to be known by now: without one it counts as 0, and
// writeChunk then refuses any bytes.
void ArchiveWriteTransaction::writeHeader(const ArchiveWriteEntry& entry) {
    const std::unique_ptr<archive_entry, EntryDeleter> header(archive_entry_new());
    if (!header) {
        throw ArchiveWriterError(ArchiveWriterError::Case::headerFailed, "out of memory");
    }
    archive_entry* member = header.get();
    if (entry.path) {
        archive_entry_copy_pathname(member, entry.path->c_str());
    }
    archive_entry_set_filetype(member, fileTypeBits(entry.fileType));
    // Only a regular file has bytes in the archive; the size of a folder or a link is not its content.
    archive_entry_set_size(member, entry.fileType == ArchiveWriteEntry::FileType::regular ? entry.size.value_or(0) : 0);
    // Setting the permissions leaves the file type from above in place, as libarchive takes only
    // the bits outside the type mask.
    if (entry.permissions) {
        archive_entry_set_perm(member, *entry.permissions);
    }
    if (entry.owner) {
        archive_entry_set_uid(member, *entry.owner);
    }
    if (entry.group) {
        archive_entry_set_gid(member, *entry.group);
    }
    if (entry.symlinkTarget) {
        archive_entry_copy_symlink(member, entry.symlinkTarget->c_str());
    }
    if (entry.hardlink) {
        archive_entry_copy_hardlink(member, entry.hardlink->c_str());
    }
    // Pairs each setter with a pointer to its date, so that one loop can convert the dates and
    // skip the absent ones.
    const std::pair<void (*)(archive_entry*, time_t, long), const std::optional<pallinor::Date>*> dates[] = {
        {archive_entry_set_birthtime, &entry.creationDate},
        {archive_entry_set_mtime, &entry.modificationDate},
        {archive_entry_set_atime, &entry.contentAccessDate},
    };
    for (const auto& [setTime, date] : dates) {
        if (*date) {
            const auto [seconds, nanoseconds] = unixTime(**date);
            setTime(member, seconds, nanoseconds);
        }
    }
    check(archive_write_header(writer_, member), ArchiveWriterError::Case::headerFailed, writer_);
}

// May be called several times for one member, as long as the chunks together stay within the
// header's size. With a size of 10, two chunks of 6 bytes fail on the second, where libarchive
// takes only 4. Any negative result fails here, even a warning, unlike in check.
void ArchiveWriteTransaction::writeChunk(std::string_view bytes) {
    const la_ssize_t written = archive_write_data(writer_, bytes.data(), bytes.size());
    if (written < 0) {
        fail(ArchiveWriterError::Case::dataFailed, writer_);
    }
    // libarchive drops what goes beyond the header's size without a word; the member would not hold those bytes.
    if (static_cast<std::size_t>(written) != bytes.size()) {
        throw ArchiveWriterError(ArchiveWriterError::Case::dataFailed, "more bytes than the header's size");
    }
}

// Ends the current member. A failure counts as dataFailed, since it concerns the member and not
// the whole archive.
void ArchiveWriteTransaction::finish() {
    check(archive_write_finish_entry(writer_), ArchiveWriterError::Case::dataFailed, writer_);
}

// Freeing also closes an archive that is still open, but the status is dropped here. Only
// finishEncoding reports a failure of the closing writes.
void ArchiveFileWriter::Deleter::operator()(struct archive* writer) const {
    archive_write_free(writer);
}

// The format and the filter come before the options, because libarchive hands the options to the
// modules already set. If a step throws, writer_ is already constructed and frees the handle.
ArchiveFileWriter::ArchiveFileWriter(const ArchiveWriterSettings& configuration)
    : writer_(archive_write_new()) {
    struct archive* writer = writer_.get();
    if (writer == nullptr) {
        throw ArchiveWriterError(ArchiveWriterError::Case::unusableSettings, "out of memory");
    }
    check(setFormat(writer, configuration.format), ArchiveWriterError::Case::unusableSettings, writer);
    check(addFilter(writer, configuration.filter), ArchiveWriterError::Case::unusableSettings, writer);
    if (!configuration.options.empty()) {
        check(archive_write_set_options(writer, configuration.options.c_str()),
              ArchiveWriterError::Case::unusableSettings, writer);
    }
}

ArchiveFileWriter::~ArchiveFileWriter() = default;

// Comes after the constructor's settings and before the first header.
void ArchiveFileWriter::open(const std::string& file) {
    check(archive_write_open_filename(writer_.get(), file.c_str()), ArchiveWriterError::Case::openFailed,
          writer_.get());
}

// The transaction gets a plain pointer and does not own the handle, so it must not be used after
// this writer is destroyed.
ArchiveWriteTransaction ArchiveFileWriter::makeTransactionWriter() {
    return ArchiveWriteTransaction(writer_.get());
}

// Closing writes the end of the archive and flushes the filter, so the file is complete only after
// this succeeds. Call it once the last member is finished.
void ArchiveFileWriter::finishEncoding() {
    check(archive_write_close(writer_.get()), ArchiveWriterError::Case::finishFailed, writer_.get());
}

} // namespace Cofferly
