/*
 * Runs ProcessIO against real shell processes and checks what passes through it: bytes, exit
 * status, signals and window sizes. A test that runs a process creates the ProcessIO, gives its
 * stdio() to a ShellClientProcess, calls handleProcess() for the status, and calls close() before
 * it checks the relayed output files or the restored terminal. Where the test must act while the
 * process runs, handleProcess() goes to a second thread and the test polls for a sign, such as
 * "ready" in the output. Signals are sent to the test process itself, so their handling is state
 * that all tests here share.
 */
#include "CapturedContainerLog.h"
#include "CaseName.h"
#include "ShellClientProcess.h"
#include "TemporaryDirectory.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/SignalWatcher.h"
#include "Services/ContainerAPIService/Client/ProcessIO.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ContainerAPIClient {
namespace {

using pallinor::test::eventually;
using pallinor::test::readFile;
using pallinor::test::ShellClientProcess;
using ::testing::HasSubstr;

// The local side of an attached process: input from a pipe the test types into, output and error into files, so a
// relay never waits on the test.
class AttachedProcessTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    static void SetUpTestSuite() {
        // Once a watcher existed these signals never take their default action again, so a signal a test sends
        // can never end the test process, whatever the code under test does.
        Cofferly::SignalWatcher({SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGWINCH});
    }

