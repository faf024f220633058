/*
 * Checks the progress bar by the bytes it writes to a descriptor whose other end the test reads
 * back: a pipe for plain output, a pseudo-terminal for the ansi and color modes. Tests start from
 * quiet arguments, switch on the parts they examine, and mostly pass in a clock moved by hand, so
 * elapsed times and speeds come out exact. A table covers the content of single lines; separate
 * tests cover completion, the one-line-a-second limit, escape sequences, wrapping and narrow
 * terminals. Where output is compared, updates passed false change state quietly and a last update
 * passed true, or finish, produces the line.
 */
#include "TerminalProgress/ProgressBar.h"

#include "support/CaseName.h"
#include "support/PseudoTerminal.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace TerminalProgress {
namespace {

constexpr std::int64_t oneSecond = 1'000'000'000;
const std::string escape = "\x1b";

// A clock the test moves by hand; the bar reads it from any thread.
struct ManualClock {
    // The count sits behind a shared pointer so that the function from reader() and this struct
    // see the same value. It is atomic because start() makes a render thread that may read the
    // clock while the test advances it.
    std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(0);
    // The returned function captures its own copy of the pointer, so the count stays alive for as
    // long as the bar keeps the clock.
    ProgressBar::Clock reader() const {
        return [now = now] {
            return now->load();
        };
    }
    // This can be const because it changes the pointed-to count and not the pointer. The table
    // relies on that: its act functions receive a const ManualClock.
    void advance(std::int64_t nanoseconds) const { *now += nanoseconds; }
};

// The read end of a pipe the bar writes to.
class PipeOutput {
public:
    PipeOutput() {
        if (pipe(ends_) != 0) {
            ADD_FAILURE() << "pipe failed";
        }
        // The write end stays open in this process, so a blocking read on an empty pipe would wait
        // forever. Non-blocking, it returns -1 and ends the loop in read().
        fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    }
    ~PipeOutput() {
        close(ends_[0]);
        close(ends_[1]);
    }
    int writeEnd() const { return ends_[1]; }
    // Drains whatever has been written so far. Each call returns only the bytes since the previous
    // one, and an empty string means nothing was written in between.
    std::string read() const {
        std::string text;
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(ends_[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    // Stays -1 when pipe() fails, so the destructor then closes an invalid number, not some
    // unrelated descriptor.
    int ends_[2] = {-1, -1};
};

// Returns only text ended by a newline: "a\nb" gives just "a". An unfinished line is therefore
// never mistaken for a drawn one.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        result.push_back(text.substr(start, end - start));
    }
    return result;
}

// Everything off: each row turns on what it shows.
ProgressConfig::Arguments quiet(int terminal) {
    // The task, item and progress-bar switches are not named here and keep their defaults; rows
    // that need those parts set them to true.
    return {.terminal = terminal,
            .showSpinner = false,
            .showDescription = false,
            .showPercent = false,
            .showSize = false,
            .showSpeed = false,
            .showTime = false,
            .clearOnFinish = false,
            .outputMode = ProgressConfig::OutputMode::plain};
}

// Adding zero tasks leaves the count as it was, while true asks for a line. This shows the effect
// of clock movement or of earlier updates that were passed false.
void redraw(ProgressBar& bar) {
    bar.addTasks(0, true);
}

// One row of the table: configure edits the quiet arguments before the bar is built, act then
// drives the bar and clock, and line is the expected text without its newline.
struct LineCase {
    std::string name;
    std::function<void(ProgressConfig::Arguments&)> configure;
    std::function<void(ProgressBar&, const ManualClock&)> act;
    std::string line;
};

class ProgressLineTest : public ::testing::TestWithParam<LineCase> {};

// Plain mode on a pipe: no escape sequences, no terminal width, so every line is drawn in full.
TEST_P(ProgressLineTest, DrawsTheLastLine) {
    // Declared before the bar so that it is destroyed after it; the descriptor stays open for as
    // long as the bar may write.
    const PipeOutput output;
    ProgressConfig::Arguments arguments = quiet(output.writeEnd());
    GetParam().configure(arguments);
    const ManualClock clock;
    ProgressBar bar(ProgressConfig(arguments), clock.reader());
    GetParam().act(bar, clock);
    const std::vector<std::string> written = lines(output.read());
    // Calling back() on an empty vector is undefined, so the test has to stop here when nothing
    // was drawn.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), GetParam().line);
}

// One cell on screen but three bytes in UTF-8, so a run of cells is built by appending strings;
// the std::string(count, char) form works only for the blank cells.
const std::string block = "\u2588";
std::string blocks(int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += block;
    }
    return text;
}

// In the rows that draw a bar, its cells equal the width minus the characters before it minus 45,
// and never fewer than one. The filled part is rounded down, so half of 15 cells is 7.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressLineTest,
    ::testing::Values(
        LineCase{"task_counter_capped_at_its_total", [](auto& a) { a.showTasks = true, a.totalTasks = 3; },
                 [](ProgressBar& bar, auto&) { bar.addTasks(5, true); }, "[3/3]"},
        LineCase{"percent_truncates", [](auto& a) { a.showPercent = true, a.totalSize = 3; },
                 [](ProgressBar& bar, auto&) { bar.setSize(1, true); }, "33%"},
        LineCase{"percent_capped_beyond_total", [](auto& a) { a.showPercent = true, a.totalSize = 3; },
                 [](ProgressBar& bar, auto&) { bar.setSize(5, true); }, "100%"},
        LineCase{"small_total_size_hides_percent_bar_and_size",
                 [](auto& a) {
                     a.description = "d", a.showDescription = a.showPercent = a.showProgressBar = a.showSize = true;
                     // Exactly 1048576 still counts as small, so percent, bar and size all vanish
                     // and only the description is left. The next row adds a single byte to pin
                     // the boundary.
                     a.ignoreSmallSize = true, a.totalSize = 1048576, a.width = 55;
                 },
                 [](ProgressBar& bar, auto&) { bar.setSize(1024, true); }, "d"},
        LineCase{"total_size_above_the_limit_shows_them",
                 [](auto& a) {
                     a.description = "d", a.showDescription = a.showPercent = a.showProgressBar = a.showSize = true;
                     // "d 0%" is 4 characters, so 55 - 4 - 45 leaves 6 cells. 1024 of 1048577
                     // bytes is under 0.1 percent, which truncates to 0% and fills none of them.
                     a.ignoreSmallSize = true, a.totalSize = 1048577, a.width = 55;
                 },
                 [](ProgressBar& bar, auto&) { bar.setSize(1024, true); }, "d 0% |      | (1 KB/1.0 MB)"},
        LineCase{"bar_of_15_cells_after_20_characters",
                 [](auto& a) {
                     a.description = "abcdefghijklmnop", a.showDescription = a.showPercent = a.showProgressBar = true;
                     // The description has 16 characters and " 50%" adds 4, so 80 - 20 - 45 gives
                     // 15 cells, 7 filled and 8 blank.
                     a.totalItems = 4, a.width = 80;
                 },
                 [](ProgressBar& bar, auto&) { bar.setItems(2, true); },
                 "abcdefghijklmnop 50% |" + blocks(7) + std::string(8, ' ') + "|"},
        LineCase{"bar_of_one_cell_at_width_40",
                 [](auto& a) {
                     a.description = "abcdefghijklmnop", a.showDescription = a.showPercent = a.showProgressBar = true;
                     // 40 - 20 - 45 is negative, so the bar falls back to its minimum of one cell,
                     // and half of one cell rounds down to a blank.
                     a.totalItems = 4, a.width = 40;
                 },
                 [](ProgressBar& bar, auto&) { bar.setItems(2, true); }, "abcdefghijklmnop 50% | |"},
        LineCase{"spinner_while_the_bar_is_hidden",
                 [](auto& a) { a.description = "d", a.showDescription = a.showSpinner = true; },
                 [](ProgressBar& bar, auto&) { redraw(bar); }, "\u280B d"},
        LineCase{"no_spinner_beside_the_bar",
                 [](auto& a) { a.showSpinner = a.showProgressBar = true, a.totalItems = 2, a.width = 48; },
                 [](ProgressBar& bar, auto&) { bar.setItems(1, true); }, "|" + blocks(1) + "  |"},
        LineCase{"finished_spinner_shows_done", [](auto& a) { a.showSpinner = true; },
                 [](ProgressBar& bar, auto&) { bar.finish(false); }, "\u2714"},
        LineCase{"items_of_total_grouped",
                 [](auto& a) { a.showItems = true, a.itemsName = "files", a.totalItems = 5000; },
                 [](ProgressBar& bar, auto&) { bar.setItems(1234, true); }, "(1,234 of 5,000 files)"},
        LineCase{"items_without_total_or_name", [](auto& a) { a.showItems = true; },
                 [](ProgressBar& bar, auto&) { bar.setItems(3, true); }, "(3)"},
        LineCase{"size_and_sampled_speed", [](auto& a) { a.showSize = a.showSpeed = true, a.totalSize = 10 << 20; },
                 [](ProgressBar& bar, const ManualClock& clock) {
                     // The clock has to move before the size is set, so that the sample spans two
                     // seconds: 5 MB over 2 s is 2.5 MB/s.
                     clock.advance(2 * oneSecond);
                     bar.setSize(5 << 20, true);
                 },
                 "(5.0/10.0 MB, 2.5 MB/s)"},
        LineCase{"speed_falls_to_zero_after_two_quiet_intervals", [](auto& a) { a.showSpeed = true; },
                 [](ProgressBar& bar, const ManualClock& clock) {
                     // One megabyte arrives in the first second and nothing in the next three. An
                     // average over the whole run would read 256 KB/s, so the expected zero shows
                     // that the speed follows recent samples.
                     clock.advance(oneSecond);
                     bar.setSize(1 << 20, false);
                     clock.advance(3 * oneSecond);
                     redraw(bar);
                 },
                 "(Zero KB/s)"},
        LineCase{"finished_line_has_totals_only",
                 [](auto& a) {
                     a.showItems = a.showSize = a.showSpeed = a.showPercent = true;
                     a.itemsName = "layers", a.totalItems = 4, a.totalSize = 2 << 20;
                 },
                 [](ProgressBar& bar, auto&) {
                     // Both counts stop at half of their totals on purpose. The finished line
                     // still shows 100% with 4 layers and 2.0 MB, taken from the totals, and
                     // leaves the speed out.
                     bar.setItems(2, false);
                     bar.setSize(1 << 20, false);
                     bar.finish(false);
                 },
                 "100% (4 layers, 2.0 MB)"},
        LineCase{"elapsed_whole_seconds", [](auto& a) { a.showTime = true; },
                 [](ProgressBar& bar, const ManualClock& clock) {
                     // 61.5 seconds, so the expected 1m 1s shows that the fraction is dropped, not
                     // rounded up.
                     clock.advance(61 * oneSecond + oneSecond / 2);
                     redraw(bar);
                 },
                 "[1m 1s]"},
        LineCase{"new_description_counts_a_task_and_resets_the_current_one",
                 [](auto& a) {
                     a.showTasks = a.showDescription = a.showItems = a.showPercent = a.showSize = true;
                     a.totalTasks = 3;
                 },
                 [](ProgressBar& bar, auto&) {
                     // Each of the two descriptions counts one task, hence 2 of 3. The second also
                     // clears the sub-description, items, item total and size set between them, so
                     // none of those reach the line although they are switched on. The custom
                     // event leaves the line alone.
                     bar.handler({ProgressUpdateEvent::setDescription("first"),
                                  ProgressUpdateEvent::setSubDescription("layer"),
                                  ProgressUpdateEvent::setTotalItems(4), ProgressUpdateEvent::setItems(2),
                                  ProgressUpdateEvent::setSize(100), ProgressUpdateEvent::setDescription("second"),
                                  ProgressUpdateEvent::custom("ignored")});
                     redraw(bar);
                 },
                 "[2/3] second"}),
    pallinor::test::CaseName());

