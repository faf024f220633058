/*
 * Formats each entry as one text line, stamped in UTC with the time of formatting, and appends it
 * through a descriptor that clones share.
 */
#include "ContainerLog/FileLogHandler.h"

#include "app/base/Iso8601.h"
#include "app/process/ChildProcess.h"

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace ContainerLog {

FileLogHandler::FileLogHandler(std::string label, std::string category, const pallinor::FilePath& path)
    : label_(std::move(label))
    , category_(std::move(category)) {
    // The folders come first, since O_CREAT makes the file but not the directories above it.
    std::filesystem::create_directories(path.parent().string());
    // O_APPEND, not one seek at opening: two handlers on one file would otherwise write over each other's lines.
    const int fd = ::open(path.string().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw FileLogFailure(FileLogFailure::Case::openFailed);
    }
    // Reached only with a descriptor that opened, so log() uses file_ without testing it.
    file_ = std::make_shared<const pallinor::FileDescriptor>(fd);
}

std::unique_ptr<LogHandler> FileLogHandler::clone() const {
    return std::make_unique<FileLogHandler>(*this);
}

std::string FileLogHandler::lineOf(const LogEntry& entry) const {
    // The entry's pairs win: a handler's "id" of 1 and an entry's "id" of 7 print 7.
    const LogMetadata merged = mergedMetadata(metadata(), entry.metadata);
    std::string line = pallinor::iso8601UTC(std::chrono::system_clock::now(), pallinor::Iso8601Fraction::milliseconds);
    line += " [" + std::string(levelName(entry.level)) + "] " + label_;
    // The colon moves behind the metadata: "svc: main started" without any, "svc main ["id": 7]:
    // started" with it.
    if (merged.empty()) {
        line += ": " + category_ + " ";
    } else {
        line += " " + category_ + " " + metadataMapText(merged) + ": ";
    }
    return line + entry.message + "\n";
}

void FileLogHandler::log(const LogEntry& entry) const {
    const std::string line = lineOf(entry);
    [[maybe_unused]] const ssize_t written = ::write(file_->get(), line.data(), line.size());
}

} // namespace ContainerLog
