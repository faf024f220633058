// The system logs panel: its field colours and search marks, the "Show last" field, the controls while a window
// loads, a follow over the fake `container` shown piece by piece as a one-shot render would show it, and when
// the view keeps to the bottom.
#include "app/ui/containers/ContainerSystemLogsPanel.h"
#include "app/ui/containers/SystemLogFieldRuns.h"

#include "app/state/FakeContainerStateTest.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/LogTextView.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace pallinor::test {
namespace {

using FieldRun = LogTextView::ExtraRun;
using Field = SystemLogField;

// Checks the system logs panel by setting the shared state or feeding the fake's log file, then
// reading the text view's runs, match ranges and scroll position. A panel takes what the state
// already holds when it is built and follows later changes, so tests may set the state on either
// side of its construction. Expected colour runs are worked out from one sample line with runOf(),
// as offsets into the whole text. The follow test compares a view fed in pieces with a new panel
// built over the finished log.
const std::string sampleLine = "2026-12-16 15:40:54.123456-0800 0x1a2b3c  Default     0x0       412    0    "
                               "container-apiserver: [div.azeva.ririzurud:APIServer] Started the API server";

// The run of `field` over the first `part` of `line`, which starts at `lineBegin` of the text.
FieldRun runOf(const std::string& line, std::size_t lineBegin, const std::string& part, Field field,
               std::size_t from = 0) {
    // `from` skips earlier text that contains the same characters. The part must occur after it,
    // since a failed find is not caught and would give a meaningless offset.
    const std::size_t at = line.find(part, from);
    return {lineBegin + at, lineBegin + at + part.size(), static_cast<std::uint32_t>(field)};
}

// Puts newlines between the lines and none after the last.
std::string shownText(const LogTextView& view) {
    std::string text;
    for (std::size_t line = 0; line < view.shownLineCount(); ++line) {
        text += (line == 0 ? "" : "\n") + view.shownLineText(line).toStdString();
    }
    return text;
}

class ContainerSystemLogsPanelTest : public FakeContainerStateTest {
protected:
    // Ends a follow that a test left running, while the state still exists and before the base
    // class takes its fixture down.
    void TearDown() override {
        if (state) {
            state->closeLogs();
        }
        FakeContainerStateTest::TearDown();
    }