// Completion is examined through isFinished() alone; no update here asks for drawing.
TEST(ProgressBarCompletionTest, FinishesOnlyWhenEveryKnownTotalIsReachedAfterATaskUpdate) {
    const PipeOutput output;
    // Builds a bar from quiet arguments plus the caller's changes. The pointer lets one variable
    // hold a fresh bar for each scenario, and the pipe is captured by reference, so it has to
    // outlive them.
    const auto make = [&](std::function<void(ProgressConfig::Arguments&)> configure) {
        ProgressConfig::Arguments arguments = quiet(output.writeEnd());
        configure(arguments);
        return std::make_unique<ProgressBar>(ProgressConfig(arguments));
    };

    auto bar = make([](auto& a) { a.totalTasks = 2, a.totalItems = 4; });
    bar->setItems(3, false);
    // The tasks reach 2 of 2, but the items stand at 3 of 4, and one known total that is not met
    // is enough to keep the bar open.
    bar->setTasks(2, false);
    EXPECT_FALSE(bar->isFinished()) << "items below their total";
    bar->addItems(1, false);
    EXPECT_FALSE(bar->isFinished()) << "only a task update checks";
    // Setting the same count again is enough: the check runs on the task update itself, not on a
    // change of value.
    bar->setTasks(2, false);
    EXPECT_TRUE(bar->isFinished());

    bar = make([](auto&) {});
    bar->setTasks(5, false);
    EXPECT_FALSE(bar->isFinished()) << "no total is known";

    bar = make([](auto& a) { a.totalTasks = 2; });
    // Completion needs the count to equal the total, so 3 of 2 does not finish the bar.
    bar->setTasks(3, false);
    EXPECT_FALSE(bar->isFinished()) << "beyond the total";

    // After a reset the same bar can run again with a new total, here finishing at 1 of 1.
    bar->reset();
    bar->setTotalTasks(1, false);
    bar->setTasks(1, false);
    EXPECT_TRUE(bar->isFinished());
    bar->setDescription("again");
    EXPECT_FALSE(bar->isFinished()) << "a new description reopens the bar";
}

