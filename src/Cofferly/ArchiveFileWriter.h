// ArchiveFileWriter: an archive file written member by member on libarchive, in the format and with the filter
// its settings name. A member is one ArchiveWriteTransaction: its header, then (for a regular file) its bytes in
// chunks, then finish; one transaction at a time. finishEncoding closes the file; a writer dropped without it
// leaves an unfinished file for the caller to remove. Every operation throws ArchiveWriterError with libarchive's
// reason. Not thread-safe; one owner.
//   ArchiveFileWriter writer(ArchiveWriterSettings{});
//   writer.open("/tmp/out.tar");
//   ArchiveWriteTransaction member = writer.makeTransactionWriter();
//   member.writeHeader(entry); member.writeChunk(bytes); member.finish();
//   writer.finishEncoding();
#pragma once

#include "Cofferly/ArchiveWriteEntry.h"
#include "Cofferly/ArchiveWriterSettings.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

struct archive;

namespace Cofferly {

class ArchiveWriterError : public std::exception {
public:
    enum class Case { unusableSettings, openFailed, headerFailed, dataFailed, finishFailed };

    // `reason` is libarchive's text (or the operating system's).
    ArchiveWriterError(Case errorCase, std::string reason);

    Case errorCase() const { return case_; }
    // "<what failed>: <reason>", e.g. "failed to write archive header: Pathname too long".
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Case case_;
    std::string description_;
};

class ArchiveWriteTransaction {
public:
    void writeHeader(const ArchiveWriteEntry& entry);
    // Bytes of the member after its header; more than the header's size fails.
    void writeChunk(std::string_view bytes);
    // Ends the member, padding a regular file that got fewer bytes than its size.
    void finish();

private:
    friend class ArchiveFileWriter;
    explicit ArchiveWriteTransaction(struct archive* writer)
        : writer_(writer) {}

    struct archive* writer_;
};

class ArchiveFileWriter {
public:
    explicit ArchiveFileWriter(const ArchiveWriterSettings& configuration);
    ~ArchiveFileWriter();
    ArchiveFileWriter(const ArchiveFileWriter&) = delete;
    ArchiveFileWriter& operator=(const ArchiveFileWriter&) = delete;

    // Creates the file, or truncates the one there.
    void open(const std::string& file);
    ArchiveWriteTransaction makeTransactionWriter();
    void finishEncoding();

private:
    struct Deleter {
        void operator()(struct archive* writer) const;
    };
    std::unique_ptr<struct archive, Deleter> writer_;
};

} // namespace Cofferly
