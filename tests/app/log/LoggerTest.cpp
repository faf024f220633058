/*
 * Checks the logger's line format, file rotation, folder choice and failures, use from two threads
 * and the writing of queued lines at exit. A stepping clock and a recording sink make the output
 * predictable, so files and printed lines can be compared with literal text. The fixture names a
 * log folder inside a temporary folder but leaves its creation to the logger. Logging only queues
 * a line, so cases flush, or let the process exit, before they read a file.
 */
#include "app/log/Logger.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::readFile;
using test::writeFile;
using ::testing::ElementsAre;

// The logger writes this instant as 2025-01-15T09:30:12.345Z, the stamp expected on the first line
// of each new clock.
const system_clock::time_point firstInstant = sys_days{2025y / January / 15} + 9h + 30min + 12s + 345ms;

// Gives firstInstant, then one millisecond later on every call, from any thread.
Logger::Clock steppingClock() {
    // Copies of the lambda share this one counter; an atomic held by value could not be copied
    // with it. The first call gives .345, the third .347.
    auto calls = std::make_shared<std::atomic<int>>(0);
    return [calls] {
        return firstInstant + milliseconds(calls->fetch_add(1));
    };
}

// Collects printed lines under a mutex, since the sink may be called from a thread other than the
// test's. The sink keeps a pointer to this object, so the object must outlive the logger that uses
// it.
class PrintedLines {
public:
    Logger::StandardOutput sink() {
        return [this](std::string_view text) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(text);
        };
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Cuts the text at its line feeds: "a\nb\n" gives "a" and "b" and leaves start at 4, the size of
// the text. A rest without a line feed fails the check and is not returned. Empty text gives no
// lines and passes.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "text does not end with a line feed";
    return lines;
}

// Expects `lines` to be exactly `threads` x `perThread` lines "<timestamp> [T<t>] line <i>", each whole and each
// thread's in the order it logged them.
void expectWholeLinesInThreadOrder(const std::vector<std::string>& lines, int threads, int perThread) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    std::vector<int> next(static_cast<std::size_t>(threads), 0);
    for (const std::string& line : lines) {
        ASSERT_GT(line.size(), 25u) << line;
        // The timestamp fills positions 0 to 23 with its "Z" last, and a blank follows, so the
        // message begins at 25.
        ASSERT_EQ(line.substr(23, 2), "Z ") << line;
        const std::string_view message = std::string_view(line).substr(25);
        ASSERT_EQ(message.substr(0, 2), "[T") << line;
        const int thread = message[2] - '0';
        ASSERT_TRUE(thread >= 0 && thread < threads) << line;
        ASSERT_EQ(message.substr(3, 7), "] line ") << line;
        int number = -1;
        const auto digits = message.substr(10);
        // The end check rejects anything after the number, such as a piece of another thread's
        // line.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        ASSERT_TRUE(error == std::errc() && end == digits.data() + digits.size()) << line;
        // Holds the number due next for each thread, so a skipped, repeated or swapped line breaks
        // the match, while lines of different threads may mix freely.
        ASSERT_EQ(number, next[static_cast<std::size_t>(thread)]++) << line;
    }
}

class LoggerTest : public test::TemporaryDirectoryTest {
protected:
    fs::path folder() const { return tempPath() / "cache" / "Pallinor"; }
    fs::path file(int number) const {
        return folder() / (number == 0 ? std::string("console.txt") : "console." + std::to_string(number) + ".txt");
    }
    std::unique_ptr<Logger> makeLogger() {
        // Each logger gets a fresh clock, so its stamps start again at .345, while printed_ is
        // shared within a test.
        return std::make_unique<Logger>(folder(), steppingClock(), printed_.sink());
    }

    // As a fixture member it outlives the loggers that are local to the test bodies.
    PrintedLines printed_;
};

