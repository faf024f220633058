// The build history panel over records the test puts into the state: its placeholders and texts, the search,
// appends and replacements of the output, the once-a-second scroll on the manual clock, a change of selection,
// and the cancel and close buttons.
#include "app/ui/images/BuildHistoryView.h"

#include "app/ui/images/BuildTitleBlock.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/LogTextView.h"

#include "app/state/AppStateTestSupport.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace pallinor::test {
namespace {

using namespace std::chrono_literals;
using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Each test drives a BuildHistoryView through AppState alone: show() and append() write a record,
// and the checks then read what the panel displays, with no reload call in between. show() stores
// a record under its own id and selects it, so showing the same image twice updates one entry
// instead of adding another. append() builds on the selected record, so a show() has to come
// before it. The panel is a local of each test body and is therefore destroyed before the
// fixture's state, which it is built from.
class BuildHistoryViewTest : public AppStateTest {
protected:
    void SetUp() override { state_ = makeState(); }

    // Puts the record into the state under its id and selects it.
    void show(BuildHistoryRecord record) {
        // Copied before the record is moved into the map, because the id is needed as the key and
        // again for the selection.
        const std::string id = record.id;
        // The whole map is copied and written back with one entry changed, so records shown
        // earlier stay available for a later selection.
        BuildHistoryMap histories = state_->buildHistories();
        histories[id] = std::move(record);
        // The map goes in before the selection, so the id already names a stored record when it
        // becomes the selected one.
        state_->setBuildHistories(std::move(histories));
        state_->setSelectedBuildHistoryID(id);
    }

    // The selected record with more output.
    void append(const std::string& more) {
        // Dereferenced unchecked, so a record must be selected. The copy keeps the id and every
        // other field, which leaves the old output as a prefix of the new one.
        BuildHistoryRecord record = *state_->selectedBuildHistory();
        record.output += more;
        show(std::move(record));
    }

    // The id is made from the runtime and the image name only, so two records for "web" share an
    // id and the second replaces the first.
    static BuildHistoryRecord record(const std::string& image, std::string output, bool running = true) {
        return {.id = BuildHistoryRecord::identifier(ObjectCreatorCommand::docker, image),
                .runtime = ObjectCreatorCommand::docker,
                .imageName = image,
                .output = std::move(output),
                .isRunning = running,
                .startedAt = Date::sinceReferenceDate(0),
                .updatedAt = Date::sinceReferenceDate(67)};
    }

    // Every line ends in a line feed, so the view counts one more, empty line: lines(300) gives
    // 301.
    static std::string lines(int count) {
        std::string text;
        for (int line = 0; line < count; ++line) {
            text += "step " + std::to_string(line) + "\n";
        }
        return text;
    }

    // An empty result means that no placeholder is showing, so one comparison checks both its
    // presence and its wording.
    static QString placeholder(const BuildHistoryView& panel) {
        return panel.outputView()->showsPlaceholder() ? panel.outputView()->placeholderText() : QString();
    }

