#include "ContainerLog/FileLogHandler.h"
#include "ContainerLog/LoggingSystem.h"
#include "ContainerLog/OSLogHandler.h"
#include "ContainerLog/ServiceLogger.h"
#include "ContainerLog/StderrLogHandler.h"
#include "app/base/TextPattern.h"
#include "app/process/ChildProcess.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ContainerLog {
namespace {

namespace fs = std::filesystem;
using pallinor::FilePath;
using pallinor::test::readFile;

const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)";

bool matchesWhole(const std::string& pattern, const std::string& text) {
    return pallinor::TextPattern(pattern).matchesWhole(text);
}

// A system-log socket of the test's own, bound at a path in the temporary folder.
class SystemLogSocket {
public:
    explicit SystemLogSocket(const fs::path& path)
        : path_(path.string())
        , socket_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }
    const std::string& path() const { return path_; }
    // The next datagram, or nothing within two seconds.
    std::optional<std::string> receive() const {
        pollfd waiting{socket_.get(), POLLIN, 0};
        if (::poll(&waiting, 1, 2000) != 1) {
            return std::nullopt;
        }
        std::string buffer(65536, '\0');
        const ssize_t size = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
        return size < 0 ? std::nullopt : std::optional(buffer.substr(0, static_cast<std::size_t>(size)));
    }

private:
    std::string path_;
    pallinor::FileDescriptor socket_;
};

class ServiceLoggingTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    void TearDown() override { LoggingSystem::bootstrap(nullptr); }

    static LogEntry entry(std::string message, LogMetadata metadata = {}) {
        LogEntry made;
        made.label = "svc";
        made.level = LogLevel::info;
        made.message = std::move(message);
        made.metadata = std::move(metadata);
        return made;
    }
};

struct FileLineRow {
    std::string name;
    LogMetadata handlerMetadata;
    LogMetadata entryMetadata;
    std::string pattern; // after the time stamp
};

class FileLineTest : public ServiceLoggingTest, public ::testing::WithParamInterface<FileLineRow> {};

TEST_P(FileLineTest, AppendsTheLineAfterWhatTheFileHeld) {
    const fs::path path = tempPath() / "new/folders/svc.log";
    fs::create_directories(path.parent_path());
    pallinor::test::writeFile(path, "earlier line\n");
    Logger log("svc", std::make_unique<FileLogHandler>("svc", "main", FilePath(path.string())));
    for (const auto& [key, value] : GetParam().handlerMetadata) {
        log.setMetadataValue(key, value);
    }
    log.log(LogLevel::info, "started", GetParam().entryMetadata);
    const std::string text = readFile(path);
    ASSERT_TRUE(text.starts_with("earlier line\n"));
    EXPECT_TRUE(matchesWhole(stamp + GetParam().pattern, text.substr(13))) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FileLineTest,
    ::testing::Values(FileLineRow{"without_metadata", {}, {}, R"( \[info\] svc: main started\n)"},
                      FileLineRow{"with_metadata", {}, {{"id", "7"}}, R"( \[info\] svc main \["id": 7\]: started\n)"},
                      FileLineRow{"entry_metadata_wins",
                                  {{"id", "1"}, {"zone", "a"}},
                                  {{"id", "2"}},
                                  R"( \[info\] svc main \["id": 2, "zone": a\]: started\n)"}),
    pallinor::test::CaseName());

TEST_F(ServiceLoggingTest, AFileThatCannotBeOpenedFailsTheHandler) {
    fs::create_directory(tempPath() / "a-folder");
    try {
        FileLogHandler("svc", "main", FilePath((tempPath() / "a-folder").string()));
        ADD_FAILURE() << "opened a folder";
    } catch (const FileLogHandler::FileLogFailure& failure) {
        EXPECT_EQ(failure.errorCase(), FileLogHandler::FileLogFailure::Case::openFailed);
    }
}