// The limit follows the manual clock while the render thread ticks in real time, so sleeping gives
// the thread chances to write without moving the bar's own time.
TEST(ProgressBarPlainTest, WritesAtMostOneLineASecondAndNothingToClear) {
    const PipeOutput output;
    ProgressConfig::Arguments arguments = quiet(output.writeEnd());
    arguments.showItems = true;
    const ManualClock clock;
    ProgressBar bar(ProgressConfig(arguments), clock.reader());
    bar.addItems(1, true);
    clock.advance(oneSecond / 2);
    // Half a second after the first line, this one is held back, but the count still rises to 2
    // and appears in the next line allowed.
    bar.addItems(1, true);
    EXPECT_EQ(output.read(), "(1)\n");

    bar.start(0.005);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(output.read(), "") << "the render thread keeps to the same second";
    // Completes exactly one second since the first line, which is already enough for the next one.
    clock.advance(oneSecond / 2);
    std::string ticked;
    // Polls for at most about two seconds because the render thread writes at a moment the test
    // cannot fix. With the clock standing still after that, only one line can follow.
    for (int attempt = 0; attempt < 200 && ticked.empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ticked = output.read();
    }
    EXPECT_EQ(ticked, "(2)\n");
    bar.clear();
    bar.finish(true);
    EXPECT_EQ(output.read(), "");
}

