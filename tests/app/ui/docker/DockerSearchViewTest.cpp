// The Docker Hub search sheet: the sort order that header clicks build, the buttons during a long action, and,
// against the real engine and a registry stub whose hits name images pushed to a loopback registry, the hits'
// order and selection, a late older search, pulls that succeed and fail, and a search that fails.
#include "app/ui/docker/DockerSearchView.h"
#include "../../state/AppStateTestSupport.h"
#include "../../state/RealDockerStateTest.h"
#include "app/docker/RegistryStub.h"
#include "app/ui/docker/DockerSearchResults.h"
#include "app/ui/docker/DockerSearchSorting.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/ThemeColors.h"
#include "support/LoopbackRegistry.h"
#include "support/ui/IconTint.h"
#include "support/ui/ScopedDisplayOptions.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;

TEST(DockerSearchSortingTest, AHeaderClickLeadsTheOrderAndASecondOneReversesIt) {
    using enum SearchColumn;
    struct Case {
        SearchSortOrder before;
        SearchColumn clicked;
        SearchSortOrder after;
    };
    // A clicked column that does not lead moves to the front, ascending, and the others keep their
    // order behind it; a clicked leader only flips its direction. In the third case starCount
    // stands second and descending, and the click makes it first and ascending with name behind
    // it. In the fourth, name moves ahead of official and is not listed twice.
    const Case cases[] = {
        {defaultSearchSortOrder(), name, {{name, true}, {starCount, false}}},
        {{{name, true}, {starCount, false}}, name, {{name, false}, {starCount, false}}},
        {{{name, true}, {starCount, false}}, starCount, {{starCount, true}, {name, true}}},
        {{{official, true}, {name, true}, {starCount, false}},
         name,
         {{name, true}, {official, true}, {starCount, false}}},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(clickedSearchSortOrder(entry.before, entry.clicked), entry.after);
    }
    // The rows share a description and differ in the rest: 10 stars come before 2 in the default
    // order, while official ascending puts false before true and so reverses the pair.
    const DockerSearchRow small("b", "x", false, 2);
    const DockerSearchRow large("a", "x", true, 10);
    EXPECT_TRUE(searchRowOrdersBefore(large, small, defaultSearchSortOrder()));
    EXPECT_TRUE(searchRowOrdersBefore(small, large, {{official, true}}));
    // A row compared with itself ties on each key and must give false, since sorting needs a
    // strict ordering.
    EXPECT_FALSE(searchRowOrdersBefore(small, small, {{description, true}, {starCount, false}}));
}

// The sheet open over a window, on a state without peers.
class DockerSearchSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        sheet->open();
    }

    // The declaration order matters. The sheet is a raw pointer with window as its parent, and
    // members are destroyed in reverse, so window takes the sheet down while the state it was
    // built on is still alive.
    AppStateHarness harness;
    std::unique_ptr<AppState> state = harness.makeState();
    QWidget window;
    DockerSearchView* sheet = new DockerSearchView(*state, &window);
};

