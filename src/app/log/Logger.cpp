#include "app/log/Logger.h"

#include "app/base/Iso8601.h"
#include "app/base/QuietWrite.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace pallinor {
namespace {

namespace fs = std::filesystem;

// Empty and relative values count as unset, as the XDG base directory rules ask: a relative folder would move with
// the working directory.
std::optional<fs::path> absolutePathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    fs::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

} // namespace

Logger& Logger::shared() {
    static Logger instance(
        defaultLogDirectory(), [] { return std::chrono::system_clock::now(); }, &Logger::printToStandardOutput);
    return instance;
}

Logger::Logger(std::optional<std::filesystem::path> logDirectory, Clock clock, StandardOutput standardOutput)
    : logDirectory_(std::move(logDirectory))
    , clock_(std::move(clock))
    , standardOutput_(std::move(standardOutput)) {
    if (!logDirectory_) {
        standardOutput_("[Logger] Warning: Could not determine log directory, file logging disabled");
        return;
    }
    std::error_code error;
    fs::create_directories(*logDirectory_, error);
    if (error) {
        // Writes are still attempted: they fail silently, and the lines were printed anyway.
        standardOutput_("[Logger] Failed to create log directory: " + error.message());
    }
    consoleFiles_.push_back(*logDirectory_ / "console.txt");
    for (int number = 1; number < maxLogFiles; ++number) {
        consoleFiles_.push_back(*logDirectory_ / ("console." + std::to_string(number) + ".txt"));
    }
    queuedCount_ = 1; // the start-up rotation, done before any line
    writer_ = std::jthread([this](std::stop_token stop) { runWriter(std::move(stop)); });
}

// writer_ goes first (it is the last member): its stop drains the queue, then it is joined.
Logger::~Logger() = default;

void Logger::log(std::string_view message) {
    std::string line = iso8601UTC(clock_(), Iso8601Fraction::milliseconds);
    line.reserve(line.size() + message.size() + 2);
    line.push_back(' ');
    line.append(message);
    standardOutput_(line);
    if (!logDirectory_) {
        return;
    }
    line.push_back('\n');
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(line));
        ++queuedCount_;
    }
    queued_.notify_one();
}

void Logger::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = queuedCount_;
    written_.wait(lock, [&] { return writtenCount_ >= target; });
}

std::optional<std::filesystem::path> Logger::defaultLogDirectory() {
    if (const auto cache = absolutePathFromEnvironment("XDG_CACHE_HOME")) {
        return *cache / "Pallinor";
    }
    if (const auto home = absolutePathFromEnvironment("HOME")) {
        return *home / ".cache" / "Pallinor";
    }
    return std::nullopt;
}

void Logger::printToStandardOutput(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + 1);
    bytes.append(text);
    bytes.push_back('\n');
    // A closed standard output (a reader that has gone) loses the line, never the process.
    writeQuietly(STDOUT_FILENO, bytes);
}

void Logger::runWriter(std::stop_token stop) {
    // A file left by an earlier run is rotated whatever its size, so every run starts a fresh console.txt.
    std::error_code ignored;
    if (fs::exists(consoleFiles_.front(), ignored)) {
        rotate();
    }
    markWritten(1);

    std::vector<std::string> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // False only once a stop is requested and nothing is left: a stop still writes out what is queued.
            if (!queued_.wait(lock, stop, [this] { return !pending_.empty(); })) {
                return;
            }
            batch.swap(pending_);
        }
        for (const std::string& bytes : batch) {
            appendToFile(bytes);
        }
        markWritten(batch.size());
        batch.clear();
    }
}

void Logger::markWritten(std::uint64_t count) {
    {
        std::lock_guard lock(mutex_);
        writtenCount_ += count;
    }
    written_.notify_all();
}

// The file is opened, appended to and closed for each line rather than kept open: a fresh open follows a rotation,
// or the file being removed from outside, with no state to keep right. O_CREAT stands in for writing a missing
// file aside and moving it into place: this thread is the only writer, and a short write is cut back below, so
// either way the file holds the whole line or none of it.
void Logger::appendToFile(const std::string& bytes) {
    const fs::path& current = consoleFiles_.front();
    std::error_code error;
    const std::uintmax_t size = fs::file_size(current, error);
    if (!error && size >= maxLogFileSize) {
        rotate();
    }
    const int descriptor = ::open(current.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return;
    }
    const std::size_t written = writeQuietly(descriptor, bytes);
    struct stat info {};
    if (written > 0 && written < bytes.size() && ::fstat(descriptor, &info) == 0) {
        // A line cut short (disk full, file size limit) is taken out again, so the next line does not continue it.
        [[maybe_unused]] const int truncated = ::ftruncate(descriptor, info.st_size - static_cast<off_t>(written));
    }
    ::close(descriptor);
}

// console.9.txt goes, every other file moves up by one and console.txt becomes console.1.txt. A missing file just
// makes its rename fail, and every failure is ignored so the rest still moves.
void Logger::rotate() {
    std::error_code ignored;
    fs::remove(consoleFiles_.back(), ignored);
    for (int number = maxLogFiles - 2; number >= 0; --number) {
        fs::rename(consoleFiles_[static_cast<std::size_t>(number)], consoleFiles_[static_cast<std::size_t>(number) + 1],
                   ignored);
    }
}

} // namespace pallinor