// Drawing is tried from the render thread, an update, a cursor reset and finish; none may leak
// even a cursor escape into a pipe, where it would end up as stray bytes.
TEST(ProgressBarAnsiTest, WritesNothingToADescriptorThatIsNoTerminal) {
    const PipeOutput output;
    ProgressConfig::Arguments arguments = quiet(output.writeEnd());
    arguments.outputMode = ProgressConfig::OutputMode::ansi;
    arguments.showItems = true;
    ProgressBar bar{ProgressConfig(arguments)};
    bar.start(0.001);
    bar.addItems(1, true);
    bar.clearAndResetCursor();
    bar.finish(false);
    EXPECT_EQ(output.read(), "");
}

// No item total is set here because a new description would clear it; unpackHalf supplies it
// afterwards.
ProgressConfig::Arguments unpacking(int terminal, ProgressConfig::OutputMode mode) {
    ProgressConfig::Arguments arguments = quiet(terminal);
    arguments.showTasks = arguments.showDescription = arguments.showPercent = arguments.showProgressBar = true;
    arguments.showItems = arguments.showTime = true;
    arguments.itemsName = "layers";
    arguments.totalTasks = 2;
    arguments.width = 80;
    arguments.outputMode = mode;
    return arguments;
}

// The order matters: the description comes first because it resets the current task's numbers, and
// only the last call draws, so the tests see a single line with 2 of 4 items at 3 seconds.
void unpackHalf(ProgressBar& bar, const ManualClock& clock) {
    bar.setDescription("Unpacking");
    bar.setItemsName("layers", false);
    bar.setTotalItems(4, false);
    clock.advance(3 * oneSecond);
    bar.setItems(2, true);
}

TEST(ProgressBarTerminalTest, RedrawsTheLineInPlaceOnARealTerminal) {
    const pallinor::test::PseudoTerminal pty(80);
    const ManualClock clock;
    ProgressBar bar(ProgressConfig(unpacking(pty.terminal(), ProgressConfig::OutputMode::ansi)), clock.reader());
    unpackHalf(bar, clock);
    // The cursor is hidden first. After the line, ESC[K erases what a longer earlier line may have
    // left, and the carriage return puts the next drawing on top. "[1/2] Unpacking 50%" is 19
    // characters, so 80 - 19 - 45 gives 16 cells.
    EXPECT_EQ(pty.readAvailable(), escape + "[?25l" + "[1/2] Unpacking 50% |" + blocks(8) + std::string(8, ' ') +
                                       "| (2 of 4 layers) [3s]" + escape + "[K\r");

    bar.setItems(4, false);
    bar.finish(false);
    // "100%" is one character longer than "50%", so the bar shrinks to 15 cells. A newline
    // replaces the carriage return to keep the finished line, and the cursor is shown again.
    EXPECT_EQ(pty.readAvailable(),
              "[1/2] Unpacking 100% |" + blocks(15) + "| (4 layers) [3s]" + escape + "[K\n" + escape + "[?25h");
}