    std::unique_ptr<AppState> state_;
};

TEST_F(BuildHistoryViewTest, PlaceholdersAndTextsFollowTheSelectedRecord) {
    // Made before any record exists, so the texts checked below arrive through state changes and
    // not through the constructor.
    BuildHistoryView panel(*state_, nullptr);
    EXPECT_FALSE(panel.showsRecord());
    EXPECT_EQ(panel.findChild<EmptyStateView*>()->titleLabel()->text(), "No Build History");

    show(record("web", ""));
    EXPECT_TRUE(panel.showsRecord());
    EXPECT_EQ(placeholder(panel), "Waiting for build output...");
    EXPECT_EQ(findWidgetById<QLabel>("buildHistory.subtitle", &panel)->text(), "Docker build history");
    // updatedAt lies 67 seconds after the reference date, the start of 2001 in UTC, hence one
    // minute and seven seconds past midnight.
    EXPECT_EQ(findWidgetById<QLabel>("buildHistory.updated", &panel)->text(), "Updated 2001-01-01T00:01:07Z");
    EXPECT_EQ(findWidgetById<QLabel>("buildHistory.status", &panel)->text(),
              QString::fromStdString(state_->selectedBuildHistory()->statusText()));
    // The panel itself is never shown here, so isVisible() would be false for every child;
    // isVisibleTo() asks whether the child would appear along with the panel.
    EXPECT_FALSE(findWidgetById<QLabel>("buildHistory.invocation", &panel)->isVisibleTo(&panel));
    EXPECT_TRUE(panel.cancelButton()->isVisibleTo(&panel));

    // The same id as the running record, so this replaces it. Being finished changes the
    // placeholder and hides the cancel button, and the invocation makes its label appear.
    BuildHistoryRecord done = record("web", "", false);
    done.invocation = "docker build -t web .";
    show(done);
    EXPECT_EQ(placeholder(panel), "No build output available");
    EXPECT_TRUE(findWidgetById<QLabel>("buildHistory.invocation", &panel)->isVisibleTo(&panel));
    EXPECT_FALSE(panel.cancelButton()->isVisibleTo(&panel));

    state_->setSelectedBuildHistoryID(std::nullopt);
    EXPECT_FALSE(panel.showsRecord());
}

TEST_F(BuildHistoryViewTest, TheSearchKeepsMatchingLinesAndANoMatchShowsThePlaceholder) {
    show(record("web", "step 1\nWARN disk\nstep 2"));
    BuildHistoryView panel(*state_, nullptr);
    panel.resize(600, 400);
    auto* field = findWidgetById<QLineEdit>("buildHistory.search", &panel);
    QTest::keyClicks(field, "warn");
    ASSERT_EQ(panel.outputView()->shownLineCount(), 1u);
    EXPECT_EQ(panel.outputView()->shownLineText(0), "WARN disk");
    // The query matches whatever the case, and a range excludes its end: "WARN" covers columns 0
    // to 3, written {0, 4}.
    EXPECT_EQ(panel.outputView()->matchRanges(0), (Ranges{{0, 4}}));
    saveScreenshot(panel, "build-history-search");

    // Typed behind the text already in the field, so the query is now "warnzzz". The record has
    // output, yet the placeholder is the one for a running build without any.
    QTest::keyClicks(field, "zzz");
    EXPECT_EQ(placeholder(panel), "Waiting for build output...");
    QTest::mouseClick(findWidgetById<QWidget>("buildHistory.clearSearch", &panel), Qt::LeftButton);
    EXPECT_EQ(panel.outputView()->shownLineCount(), 3u);
}

TEST_F(BuildHistoryViewTest, AnExtendedOutputIsAppendedAndAnyOtherSetAnew) {
    show(record("web", "a\nb"));
    BuildHistoryView panel(*state_, nullptr);
    // "b" has no line feed after it, so the added text brings its own and "c" becomes a third line
    // instead of lengthening the second.
    append("\nc");
    EXPECT_EQ(panel.shownOutput(), "a\nb\nc");
    EXPECT_EQ(panel.outputView()->shownLineCount(), 3u);
    EXPECT_EQ(panel.outputView()->shownLineText(2), "c");

    BuildHistoryRecord rewritten = *state_->selectedBuildHistory();
    rewritten.output = "x";
    show(rewritten);
    EXPECT_EQ(panel.shownOutput(), "x");
    ASSERT_EQ(panel.outputView()->shownLineCount(), 1u);
    EXPECT_EQ(panel.outputView()->shownLineText(0), "x");

    rewritten.output = "y\nz"; // longer, but not grown from "x"
    show(rewritten);
    EXPECT_EQ(panel.shownOutput(), "y\nz");
    EXPECT_EQ(panel.outputView()->shownLineText(0), "y");
}

TEST_F(BuildHistoryViewTest, OutputChangesScrollToTheEndAtMostOnceASecond) {
    // Far more lines than a panel 400 pixels high can show, so there is something to scroll.
    show(record("web", lines(300)));
    BuildHistoryView panel(*state_, nullptr);
    panel.resize(600, 400);
    panel.show();
    QScrollBar* bar = panel.outputView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0) << "a record shown at first waits for a change";