TEST_F(DockerSearchSheetTest, CloseEscapeAndPullAreInertDuringALongAction) {
    EXPECT_FALSE(sheet->searchButton()->isEnabled());
    QTest::keyClicks(sheet->searchField(), "   ");
    EXPECT_FALSE(sheet->searchButton()->isEnabled()) << "a blank term is never searched";
    QTest::keyClick(sheet->searchField(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isSearching());
    sheet->searchField()->setText(" nginx ");
    EXPECT_TRUE(sheet->searchButton()->isEnabled());
    // Section 3 is the star count: the sheet starts with the most stars first, before any search
    // has run.
    EXPECT_EQ(sheet->table()->horizontalHeader()->sortIndicatorSection(), 3);
    EXPECT_EQ(sheet->table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Only the flag is switched, no action runs. The same Escape key is tried under both values,
    // so the flag alone decides whether the sheet closes.
    state->setIsBatchActionRunning(true);
    EXPECT_FALSE(sheet->closeButton()->isEnabled());
    EXPECT_FALSE(sheet->pullButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    state->setIsBatchActionRunning(false);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

// At its least width the sheet's table is narrower than the columns' ideal widths: they narrow, none below its
// minimum, and the last one stays in view without a horizontal scroll.
TEST_F(DockerSearchSheetTest, EveryColumnFitsTheTableAtTheSheetsLeastWidth) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    ASSERT_EQ(sheet->width(), 840);
    const QHeaderView* header = sheet->table()->horizontalHeader();
    // The minimums add up to 600, below the sheet's 840, so the columns can shrink from their
    // ideal widths without reaching a horizontal scroll.
    const int minimums[] = {260, 80, 180, 80};
    for (int column = 0; column < 4; ++column) {
        EXPECT_GE(header->sectionSize(column), minimums[column]) << column;
    }
    EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), sheet->table()->viewport()->width());
    EXPECT_EQ(sheet->table()->horizontalScrollBar()->maximum(), 0);
    sheet->resize(1200, 520);
    // Lets the resize reach the layout and the header before the section is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0), 420) << "a wide sheet gives the ideal widths";
    // Deleting the sheet here also takes it off its parent's list of children, so window does not
    // delete it a second time.
    delete sheet;
}

// Adds to the real engine a loopback registry that holds one image and a stub that answers
// searches. Hits name images in that registry, so a selected hit can really be pulled, or really
// fail to be.
class DockerSearchSheetDockerTest : public RealDockerStateTest {
protected:
    void SetUp() override {
        RealDockerStateTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        defaults->setBool("containerEnabled", false);
        registry = std::make_unique<LoopbackRegistry>();
        pushed = registry->host() + "/pallinor/bb";
        ASSERT_EQ(docker({"tag", "busybox:local", pushed + ":latest"}).exitCode, 0);
        removeImageAtEnd(pushed + ":latest");
        const CLICommandResult push = docker({"push", pushed + ":latest"});
        ASSERT_EQ(push.exitCode, 0) << push.stderr;
        // The local tag goes once the push is done, so finding the image later proves that a pull
        // fetched it.
        ASSERT_EQ(docker({"rmi", pushed + ":latest"}).exitCode, 0);
        missing = registry->host() + "/pallinor/missing";
        // Only the first hit exists in the registry. The search's order (5, 50, 5 stars) differs
        // from the shown one (50, 5, 5), which lets tests tell the first hit of the search from
        // the first row.
        stub.setSearchHits("bb", {{pushed, "busybox, pushed here", 5, false},
                                  {missing, "never pushed", 50, true},
                                  {registry->host() + "/pallinor/third", "a third hit", 5, true}});
        stub.setSearchHits("old", {{registry->host() + "/pallinor/old", "the older term's hit", 1, false}});
        stub.setLateTerm("old");
        state = makeState();
        state->setSelectedMenu(SidebarItem::images);
        drain(*state);
        window.show();
        sheet = new DockerSearchView(*state, &window);
        sheet->open();
    }
    void TearDown() override {
        // Held searches are released first, because the drain below waits for screen tasks and one
        // of them may still be waiting for the stub's answer. The sheet is a QPointer, so the
        // delete is harmless when SetUp stopped before making it.
        stub.releaseLateSearches();
        delete sheet.data();
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        if (state) {
            drain(*state);
        }
        state.reset();
        RealDockerStateTest::TearDown();
    }

    void search(const std::string& term) {
        sheet->searchField()->setText(QString::fromStdString(term));
        QTest::keyClick(sheet->searchField(), Qt::Key_Return);
    }
    void searchToTheEnd(const std::string& term) {
        search(term);
        // Waits on the sheet's own flag and not on the task counter, so it can return while the
        // stub still holds an older search.
        ASSERT_TRUE(waitUntil([this] { return !sheet->isSearching(); }));
    }
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (int row = 0; row < sheet->sortedRows()->rowCount(); ++row) {
            names.push_back(sheet->sortedRows()->rowAt(row)->name);
        }
        return names;
    }
    void pull() {
        QTest::mouseClick(sheet->pullButton(), Qt::LeftButton);
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    }

    std::unique_ptr<LoopbackRegistry> registry;
    RegistryStub stub{"pallinor", "s3cret-word"};
    std::string pushed;
    std::string missing;
    std::unique_ptr<AppState> state;
    QWidget window;
    QPointer<DockerSearchView> sheet;
};

TEST_F(DockerSearchSheetDockerTest, HitsShowByStarsTheSearchsFirstHitSelectedAndIsOfficialSortsUnofficialFirst) {
    // The term starts with the stub's host, which sends the search there, and the blanks around it
    // must be dropped for the hits to arrive.
    searchToTheEnd("  " + stub.host() + "/bb ");
    const std::string third = registry->host() + "/pallinor/third";
    EXPECT_THAT(shownNames(), ElementsAre(missing, pushed, third));
    EXPECT_EQ(sheet->selectedRowID(), pushed) << "the search's own first hit, though shown second";
    EXPECT_EQ(sheet->table()->selectionModel()->selectedRows().front().row(), 1);
    EXPECT_EQ(sheet->sortedRows()->index(0, 3).data().toString(), QLocale().toString(50));
    EXPECT_FALSE(sheet->errorLabel()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->pullButton()->isEnabled());

    QTest::mouseClick(sheet->table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(sheet->table()->horizontalHeader()->sectionViewportPosition(1) + 10, 5));
    // One click makes official the leading key, ascending, with stars descending behind it. The
    // unofficial pushed comes first, then the two official hits by stars: missing with 50, third
    // with 5.
    EXPECT_THAT(shownNames(), ElementsAre(pushed, missing, third));
    EXPECT_EQ(sheet->selectedRowID(), pushed) << "the selection follows its hit";
    EXPECT_EQ(sheet->table()->selectionModel()->selectedRows().front().row(), 0);
}