    void SetUp() override {
        // Close-on-exec keeps the write end out of the shells the tests start. A shell holding a
        // copy would keep the relay from seeing the end of input after endInput().
        ASSERT_EQ(::pipe2(input_, O_CLOEXEC), 0);
        output_ = ::open((tempPath() / "out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        error_ = ::open((tempPath() / "err").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(output_, 0);
        ASSERT_GE(error_, 0);
    }
    void TearDown() override {
        // The descriptors start at -1 and endInput() puts -1 back, so a SetUp that failed halfway,
        // or an end already closed, is skipped and no number is closed twice.
        for (const int fd : {input_[0], input_[1], output_, error_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // Hands out bare descriptors that the fixture still closes in TearDown, so ProcessIO must
    // leave them open; the shape test even reads the input's flags after close().
    LocalStreams local() const { return {input_[0], output_, error_}; }
    int inputDescriptor() const { return input_[0]; }
    // The write end blocks when the pipe is full. Linux gives a pipe 65536 bytes by default, so
    // the row that types 70000 returns from here only if the relay is already reading, before
    // handleProcess() is called.
    void type(const std::string& text) const {
        ASSERT_EQ(::write(input_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void endInput() { ::close(std::exchange(input_[1], -1)); }
    std::string output() const { return readFile(tempPath() / "out"); }
    std::string error() const { return readFile(tempPath() / "err"); }

    pallinor::test::CapturedContainerLog log_;

private:
    int input_[2] = {-1, -1};
    int output_ = -1;
    int error_ = -1;
};

// With `endsInput` false the write end stays open for the whole run, so handleProcess() has to
// return because the script exited and not because the input ended.
struct RelayRow {
    std::string name;
    bool interactive;
    std::string script;
    std::string typed;
    bool endsInput;
    std::string output;
    std::string error;
    std::int32_t status;
};

class AttachedProcessRelayTest : public AttachedProcessTest, public ::testing::WithParamInterface<RelayRow> {};

TEST_P(AttachedProcessRelayTest, StreamsAndStatus) {
    const RelayRow& row = GetParam();
    ProcessIO io = ProcessIO::create(false, row.interactive, false, local());
    // stdio() returns copies. Passed as a temporary, they are gone from the test after this line
    // and cannot hold the process's output open.
    ShellClientProcess process(row.script, io.stdio());
    // Typed before the process starts: it waits in the pipe.
    type(row.typed);
    if (row.endsInput) {
        endInput();
    }
    EXPECT_EQ(io.handleProcess(process, log_.logger()), row.status);
    io.close();
    // Returned only once the relays had written everything.
    EXPECT_EQ(output(), row.output);
    EXPECT_EQ(error(), row.error);
    // Covers the broken pipe of the row with unread input too: a process that stops reading is no
    // error worth a log entry.
    EXPECT_TRUE(log_.entries().empty());
}

// In the row with unread input, `exec` puts head in the shell's place, so the pipe loses its
// reader as soon as head has taken 3 of the 70000 bytes. In the last row the shell exits with 5 at
// once, while its background job holds the output for another 0.3 seconds; a status returned at
// the shell's exit would miss "late".
INSTANTIATE_TEST_SUITE_P(
    Table, AttachedProcessRelayTest,
    ::testing::Values(
        RelayRow{"typed line echoed back", true, "read line; echo \"got $line\"", "hello\n", false, "got hello\n", "",
                 0},
        RelayRow{"end of input reaches the process", true, "cat; echo end", "abc", true, "abcend\n", "", 0},
        // A page fills the relay's buffer exactly; the byte after it needs the read that follows.
        RelayRow{"more than a page of input", true, "head -c 4097 | wc -c", std::string(5000, 'x'), false, "4097\n", "",
                 0},
        // The relay's next write meets a pipe nobody reads: EPIPE for the relay, not SIGPIPE for the program.
        RelayRow{"input left unread", true, "exec head -c 3", std::string(70000, 'y'), false, "yyy", "", 0},
        RelayRow{"output and error apart", false, "echo out; echo err >&2; exit 3", "", false, "out\n", "err\n", 3},
        RelayRow{"status only after the late output", false, "(sleep 0.3; echo late) & echo early; exit 5", "", false,
                 "early\nlate\n", "", 5}),
    pallinor::test::CaseName());

// `ends` follows descriptor order, input, output, error: true where the process is given an end to
// use.
struct ShapeRow {
    std::string name;
    bool tty;
    bool interactive;
    bool detach;
    std::array<bool, 3> ends;
};

class AttachedProcessShapeTest : public AttachedProcessTest, public ::testing::WithParamInterface<ShapeRow> {};

TEST_P(AttachedProcessShapeTest, PipesForWhatIsRelayed) {
    const ShapeRow& row = GetParam();
    ProcessIO io = ProcessIO::create(row.tty, row.interactive, row.detach, local());
    const auto stdio = io.stdio();
    ASSERT_EQ(stdio.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(stdio[index].has_value(), row.ends[index]) << index;
    }
    EXPECT_FALSE(io.console().has_value());
    // O_NONBLOCK belongs to the open file description, which other programs may share, such as the
    // shell that started this one. It may be set only when input is relayed, and close() has to
    // clear it again, as checked below.
    EXPECT_EQ((::fcntl(inputDescriptor(), F_GETFL) & O_NONBLOCK) != 0, row.interactive);
    if (row.detach) {
        // Nothing to drain: no wait at all.
        io.wait();
    }
    io.close();
    EXPECT_EQ(::fcntl(inputDescriptor(), F_GETFL) & O_NONBLOCK, 0);
}

// A terminal carries output and error as one stream, so its row has no error end. Detached,
// nothing is relayed back and only the input end remains.
INSTANTIATE_TEST_SUITE_P(Table, AttachedProcessShapeTest,
                         ::testing::Values(ShapeRow{"terminal without input", true, false, false, {false, true, false}},
                                           ShapeRow{"input without terminal", false, true, false, {true, true, true}},
                                           ShapeRow{"no input", false, false, false, {false, true, true}},
                                           ShapeRow{"detached with input", false, true, true, {true, false, false}}),
                         pallinor::test::CaseName());

TEST_F(AttachedProcessTest, DetachedProcessStillGetsItsInput) {
    ProcessIO io = ProcessIO::create(false, true, true, local());
    const std::string file = (tempPath() / "seen").string();
    // The script writes to a file because a detached process's output is not relayed. The file is
    // read without polling, so the test relies on handleProcess() returning only after the shell
    // has finished.
    ShellClientProcess process("read line; echo \"$line\" > '" + file + "'", io.stdio());
    type("typed\n");
    EXPECT_EQ(io.handleProcess(process, log_.logger()), 0);
    io.close();
    EXPECT_EQ(readFile(file), "typed\n");
}

TEST_F(AttachedProcessTest, OutputHeldOpenByABackgroundJobFailsAfterThreeSeconds) {
    ProcessIO io = ProcessIO::create(false, false, false, local());
    // The shell exits at once, but `sleep` inherited its output and holds it open for 10 seconds,
    // so the relay sees no end.
    ShellClientProcess process("sleep 10 & echo started", io.stdio());
    const auto start = std::chrono::steady_clock::now();
    try {
        io.handleProcess(process, log_.logger());
        ADD_FAILURE() << "the status came although the output never ended";
    } catch (const Cofferly::ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Cofferly::ContainerRuntimeError::Code::cancelled);
        EXPECT_THAT(error.message(), HasSubstr("output"));
        EXPECT_THAT(error.message(), HasSubstr("within 3 seconds"));
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 100 ms of slack under the 3 seconds. The upper one stays below the 10
    // seconds of `sleep`, which shows that the wait gave up and did not merely outlast the job.
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::seconds(9));
    io.close();
    // What arrived before the wait was given up is kept.
    EXPECT_EQ(output(), "started\n");
}

// `sent` is the platform's constant and `forwarded` a literal, so the number that reaches the
// process is checked by itself.
struct SignalRow {
    std::string name;
    int sent;
    std::int32_t forwarded;
};

class AttachedProcessSignalTest : public AttachedProcessTest, public ::testing::WithParamInterface<SignalRow> {};

TEST_P(AttachedProcessSignalTest, ForwardedByItsLinuxNumber) {
    ProcessIO io = ProcessIO::create(false, false, false, local());
    // The trap is set before "ready" is printed, so a signal sent after that text is caught and
    // does not end the shell. A shell runs a trap only once its foreground command is done, hence
    // the short sleeps.
    ShellClientProcess process("trap 'echo caught; exit 7' USR1 INT; echo ready; while :; do sleep 0.02; done",
                               io.stdio());
    // Declared after `io` and `process`, so it is destroyed first: the future of std::async waits
    // for its thread, and the references the lambda holds stay valid until then.
    auto status = std::async(std::launch::async, [&] { return io.handleProcess(process, log_.logger()); });
    ASSERT_TRUE(eventually([&] { return output() == "ready\n"; })) << output();
    ::kill(::getpid(), GetParam().sent);
    EXPECT_EQ(status.get(), 7);
    io.close();
    EXPECT_EQ(process.signals(), std::vector<std::int32_t>{GetParam().forwarded});
    EXPECT_EQ(output(), "ready\ncaught\n");
}

INSTANTIATE_TEST_SUITE_P(Table, AttachedProcessSignalTest,
                         ::testing::Values(SignalRow{"SIGUSR1 as 10", SIGUSR1, 10},
                                           // Ctrl-C without a terminal: the command line lives on.
                                           SignalRow{"SIGINT as 2", SIGINT, 2}),
                         pallinor::test::CaseName());

TEST_F(AttachedProcessTest, ASignalThatCannotBeSentIsLoggedAndForwardingGoesOn) {
    ProcessIO io = ProcessIO::create(false, true, false, local());
    ShellClientProcess process("echo ready; read line", io.stdio());
    // Set before the second thread starts, so both signals below meet the failure.
    process.failRequests();
    auto status = std::async(std::launch::async, [&] { return io.handleProcess(process, log_.logger()); });
    ASSERT_TRUE(eventually([&] { return output() == "ready\n"; }));
    ::kill(::getpid(), SIGUSR2);
    ::kill(::getpid(), SIGTERM);
    // Both entries must be there before the line is typed, since that line ends the script and
    // with it the forwarding.
    ASSERT_TRUE(eventually([&] { return log_.entries().size() == 2; }));
    type("\n");
    EXPECT_EQ(status.get(), 0);
    io.close();
    const auto entries = log_.entries();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ(entries[index].level, ContainerLog::LogLevel::error);
        EXPECT_EQ(entries[index].message, "failed to send signal");
        // Two different signals, because a standard signal sent again while pending merges with
        // the first. The entries must follow the order of sending: SIGUSR2 is 12, SIGTERM 15.
        EXPECT_EQ(*entries[index].metadata.at("signal").text(), index == 0 ? "12" : "15");
        EXPECT_THAT(entries[index].metadata.at("error").description(), HasSubstr("service gone"));
    }
}

// A real pseudo-terminal standing for the user's, in its usual cooked mode.
class Terminal {
public:
    // The size set here, 80 by 24, is the one the process must be told first. openpty takes no
    // close-on-exec flag, so both ends get it right afterwards.
    Terminal() {
        winsize window{};
        window.ws_col = 80;
        window.ws_row = 24;
        if (::openpty(&controller_, &terminal_, nullptr, nullptr, &window) != 0) {
            ADD_FAILURE() << "openpty failed";
        }
        ::fcntl(controller_, F_SETFD, FD_CLOEXEC);
        ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    }
    ~Terminal() {
        ::close(terminal_);
        ::close(controller_);
    }
    // A copy would close both descriptors a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int terminal() const { return terminal_; }
    termios attributes() const {
        termios current{};
        ::tcgetattr(terminal_, &current);
        return current;
    }
    // The kernel announces the new size only to the foreground group of this terminal, which the
    // test process is not in, so the test sends itself SIGWINCH after calling this.
    void resize(unsigned short columns, unsigned short rows) const {
        winsize window{};
        window.ws_col = columns;
        window.ws_row = rows;
        ::ioctl(controller_, TIOCSWINSZ, &window);
    }
    void typeKeys(const std::string& keys) const {
        ASSERT_EQ(::write(controller_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // What the screen received, once it holds `expected` or after ten seconds.
    std::string screenShowing(const std::string& expected) {
        eventually([&] {
            pollfd ready{controller_, POLLIN, 0};
            // A zero timeout takes what is there and never blocks; waiting is left to
            // `eventually`, which calls this again. `screen_` keeps growing over calls, so text
            // split between two reads is still found.
            while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
                char buffer[4096];
                const ssize_t count = ::read(controller_, buffer, sizeof buffer);
                if (count <= 0) {
                    break;
                }
                screen_.append(buffer, static_cast<std::size_t>(count));
            }
            return screen_.find(expected) != std::string::npos;
        });
        return screen_;
    }

private:
    int controller_ = -1;
    int terminal_ = -1;
    std::string screen_;
};

// Compares the four flag words only; control characters and line speeds are not looked at.
bool sameAttributes(const termios& left, const termios& right) {
    return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag && left.c_cflag == right.c_cflag &&
           left.c_lflag == right.c_lflag;
}

TEST_F(AttachedProcessTest, TerminalRawWhileAttachedResizesForwardedAndAllRestoredByClose) {
    Terminal user;
    const termios cooked = user.attributes();
    // Kept for the last check: the descriptor's own flags, O_NONBLOCK among them, must come back
    // as well as the terminal's attributes.
    const int flags = ::fcntl(user.terminal(), F_GETFL);
    ASSERT_NE(cooked.c_lflag & ICANON, 0u);

    ProcessIO io = ProcessIO::create(true, true, false, {user.terminal(), user.terminal(), user.terminal()});
    ASSERT_TRUE(io.console().has_value());
    {
        // Copies: held open, they would keep the output from ending.
        const auto stdio = io.stdio();
        EXPECT_TRUE(stdio[0].has_value());
        EXPECT_TRUE(stdio[1].has_value());
        EXPECT_FALSE(stdio[2].has_value());
    }
    const termios raw = user.attributes();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Output processing stays on in raw mode, so the line feed of a plain "got hi\n" still reaches
    // the screen as "\r\n".
    EXPECT_NE(raw.c_oflag & OPOST, 0u);

    ShellClientProcess process("read line; echo \"got $line\"", io.stdio());
    auto status = std::async(std::launch::async, [&] { return io.handleProcess(process, log_.logger()); });
    // The first size arrives without any SIGWINCH, so the process knows the window from the start.
    ASSERT_TRUE(eventually([&] { return process.sizes().size() == 1; }));
    EXPECT_EQ(process.sizes()[0].width, 80);
    EXPECT_EQ(process.sizes()[0].height, 24);
    user.resize(100, 30);
    ::kill(::getpid(), SIGWINCH);
    ASSERT_TRUE(eventually([&] { return process.sizes().size() == 2; }));
    EXPECT_EQ(process.sizes()[1].width, 100);
    EXPECT_EQ(process.sizes()[1].height, 30);

    // Raw: the line feed is no line editing's, and nothing is echoed but what the process wrote.
    user.typeKeys("hi\n");
    // Equality with the whole screen proves that nothing was echoed: with echo on, "hi\r\n" would
    // stand before the answer.
    EXPECT_EQ(user.screenShowing("got hi\r\n"), "got hi\r\n");
    EXPECT_EQ(status.get(), 0);
    // SIGWINCH becomes a resize and must not be forwarded as a signal too.
    EXPECT_TRUE(process.signals().empty());

    io.close();
    EXPECT_TRUE(sameAttributes(user.attributes(), cooked));
    EXPECT_EQ(::fcntl(user.terminal(), F_GETFL), flags);
}

} // namespace
} // namespace ContainerAPIClient