    // Binary mode keeps the byte count equal to text.size(), which the follow test waits for. The
    // stream is a temporary, so the text is written out and the file closed when the statement
    // ends.
    void appendToSystemLog(const std::string& text) const {
        std::filesystem::create_directories(stateDirectory() / "logs");
        std::ofstream(stateDirectory() / "logs" / "system.log", std::ios::app | std::ios::binary) << text;
    }
};

TEST_F(ContainerSystemLogsPanelTest, ColoursEachFieldOfALogLine) {
    const std::string second = sampleLine;
    state->setSystemLogsOutput(sampleLine + "\n" + second);
    ContainerSystemLogsPanel panel(*state, nullptr);
    // The second line starts after the first and its newline, hence the extra one.
    const std::size_t at = sampleLine.size() + 1;
    std::vector<FieldRun> expected;
    for (const std::size_t begin : {std::size_t{0}, at}) {
        // Short parts need a starting point. The time takes 31 characters, a space follows and the
        // thread takes 8, so 40 is just past the thread. The ttl "0" is looked for after "412",
        // because zeros occur much earlier, and "APIServer" after the colon inside the brackets.
        const std::vector<FieldRun> line{
            runOf(sampleLine, begin, "2026-12-16 15:40:54.123456-0800", Field::time),
            runOf(sampleLine, begin, "0x1a2b3c", Field::thread),
            runOf(sampleLine, begin, "Default", Field::type),
            runOf(sampleLine, begin, "0x0", Field::activity, 40),
            runOf(sampleLine, begin, "412", Field::pid),
            runOf(sampleLine, begin, "0", Field::ttl, sampleLine.find("412") + 3),
            runOf(sampleLine, begin, "container-apiserver:", Field::pname),
            runOf(sampleLine, begin, "div.azeva.ririzurud", Field::runtime),
            runOf(sampleLine, begin, "APIServer", Field::system, sampleLine.find(':', sampleLine.find('['))),
            runOf(sampleLine, begin, "Started the API server", Field::message),
        };
        expected.insert(expected.end(), line.begin(), line.end());
    }
    // The runs must also come in text order: ten for the first line, then ten for the second.
    EXPECT_EQ(panel.textView()->extraRuns(), std::deque<FieldRun>(expected.begin(), expected.end()));
    panel.resize(900, 360);
    panel.show();
    EXPECT_FALSE(saveScreenshot(panel, "system-logs-coloured").empty());

    const std::vector<QColor> colors = systemLogFieldColors({.colorScheme = ColorScheme::light}, Qt::black);
    EXPECT_EQ(colors[static_cast<std::size_t>(Field::thread)], QColor(0, 122, 255));
    // The message takes the text colour passed in, while the other fields have colours of their
    // own.
    EXPECT_EQ(colors[static_cast<std::size_t>(Field::message)], QColor(Qt::black));
    // Raised contrast changes the colour in the light scheme as well, so it is checked with both
    // schemes.
    const std::pair<AccessibleTheme, QColor> runtimeColors[] = {
        {{.colorScheme = ColorScheme::light}, QColor(255, 59, 48)},
        {{.colorScheme = ColorScheme::dark, .increaseContrast = true}, QColor::fromRgbF(1, 0.36f, 0.32f)},
        {{.colorScheme = ColorScheme::light, .increaseContrast = true}, QColor::fromRgbF(0.72f, 0, 0)},
    };
    for (const auto& [theme, color] : runtimeColors) {
        EXPECT_EQ(systemLogFieldColors(theme, Qt::black)[static_cast<std::size_t>(Field::runtime)], color);
    }
}

TEST_F(ContainerSystemLogsPanelTest, ALineOffTheFormatKeepsItsColourButShowsItsMatch) {
    std::string plusZone = sampleLine;
    // A zone with a plus sign is enough to put the line off the format.
    plusZone.replace(plusZone.find("-0800"), 5, "+0100");
    std::string sevenDigits = sampleLine;
    // Seven hexadecimal digits instead of six. The line grows by one character, so the match
    // position below is searched anew for each line.
    sevenDigits.replace(sevenDigits.find("0x1a2b3c"), 8, "0x1a2b3c4");
    state->setSystemLogsSearchQuery("STARTED");
    for (const std::string& line : {plusZone, sevenDigits}) {
        state->setSystemLogsOutput(line);
        ContainerSystemLogsPanel panel(*state, nullptr);
        EXPECT_TRUE(panel.textView()->extraRuns().empty()) << line;
        const std::size_t started = line.find("Started");
        // The query is in capitals but the match is found, and its range covers the seven letters
        // of "Started".
        EXPECT_EQ(panel.textView()->matchRanges(0),
                  (std::vector<std::pair<std::size_t, std::size_t>>{{started, started + 7}}));
    }
}

TEST_F(ContainerSystemLogsPanelTest, MarksOccurrencesFromTheLeftWithoutOverlapAndShowsThePlaceholderWhenNoneIsLeft) {
    state->setSystemLogsOutput("aaaa\nbbbb");
    state->setSystemLogsSearchQuery("aa");
    ContainerSystemLogsPanel panel(*state, nullptr);
    // "bbbb" has no match and is filtered out, which leaves one line.
    ASSERT_EQ(panel.textView()->shownLineCount(), 1u);
    // The search goes on after the end of each match, so "aaaa" gives 0 to 2 and 2 to 4, but not
    // the overlapping 1 to 3.
    EXPECT_EQ(panel.textView()->matchRanges(0), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {2, 4}}));
    state->setSystemLogsSearchQuery("zz");
    EXPECT_TRUE(panel.textView()->showsPlaceholder());
    EXPECT_EQ(panel.textView()->placeholderText(), "No logs available");
}

TEST_F(ContainerSystemLogsPanelTest, ShowLastStoresEveryTextThatReadsAsASixtyFourBitNumber) {
    ContainerSystemLogsPanel panel(*state, nullptr);
    auto* field = findWidgetById<QLineEdit>("systemLogs.lastValue", &panel);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "300");
    // 5000000000 needs more than 32 bits, and the lowest 64-bit value is still accepted. Letters,
    // a leading space and 9223372036854775808, one above the highest value, are refused and leave
    // the stored 300.
    const std::pair<QString, std::int64_t> cases[] = {
        {"0", 0},     {"-5", -5},  {"5000000000", 5'000'000'000}, {"-9223372036854775808", INT64_MIN},
        {"abc", 300}, {" 5", 300}, {"9223372036854775808", 300},
    };
    for (const auto& [text, stored] : cases) {
        // Starting from 300 each time makes a refused text visible as an unchanged value, whatever
        // the case before it stored.
        state->setSystemLogsLastValue(300);
        // A paste is one edit of the whole text.
        QApplication::clipboard()->setText(text);
        field->selectAll();
        QTest::keySequence(field, QKeySequence::Paste);
        // The field keeps the text as pasted even when the state refuses it.
        EXPECT_EQ(field->text(), text);
        EXPECT_EQ(state->systemLogsLastValue(), stored) << text.toStdString();
    }
}