TEST_F(LoggerTest, FirstRunCreatesTheFolderAndWritesExactlyTheLinesPrinted) {
    auto logger = makeLogger();
    logger->log("[AppState] Started");
    // The inner line feed must pass through unchanged with no second timestamp. The file adds a
    // line feed after each message; the printed text has none.
    logger->log("[CLI] output:\nline two");
    logger->flush();

    EXPECT_EQ(readFile(file(0)), "2025-01-15T09:30:12.345Z [AppState] Started\n"
                                 "2025-01-15T09:30:12.346Z [CLI] output:\nline two\n");
    EXPECT_THAT(printed_.lines(), ElementsAre("2025-01-15T09:30:12.345Z [AppState] Started",
                                              "2025-01-15T09:30:12.346Z [CLI] output:\nline two"));
    EXPECT_THAT(test::fileNamesIn(folder()), ElementsAre("console.txt"));
}

struct StartupRotationCase {
    std::string name;
    // GoogleTest finds this overload by argument lookup and shows the row's name in its messages
    // instead of raw bytes.
    friend void PrintTo(const StartupRotationCase& row, std::ostream* out) { *out << row.name; }
    std::vector<int> present; // 0 is console.txt, n is console.n.txt; each holds "console <n>\n" (10 bytes)
    // What each file holds after the start-up rotation: the original number of its content, or absent.
    std::array<std::optional<int>, 10> after;
};

class StartupRotationTest : public LoggerTest, public ::testing::WithParamInterface<StartupRotationCase> {};

TEST_P(StartupRotationTest, MovesEveryCopyUpBeforeTheFirstLine) {
    const StartupRotationCase& row = GetParam();
    fs::create_directories(folder());
    for (int number : row.present) {
        // The number in the content tells where a file came from, so a move shows as "console 0"
        // inside console.1.txt.
        writeFile(file(number), "console " + std::to_string(number) + "\n");
    }

    auto logger = makeLogger();
    // Flushing with nothing logged yet shows the rotation alone, before a new console.txt exists.
    logger->flush();
    for (int number = 0; number < Logger::maxLogFiles; ++number) {
        const auto& expected = row.after[static_cast<std::size_t>(number)];
        if (expected) {
            EXPECT_EQ(readFile(file(number)), "console " + std::to_string(*expected) + "\n") << file(number);
        } else {
            EXPECT_FALSE(fs::exists(file(number))) << file(number);
        }
    }

    logger->log("first");
    logger->flush();
    // The stamp .345 also requires that the rotation made no call to the clock.
    EXPECT_EQ(readFile(file(0)), "2025-01-15T09:30:12.345Z first\n");
}