TEST_F(ServiceLoggingTest, TwoProcessesAppendingToOneFileKeepEveryLineWhole) {
    const FilePath path((tempPath() / "shared.log").string());
    constexpr int linesPerProcess = 10000;
    std::vector<pid_t> children;
    for (const char* writer : {"first", "second"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const FileLogHandler handler(writer, "main", path);
            for (int line = 0; line < linesPerProcess; ++line) {
                handler.log(entry("line " + std::to_string(line), {{"padding", std::string(100, 'x')}}));
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::istringstream lines(readFile(fs::path(path.string())));
    std::map<std::string, int> counts;
    const pallinor::TextPattern whole(stamp + R"( \[info\] (first|second) main \["padding": x{100}\]: line \d+)");
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(whole.matchesWhole(line)) << line;
        ++counts[line.substr(32, 5)];
    }
    EXPECT_EQ(counts, (std::map<std::string, int>{{"first", linesPerProcess}, {"secon", linesPerProcess}}));
}

TEST_F(ServiceLoggingTest, StandardErrorShowsTheStampOnlyAtDebugAndTheEntrysMetadata) {
    StderrLogHandler handler;
    handler.setMetadataValue("hidden", "yes");
    EXPECT_EQ(handler.lineOf(entry("pulled image", {{"ref", "alpine"}})), "pulled image: [\"ref\": alpine]\n");
    handler.setLogLevel(LogLevel::debug);
    EXPECT_TRUE(matchesWhole(stamp + " pulled image\n", handler.lineOf(entry("pulled image"))));
}

TEST_F(ServiceLoggingTest, SystemLogDatagramsCarryTagCategoryTextAndMetadata) {
    const SystemLogSocket daemon(tempPath() / "log.sock");
    Logger log("svc", std::make_unique<OSLogHandler>("svc", "main", daemon.path()));
    log.setMetadataValue("a", "1");
    log.log(LogLevel::info, "hello");
    log.log(LogLevel::warning, "careful", {{"a", "2"}, {"b", "3"}});
    const std::string tail = "svc\\[" + std::to_string(::getpid()) + "\\]: \\[main\\] ";
    const std::string time = R"([A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d )";
    EXPECT_TRUE(matchesWhole("<14>" + time + tail + R"(hello \[a=1\])", daemon.receive().value_or("")));
    EXPECT_TRUE(matchesWhole("<13>" + time + tail + R"(careful \[a=2\] \[b=3\])", daemon.receive().value_or("")));
    const Logger nowhere("svc", std::make_unique<OSLogHandler>("svc", "main", (tempPath() / "none").string()));
    EXPECT_NO_THROW(nowhere.log(LogLevel::critical, "dropped"));
}

TEST_F(ServiceLoggingTest, BootstrapFallsBackToTheSystemLogAndSaysSoOnce) {
    const SystemLogSocket daemon(tempPath() / "log.sock");
    pallinor::test::writeFile(tempPath() / "file", "");
    const FilePath unusable((tempPath() / "file/svc.log").string());
    const Logger log = ServiceLogger::bootstrap("svc", "main", {{"id", "9"}}, false, unusable, daemon.path());
    EXPECT_EQ(log.logLevel(), LogLevel::info);
    const std::optional<std::string> fallback = daemon.receive();
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->starts_with("<11>"));
    EXPECT_TRUE(fallback->ends_with(
        "[main] unable to initialize FileLogHandler, using OSLogHandler [id=9] [logPath=" + unusable.string() + "]"))
        << *fallback;
    Logger("other").log(LogLevel::info, "next");
    EXPECT_TRUE(daemon.receive().value_or("").ends_with("other[" + std::to_string(::getpid()) + "]: [main] next"));
}

TEST_F(ServiceLoggingTest, BootstrapWithALogPathServesEveryLoggerFromTheFile) {
    const SystemLogSocket daemon(tempPath() / "log.sock");
    const FilePath path((tempPath() / "logs/svc.log").string());
    const Logger log = ServiceLogger::bootstrap("svc", "main", {}, true, path, daemon.path());
    EXPECT_EQ(log.logLevel(), LogLevel::debug);
    log.log(LogLevel::debug, "one");
    Logger("other").log(LogLevel::info, "two");
    EXPECT_TRUE(matchesWhole(stamp + R"( \[debug\] svc: main one\n)" + stamp + R"( \[info\] other: main two\n)",
                             readFile(fs::path(path.string()))));
    EXPECT_FALSE(daemon.receive());
}

} // namespace
} // namespace ContainerLog