// The official mark takes the colour of a change of the contrast made while the hits are shown.
TEST_F(DockerSearchSheetDockerTest, TheOfficialMarkFollowsAChangeOfTheContrast) {
    searchToTheEnd(stub.host() + "/bb");
    int official = -1;
    for (int row = 0; row < sheet->sortedRows()->rowCount(); ++row) {
        if (sheet->sortedRows()->rowAt(row)->isOfficial) {
            official = row;
        }
    }
    ASSERT_GE(official, 0);
    // Reads the icon from the model again at each call, so the second check sees the mark as drawn
    // after the contrast changed.
    const auto mark = [&] {
        const QModelIndex cell = sheet->sortedRows()->index(official, static_cast<int>(SearchColumn::official));
        return qvariant_cast<QIcon>(cell.data(Qt::DecorationRole)).pixmap(16);
    };
    const QColor plainGreen = statusColor(sheet->table(), AccessibleStatus::success);
    EXPECT_TRUE(test::drawnIn(mark(), plainGreen));

    const test::ScopedDisplayOptions contrast({.increaseContrast = true});
    const QColor contrastGreen = statusColor(sheet->table(), AccessibleStatus::success);
    // With equal greens the last check would pass without any change of the mark.
    ASSERT_NE(contrastGreen, plainGreen);
    EXPECT_TRUE(test::drawnIn(mark(), contrastGreen));
}

TEST_F(DockerSearchSheetDockerTest, AnOlderSearchThatEndsLastChangesNothing) {
    search(stub.host() + "/old");
    // The older search must have reached the stub before the newer one starts; otherwise the order
    // in which they end would be left to chance.
    ASSERT_TRUE(waitUntil([this] { return stub.searchesWaiting() == 1; }));
    searchToTheEnd(stub.host() + "/bb");
    ASSERT_EQ(shownNames().size(), 3u);
    // The older answer, with its single hit, now arrives last. Three rows and the same selection
    // show that it was dropped.
    stub.releaseLateSearches();
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    EXPECT_EQ(shownNames().size(), 3u);
    EXPECT_EQ(sheet->selectedRowID(), pushed);
    EXPECT_FALSE(sheet->isSearching());
}

TEST_F(DockerSearchSheetDockerTest, AFailedPullKeepsTheSheetOpenAndASuccessfulOneClosesIt) {
    searchToTheEnd(stub.host() + "/bb");
    // By stars, row 0 is missing, which the registry cannot deliver, and row 1 is pushed.
    sheet->table()->selectRow(0);
    ASSERT_EQ(sheet->selectedRowID(), missing);
    pull();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Docker Pull Failed");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(shownNames().size(), 3u);
    // Cleared so that the check after the second pull speaks of that pull alone.
    state->setActiveError(std::nullopt);

    sheet->table()->selectRow(1);
    ASSERT_EQ(sheet->selectedRowID(), pushed);
    pull();
    EXPECT_FALSE(state->activeError());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(docker({"image", "inspect", pushed + ":latest"}).exitCode, 0);
}

TEST_F(DockerSearchSheetDockerTest, AFailedSearchEmptiesTheTableAndShowsItsErrorInRed) {
    searchToTheEnd(stub.host() + "/bb");
    // The first search fills the table, so that its emptying can be seen; the second goes to a
    // port where no registry answers.
    searchToTheEnd("127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/bb");
    EXPECT_TRUE(shownNames().empty());
    EXPECT_FALSE(sheet->selectedRowID());
    ASSERT_TRUE(sheet->searchError());
    EXPECT_FALSE(sheet->searchError()->empty());
    // isVisibleTo asks whether the label would show along with the sheet, whatever the state of
    // the window around them.
    EXPECT_TRUE(sheet->errorLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->errorLabel()->text().toStdString(), *sheet->searchError());
    EXPECT_EQ(sheet->errorLabel()->palette().color(QPalette::WindowText), errorTextRed(sheet->errorLabel()));
    EXPECT_FALSE(sheet->pullButton()->isEnabled());
}

} // namespace
} // namespace pallinor::test