    append("first\n"); // the last scroll, then 1.5 s pass
    EXPECT_TRUE(panel.outputView()->isAtBottom());
    scheduler->advance(1500ms);
    const struct {
        std::chrono::milliseconds after;
        bool scrolls;
    } changes[] = {{0ms, true}, {500ms, false}, {700ms, true}};
    // The second is counted from the last scroll that took place. The first change comes 1500 ms
    // after one and scrolls, the next comes 500 ms later and does not, and the third comes 500 +
    // 700 = 1200 ms after the first and does. If a refused change restarted the count, the third
    // would see only 700 ms and fail.
    for (const auto& change : changes) {
        scheduler->advance(change.after);
        // Back at the top, so being at the bottom afterwards can only come from a new scroll.
        bar->setValue(0);
        append("more\n");
        EXPECT_EQ(panel.outputView()->isAtBottom(), change.scrolls) << change.after.count();
    }
}

TEST_F(BuildHistoryViewTest, AnotherSelectionEmptiesTheSearchAndScrollsAtOnce) {
    show(record("other", lines(300)));
    show(record("web", lines(300)));
    BuildHistoryView panel(*state_, nullptr);
    panel.resize(600, 400);
    panel.show();
    // This change scrolls and starts the second. The test never advances the clock, so everything
    // below falls within it.
    append("x\n");
    auto* field = findWidgetById<QLineEdit>("buildHistory.search", &panel);
    QTest::keyClicks(field, "step");
    panel.outputView()->verticalScrollBar()->setValue(0);

    state_->setSelectedBuildHistoryID(BuildHistoryRecord::identifier(ObjectCreatorCommand::docker, "other"));
    EXPECT_EQ(field->text(), "");
    // The view may still be working on the new text, so its position and line count are read only
    // once it is no longer busy.
    EXPECT_TRUE(waitUntil([&] { return !panel.outputView()->isBusy(); }));
    EXPECT_TRUE(panel.outputView()->isAtBottom());
    // The 300 "step" lines plus the empty one at the end. With the old query still applied there
    // would be 300.
    EXPECT_EQ(panel.outputView()->shownLineCount(), 301u) << "the whole output, unfiltered";

    // Within a second of the last scroll, and still scrolled: the selection started the clock anew.
    panel.outputView()->verticalScrollBar()->setValue(0);
    // append() extends the selected record, which is "other" by now.
    append("y\n");
    EXPECT_TRUE(panel.outputView()->isAtBottom());
}

TEST_F(BuildHistoryViewTest, CancelRequestedShowsADisabledCancellingAndCloseClearsTheSelection) {
    BuildHistoryRecord cancelling = record("web", "step 1\n");
    cancelling.cancellationRequested = true;
    show(cancelling);
    auto panel = std::make_unique<BuildHistoryView>(*state_, nullptr);
    EXPECT_EQ(panel->cancelButton()->text(), "Cancelling...");
    // The button stays in place but disabled, so it cannot be used to ask for the cancellation a
    // second time.
    EXPECT_FALSE(panel->cancelButton()->isEnabled());

    panel->show();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    QTest::keyClick(findWidgetById<QLineEdit>("buildHistory.search", panel.get()), Qt::Key_Escape);
    // Polled, so the selection may also be cleared after the key click has returned.
    EXPECT_TRUE(waitUntil([&] { return !state_->selectedBuildHistoryID(); })) << "Escape closes the record";
    EXPECT_FALSE(panel->showsRecord());
}

} // namespace
} // namespace pallinor::test
