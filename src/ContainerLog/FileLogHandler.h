// FileLogHandler: appends one line per entry to a log file. The file is opened for appending, so every line goes
// to the end even when several handlers (or processes) write the same file, and each line is one write. Copies
// share the open file, which stays open while any copy lives; log() may run on any thread. A failed write loses
// the line.
//   FileLogHandler handler("svc", "main", FilePath("/var/log/svc.log"));
//   // 2025-01-31T12:34:56.789Z [info] svc main ["id": 7]: started
#pragma once

#include "ContainerLog/LogHandler.h"
#include "app/base/FilePath.h"

#include <stdexcept>

namespace pallinor {
class FileDescriptor;
}

namespace ContainerLog {

class FileLogHandler : public LogHandler {
public:
    class FileLogFailure : public std::exception {
    public:
        enum class Case { openFailed };
        explicit FileLogFailure(Case errorCase)
            : case_(errorCase) {}
        Case errorCase() const { return case_; }
        const char* what() const noexcept override { return "the log file cannot be opened for writing"; }
        friend bool operator==(const FileLogFailure& left, const FileLogFailure& right) {
            return left.case_ == right.case_;
        }

    private:
        Case case_;
    };

    // Creates the folders above the file and the file itself when missing. Throws std::filesystem's error for
    // the folders, FileLogFailure when the file cannot be opened for writing.
    FileLogHandler(std::string label, std::string category, const pallinor::FilePath& path);

    std::unique_ptr<LogHandler> clone() const override;
    void log(const LogEntry& entry) const override;

    // The line of one entry, "\n" included, without writing it.
    std::string lineOf(const LogEntry& entry) const;

private:
    std::string label_;
    std::string category_;
    std::shared_ptr<const pallinor::FileDescriptor> file_;
};

} // namespace ContainerLog
