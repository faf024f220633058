// Logger: the application's one log. Every message becomes a line "<ISO 8601 UTC time with milliseconds> <message>"
// that is printed to standard output on the caller's thread before log() returns, and appended in the background to
// "console.txt" in the log folder ($XDG_CACHE_HOME/Pallinor, else ~/.cache/Pallinor). The file is rotated
// (console.1.txt the newest of nine older copies) when it reaches 5 MiB and once at every start.
// log() may be called from any thread at once, returns at once and never fails: file problems are swallowed.
// All file work runs in queue order on the logger's own writer thread; the destructor writes out everything queued
// and joins it.
//   Logger::shared().log("[AppState] Refresh failed: " + reason);
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pallinor {

class Logger {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Receives each printed text without its line feed; called on the logging threads, several at once.
    using StandardOutput = std::function<void(std::string_view)>;

    static constexpr std::uint64_t maxLogFileSize = 5'242'880;
    static constexpr int maxLogFiles = 10;

    // The application's instance, created on first use with the folder from the environment, the system clock and
    // the real standard output. It is a function-local static, so returning from main or calling std::exit writes
    // out every queued line. It is destroyed before any static object that first used it in its constructor, so
    // such an object may still log from its destructor; objects that first log only from their destructors, and
    // threads still logging while the process exits, must not use it. quick_exit, _exit and fatal signals lose
    // the lines not yet written (they were printed already).
    static Logger& shared();

    // For tests and benchmarks; the application uses shared(). An absent folder turns file logging off.
    Logger(std::optional<std::filesystem::path> logDirectory, Clock clock, StandardOutput standardOutput);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void log(std::string_view message);
    // Blocks until every line queued before the call (and the start-up rotation) is in the file.
    void flush();
    // The folder of the log files; absent when file logging is off.
    const std::optional<std::filesystem::path>& logDirectory() const { return logDirectory_; }

    // $XDG_CACHE_HOME/Pallinor, else $HOME/.cache/Pallinor; nothing when neither gives an absolute path.
    static std::optional<std::filesystem::path> defaultLogDirectory();
    // Writes the text and a line feed to file descriptor 1 with one write(2), so lines from threads never tear.
    static void printToStandardOutput(std::string_view text);

private:
    void runWriter(std::stop_token stop);
    void markWritten(std::uint64_t count);
    void appendToFile(const std::string& bytes);
    void rotate();

    std::optional<std::filesystem::path> logDirectory_;
    // console.txt first, then console.1.txt to console.9.txt; empty when file logging is off.
    std::vector<std::filesystem::path> consoleFiles_;
    Clock clock_;
    StandardOutput standardOutput_;

    std::mutex mutex_;
    std::condition_variable_any queued_;
    std::condition_variable written_;
    std::vector<std::string> pending_;
    std::uint64_t queuedCount_ = 0;  // work items handed to the writer, the start-up rotation included
    std::uint64_t writtenCount_ = 0; // work items the writer has finished
    // Last, so it is stopped and joined (after draining the queue) before the members it uses go.
    std::jthread writer_;
};

} // namespace pallinor