TEST(ProgressBarTerminalTest, ColoursDoNotCountTowardsTheBarWidth) {
    const pallinor::test::PseudoTerminal pty(80);
    const ManualClock clock;
    ProgressBar bar(ProgressConfig(unpacking(pty.terminal(), ProgressConfig::OutputMode::color)), clock.reader());
    unpackHalf(bar, clock);
    // Wraps one part in its colour code and a reset. Separators, bar edges and blank cells stay
    // unpainted.
    const auto paint = [](const std::string& code, const std::string& text) {
        return escape + "[" + code + "m" + text + escape + "[0m";
    };
    // Same 8 filled and 8 blank cells as without colour: the added escape bytes take no columns
    // and must not shorten the bar.
    EXPECT_EQ(pty.readAvailable(), escape + "[?25l" + paint("36", "[1/2]") + " " + paint("1", "Unpacking") + " " +
                                       paint("33", "50%") + " |" + paint("32", blocks(8)) + std::string(8, ' ') + "| " +
                                       paint("2", "(2 of 4 layers)") + " " + paint("2", "[3s]") + escape + "[K\r");
}

TEST(ProgressBarTerminalTest, ALineWrappedOverThreeRowsBacksUpTwo) {
    const pallinor::test::PseudoTerminal pty(80);
    ProgressConfig::Arguments arguments = quiet(pty.terminal());
    // 204 columns leave a bar of 159 cells between its two marks: 161 visible characters.
    arguments.showProgressBar = true, arguments.totalItems = 4, arguments.width = 204;
    arguments.outputMode = ProgressConfig::OutputMode::ansi;
    // A terminal too narrow for any level, so the widest line is written as it is.
    ProgressBar bar(ProgressConfig(arguments), {}, [](int) { return 80; });
    // Discards anything written during construction, so that the bytes checked below belong to one
    // drawing.
    pty.readAvailable();
    bar.setItems(2, true);
    const std::string written = pty.readAvailable();
    // 161 characters on 80 columns fill two rows and put one character on a third. The carriage
    // return reaches only the start of that third row, so two moves up are needed to get back to
    // the first.
    EXPECT_TRUE(written.ends_with(escape + "[K\r" + escape + "[1A" + escape + "[1A")) << written;
    // Each move is 4 bytes, and find returns the first one; at 8 bytes from the end, there are
    // exactly two.
    EXPECT_EQ(written.find(escape + "[1A"), written.size() - 8);
    bar.finish(true);
}

TEST(ProgressBarTerminalTest, NarrowTerminalsDropTheSpeedThenTheSizeThenTheGroup) {
    const pallinor::test::PseudoTerminal pty(80);
    ProgressConfig::Arguments arguments = quiet(pty.terminal());
    arguments.description = "Fetching";
    arguments.showDescription = arguments.showSize = arguments.showSpeed = arguments.showTime = true;
    arguments.outputMode = ProgressConfig::OutputMode::ansi;
    // The bar's width function refers to this variable, so it must be declared before the bar and
    // outlive it.
    std::atomic<std::int64_t> columns = 80;
    const ManualClock clock;
    ProgressBar bar(ProgressConfig(arguments), clock.reader(), [&columns](int) { return columns.load(); });
    clock.advance(oneSecond);
    // Sets the width, drops bytes already waiting, redraws and returns the text before the first
    // escape. Without the drop, a leftover escape ahead of the text would cut the result to
    // nothing.
    const auto lineAt = [&](std::int64_t width) {
        columns = width;
        pty.readAvailable();
        redraw(bar);
        const std::string written = pty.readAvailable();
        return written.substr(0, written.find(escape));
    };
    bar.setSize(2048, false);
    EXPECT_EQ(lineAt(80), "Fetching (2 KB, 2 KB/s) [1s]");
    // The full line is itself 28 characters, yet it is not used at 28 columns: a line needs spare
    // columns beyond its own length.
    EXPECT_EQ(lineAt(28), "Fetching (2 KB) [1s]");
    EXPECT_EQ(lineAt(20), "Fetching [1s]");
    EXPECT_EQ(lineAt(12), "Fetching");
    // "Fetching" has 8 characters and fits in 12 columns but not in 10, where nothing at all is
    // written.
    EXPECT_EQ(lineAt(10), "");
    bar.finish(true);
}

} // namespace
} // namespace TerminalProgress