// Rows list only the leading entries of after; the rest are empty, so those files must be absent.
// In the gap row console.2.txt moves to 3, nothing moves to 4, and the old 9 is dropped. Without a
// console.txt, the numbered files stay where they are.
const StartupRotationCase startupRotationCases[] = {
    {"leftover_console_txt_becomes_console_1", {0}, {std::nullopt, 0}},
    {"all_ten_files_drop_the_oldest", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {std::nullopt, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"missing_console_3_leaves_a_gap_above_it",
     {0, 1, 2, 4, 5, 6, 7, 8, 9},
     {std::nullopt, 0, 1, 2, std::nullopt, 4, 5, 6, 7, 8}},
    {"no_console_txt_moves_nothing", {1, 2}, {std::nullopt, 1, 2}},
};
INSTANTIATE_TEST_SUITE_P(Table, StartupRotationTest, ::testing::ValuesIn(startupRotationCases), test::CaseName());

struct SizeCase {
    std::string name;
    friend void PrintTo(const SizeCase& row, std::ostream* out) { *out << row.name; }
    std::size_t size;
    bool rotates;
};

class RotationSizeTest : public LoggerTest, public ::testing::WithParamInterface<SizeCase> {};

// The size before the new line decides. At 5'242'879 bytes the line is still appended, although
// that takes the file past 5 x 1024 x 1024 = 5'242'880.
TEST_P(RotationSizeTest, RotatesOnlyFromFiveMebibytes) {
    const SizeCase& row = GetParam();
    auto logger = makeLogger();
    logger->flush();
    const std::string filler(row.size, 'x');
    // Written after start-up, because a console.txt present at the start is moved away whatever
    // its size.
    writeFile(file(0), filler);

    logger->log("next");
    logger->flush();
    const std::string line = "2025-01-15T09:30:12.345Z next\n";
    if (row.rotates) {
        EXPECT_EQ(fs::file_size(file(1)), row.size);
        EXPECT_EQ(readFile(file(0)), line);
    } else {
        EXPECT_FALSE(fs::exists(file(1)));
        // Old size plus one line shows that nothing was cut or replaced.
        EXPECT_EQ(fs::file_size(file(0)), row.size + line.size());
        EXPECT_EQ(readFile(file(0)).substr(row.size), line);
    }
}

const SizeCase sizeCases[] = {
    {"one_byte_below_appends", 5'242'879, false},
    {"exactly_five_mebibytes_rotates", 5'242'880, true},
};
INSTANTIATE_TEST_SUITE_P(Table, RotationSizeTest, ::testing::ValuesIn(sizeCases), test::CaseName());

// Points file descriptor 1 at a file while it lives, as a terminal or a pipe would take the printed lines.
class StandardOutputCapture {
public:
    explicit StandardOutputCapture(const fs::path& path)
        : saved_(::dup(STDOUT_FILENO)) {
        // Text that stdio still holds goes to the old target before descriptor 1 changes.
        std::fflush(stdout);
        const int target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        ::dup2(target, STDOUT_FILENO);
        ::close(target);
    }
    ~StandardOutputCapture() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    StandardOutputCapture(const StandardOutputCapture&) = delete;
    StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

private:
    // Own duplicate of the original descriptor 1, put back and then closed by the destructor.
    int saved_;
};

// Each output must hold 2 x 10'000 lines of at most 40 bytes, about 800'000 bytes in all. That is
// far below the rotation size, so console.txt alone has every line.
TEST_F(LoggerTest, LinesFromTwoThreadsStayWholeOnStandardOutputAndInTheFile) {
    constexpr int perThread = 10'000;
    const fs::path printedPath = tempPath() / "stdout.txt";
    {
        // Declared before the logger and so destroyed after it: whatever the logger prints until
        // its end still lands in the file.
        StandardOutputCapture capture(printedPath);
        Logger logger(folder(), steppingClock(), &Logger::printToStandardOutput);
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 2; ++thread) {
            // The thread number is copied because the loop changes it while the threads run; the
            // logger is shared and outlives them through the joins.
            threads.emplace_back([&logger, thread] {
                for (int i = 0; i < perThread; ++i) {
                    logger.log("[T" + std::to_string(thread) + "] line " + std::to_string(i));
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        logger.flush();
    }
    expectWholeLinesInThreadOrder(splitLines(readFile(printedPath)), 2, perThread);
    expectWholeLinesInThreadOrder(splitLines(readFile(file(0))), 2, perThread);
}

TEST_F(LoggerTest, WithoutAFolderWarnsOnceAndWritesNothing) {
    const fs::path workingDirectory = fs::current_path();
    // A file written to a relative path by mistake would land in the empty temporary folder and
    // fail the is_empty check. The old directory is put back before the checks.
    fs::current_path(tempPath());
    {
        Logger logger(std::nullopt, steppingClock(), printed_.sink());
        logger.log("one");
        logger.log("two");
        logger.flush();
    }
    fs::current_path(workingDirectory);

    // The warning has no timestamp and uses no clock call, so the first line still gets .345.
    EXPECT_THAT(printed_.lines(),
                ElementsAre("[Logger] Warning: Could not determine log directory, file logging disabled",
                            "2025-01-15T09:30:12.345Z one", "2025-01-15T09:30:12.346Z two"));
    EXPECT_TRUE(fs::is_empty(tempPath()));
}

TEST_F(LoggerTest, FolderCreationFailureIsPrintedOnceAndLoggingGoesOn) {
    // A plain file where a parent folder is needed makes the creation fail with "Not a directory".
    // Unlike missing permissions, this also works when the tests run as root.
    writeFile(tempPath() / "blocker", "x");
    {
        Logger logger(tempPath() / "blocker" / "Pallinor", steppingClock(), printed_.sink());
        logger.log("one");
        logger.log("two");
        logger.flush();
    }
    EXPECT_THAT(printed_.lines(), ElementsAre("[Logger] Failed to create log directory: Not a directory",
                                              "2025-01-15T09:30:12.345Z one", "2025-01-15T09:30:12.346Z two"));
    EXPECT_EQ(readFile(tempPath() / "blocker"), "x");
}

TEST_F(LoggerTest, ALineCutShortByTheFileSizeLimitIsTakenOutAgain) {
    auto logger = makeLogger();
    logger->log("kept");
    logger->flush();
    const auto sizeBefore = fs::file_size(file(0));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it leaves the write to fail with an error that the logger can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Leaves room for 5 bytes of a line of 126: the timestamp and blank take 25, the text 100, the
    // line feed 1. Only the soft limit is lowered, so it can be raised again without privileges.
    tight.rlim_cur = sizeBefore + 5;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    logger->log(std::string(100, 'y'));
    logger->flush();
    // The limit holds for the whole process, so it is lifted before the signal gets its old
    // handling back.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previousHandler);

    logger->log("after");
    logger->flush();
    // The removed line had already taken .346 from the clock, so "after" carries .347. None of its
    // 5 bytes may remain between the two lines.
    EXPECT_EQ(readFile(file(0)), "2025-01-15T09:30:12.345Z kept\n2025-01-15T09:30:12.347Z after\n");
}

// Sets or unsets one environment variable while it lives.
class EnvironmentVariable {
public:
    EnvironmentVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            // Copied at once, since the pointer from getenv may no longer be valid after the
            // variable is changed.
            saved_ = old;
        }
        set(value);
    }
    ~EnvironmentVariable() { set(saved_); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    // An empty string sets the variable to nothing, while nullopt removes it; the directory cases
    // need both. The destructor uses the same path, so a variable that was unset before is unset
    // again.
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> saved_;
};

struct DirectoryCase {
    std::string name;
    friend void PrintTo(const DirectoryCase& row, std::ostream* out) { *out << row.name; }
    std::optional<std::string> cacheHome;
    std::optional<std::string> home;
    std::optional<fs::path> expected;
};

class DefaultLogDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DefaultLogDirectoryTest, FollowsTheCacheFolderOfTheEnvironment) {
    const DirectoryCase& row = GetParam();
    EnvironmentVariable cacheHome("XDG_CACHE_HOME", row.cacheHome);
    EnvironmentVariable home("HOME", row.home);
    EXPECT_EQ(Logger::defaultLogDirectory(), row.expected);
}

// An empty or relative XDG_CACHE_HOME falls back to .cache under HOME. With neither variable the
// result is nullopt, the value with which a logger works without a file.
const DirectoryCase directoryCases[] = {
    {"xdg_cache_home_wins", "/var/cache/me", "/home/me", fs::path("/var/cache/me/Pallinor")},
    {"home_cache_without_xdg", std::nullopt, "/home/me", fs::path("/home/me/.cache/Pallinor")},
    {"empty_xdg_counts_as_unset", "", "/home/me", fs::path("/home/me/.cache/Pallinor")},
    {"relative_xdg_counts_as_unset", "cache", "/home/me", fs::path("/home/me/.cache/Pallinor")},
    {"neither_set", std::nullopt, std::nullopt, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Table, DefaultLogDirectoryTest, ::testing::ValuesIn(directoryCases), test::CaseName());

// The shared instance lives until the process exits; std::exit must still see every queued line written.
using LoggerDeathTest = LoggerTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps the fork away
// from threads that other tests start.
TEST_F(LoggerDeathTest, SharedInstanceWritesOutQueuedLinesAtExit) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must keep this test's temporary folder
    constexpr int lines = 20'000;
    const fs::path cacheHome = tempPath() / "cache";
    // The block runs in a forked child, so its environment, its redirected output and its exit
    // leave the test process alone. The variable is set before the first use of the shared logger,
    // whose file is expected below that folder.
    EXPECT_EXIT(
        {
            ::setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
            const int discard = ::open("/dev/null", O_WRONLY);
            ::dup2(discard, STDOUT_FILENO);
            for (int i = 0; i < lines; ++i) {
                // No flush follows the loop, so lines still queued have to be written while
                // std::exit runs its clean-up.
                Logger::shared().log("[T0] line " + std::to_string(i));
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // 20'000 lines of at most 41 bytes make about 820'000 bytes, too few for a rotation, so all of
    // them must be in console.txt.
    expectWholeLinesInThreadOrder(splitLines(readFile(file(0))), 1, lines);
}

} // namespace
} // namespace pallinor