TEST_F(ContainerSystemLogsPanelTest, AWindowLoadDisablesOnlyLoadAndShowsTheBusyIndicator) {
    ContainerSystemLogsPanel panel(*state, nullptr);
    auto* load = findWidgetById<QPushButton>("systemLogs.load", &panel);
    auto* busy = findWidgetById<BusyIndicator>("systemLogs.loading", &panel);
    ASSERT_TRUE(load && busy);
    for (const bool loading : {true, false}) {
        state->setIsLoadingSystemLogs(loading);
        EXPECT_EQ(load->isEnabled(), !loading);
        // The panel itself is never shown, so isVisible() would be false either way; this asks
        // whether the indicator would show along with its panel.
        EXPECT_EQ(busy->isVisibleTo(&panel), loading);
        for (const char* id : {"systemLogs.follow", "systemLogs.lastValue", "systemLogs.lastPeriod"}) {
            EXPECT_TRUE(findWidgetById<QWidget>(id, &panel)->isEnabled()) << id;
        }
    }
}

TEST_F(ContainerSystemLogsPanelTest, AFollowFedInOddPiecesShowsWhatAOneShotRenderShows) {
    std::string log;
    for (int line = 0; line < 40; ++line) {
        std::string entry = sampleLine;
        // The process number becomes 100 to 139, always three digits, so each line is distinct and
        // still fits the format.
        entry.replace(entry.find("412"), 3, std::to_string(100 + line));
        // Two lines in three end in a second "apiserver", so line lengths differ and the pieces
        // break at varying places within a line.
        log += entry + (line % 3 == 0 ? "\n" : " apiserver\n");
    }
    state->setSystemLogsSearchQuery("apiserver");
    ContainerSystemLogsPanel panel(*state, nullptr);
    auto* follow = findWidgetById<QCheckBox>("systemLogs.follow", &panel);
    ASSERT_NE(follow, nullptr);
    follow->click();
    ASSERT_TRUE(state->followSystemLogs());
    EXPECT_TRUE(follow->isChecked());
    // Pieces of 997 bytes split lines anywhere; each is waited for so that the view reads it on its own.
    for (std::size_t at = 0; at < log.size(); at += 997) {
        appendToSystemLog(log.substr(at, 997));
        // The last piece is usually shorter than 997 bytes, so the expected size stops at the
        // length of the log.
        const std::size_t expected = std::min(log.size(), at + 997);
        ASSERT_TRUE(waitUntil([&] { return state->systemLogsOutput().size() == expected; }));
    }
    ASSERT_EQ(state->systemLogsOutput(), log);
    // The first pass repeats the query that was set during the follow; the second clears it, so
    // the followed view must also match without a search.
    for (const std::string& query : {std::string("apiserver"), std::string()}) {
        state->setSystemLogsSearchQuery(query);
        // Built after the whole log has arrived, so it renders everything in one go and serves as
        // the reference.
        ContainerSystemLogsPanel oneShot(*state, nullptr);
        EXPECT_EQ(shownText(*panel.textView()), state->filteredSystemLogsOutput()) << query;
        EXPECT_EQ(panel.textView()->extraRuns(), oneShot.textView()->extraRuns()) << query;
        // Forty lines with ten fields each. A line coloured twice or missed at a piece boundary
        // would change the count.
        EXPECT_EQ(panel.textView()->extraRuns().size(), 400u) << query;
    }
}

TEST_F(ContainerSystemLogsPanelTest, KeepsToTheBottomWhileFollowingWithoutASearch) {
    ContainerSystemLogsPanel panel(*state, nullptr);
    panel.resize(700, 300);
    panel.show();
    LogTextView& view = *panel.textView();
    state->setFollowSystemLogs(true);
    // Each line goes straight into the state as an update of its own, without the log file.
    const auto appendLines = [this] {
        for (int line = 0; line < 50; ++line) {
            state->appendSystemLogsOutput(sampleLine + "\n");
        }
    };
    appendLines();
    // Without an overflow the view would be at its bottom trivially, and the next check would
    // prove nothing.
    ASSERT_GT(view.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(view.isAtBottom());

    state->setSystemLogsSearchQuery("started");
    view.verticalScrollBar()->setValue(0);
    // The new lines contain "Started" and so pass the search; the text does grow while the view
    // stays at the top.
    appendLines();
    EXPECT_EQ(view.verticalScrollBar()->value(), 0) << "a search leaves the view where the user put it";

    state->setSystemLogsSearchQuery({});
    EXPECT_EQ(view.verticalScrollBar()->value(), 0) << "clearing the search does not move it by itself";
    state->appendSystemLogsOutput(sampleLine + "\n");
    // With the search gone, the next appended line takes the view down again, even from the very
    // top.
    EXPECT_TRUE(view.isAtBottom());
}

} // namespace
} // namespace pallinor::test
