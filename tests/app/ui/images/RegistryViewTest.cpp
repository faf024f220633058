// The Registries page over the fake `container` (Docker off), its lists set directly where a test needs rows of
// both runtimes: the first order, the three contents, the first-load rule, the buttons' rules and the login
// sheet's pre-filled server.
#include "app/ui/images/RegistryView.h"
#include "app/state/FakeContainerStateTest.h"
#include "app/ui/images/RegistryLoginView.h"
#include "app/ui/kit/BusyLoadingView.h"
#include "app/ui/kit/BusyOverlay.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/ScreenTasks.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;

// The tests drive one page against a shared `state`. SetUp selects the registry menu item, a test
// fills the Docker and container lists, showPage() builds and exposes the page, and the checks
// read its table, buttons and login sheet. The id that row() builds joins runtime, host and
// source, so one host can be listed under both runtimes with distinct ids. Loads run in background
// tasks, so a test that starts one calls settle() before it reads the outcome.
RegistryRow row(ObjectCreatorCommand runtime, const std::string& host, const std::string& source) {
    return {.id = std::string(rawValue(runtime)) + ":" + host + ":" + source,
            .host = host,
            .source = source,
            .authSummary = "Stored auth",
            .creatorCommand = runtime};
}

class RegistryViewTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        state->selectMenu(SidebarItem::registry, false);
    }
    void TearDown() override {
        // The page was built on `state`, so it goes first. Tasks still running are then waited for
        // before the base fixture is torn down.
        page_.reset();
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        FakeContainerStateTest::TearDown();
    }

    // What is set on `state` before this call is what the page starts with; a later change has to
    // reach a page already on screen. page_ owns the page, so the returned reference lasts until
    // TearDown or the next call.
    RegistryView& showPage() {
        page_ = std::make_unique<RegistryView>(*state);
        page_->resize(1000, 500);
        page_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        return *page_;
    }
    // The screen tasks are waited for first, so that anything a finished task leaves with the
    // state is picked up by the drain after it. A failed ASSERT_TRUE leaves only this helper: the
    // calling test still goes on.
    void settle() const {
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    }
    // The cells of one column, top to bottom.
    std::vector<std::string> column(int section) const {
        std::vector<std::string> cells;
        // Reading through the view's own model gives the cells in the order shown, after sorting.
        const QAbstractItemModel* model = page_->table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            cells.push_back(model->index(row, section).data().toString().toStdString());
        }
        return cells;
    }
    void selectRows(std::initializer_list<int> rows) const {
        QTableView* table = page_->table();
        // The Select flag below adds to what is already selected, so an earlier selection has to
        // be cleared first. The row numbers are positions in the table as sorted, not in the lists
        // given to the state.
        table->clearSelection();
        for (const int row : rows) {
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    std::unique_ptr<RegistryView> page_;
};

TEST_F(RegistryViewTest, RowsStartOrderedByRuntimeHostAndSourceAndAHeaderClickReorders) {
    // The hosts go in unsorted. Comparing them character by character would put registry10 before
    // registry9, as '1' sorts below '9'; the expected order has 9 before 10, so the digits must
    // count as a number.
    state->setDockerRegistries({row(ObjectCreatorCommand::docker, "b.example", "docker info"),
                                row(ObjectCreatorCommand::docker, "registry9.example", "docker config auths"),
                                row(ObjectCreatorCommand::docker, "A.example", "docker info")});
    state->setContainerRegistries({row(ObjectCreatorCommand::container, "registry10.example", "container registry"),
                                   row(ObjectCreatorCommand::container, "registry9.example", "container registry")});
    RegistryView& page = showPage();
    EXPECT_THAT(column(0), ElementsAre("Container", "Container", "Docker", "Docker", "Docker"));
    EXPECT_THAT(column(2),
                ElementsAre("registry9.example", "registry10.example", "A.example", "b.example", "registry9.example"));
    EXPECT_EQ(page.table()->horizontalHeader()->sortIndicatorSection(), 0);
    saveScreenshot(page, "registries-page");

    // The two registry9 rows tie on the host and must come out with Container before Docker, which
    // only column 0 can show.
    page.table()->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_THAT(column(2),
                ElementsAre("A.example", "b.example", "registry9.example", "registry9.example", "registry10.example"));
    EXPECT_THAT(column(0), ElementsAre("Docker", "Docker", "Container", "Docker", "Container"))
        << "the same host sorts under each runtime";
    EXPECT_TRUE(callsStartingWith({"registry", "ls"}).empty()) << "rows listed: no first load";
}

// The two flags are applied to the state before the page is built; `content` is the word the test
// must then derive from the widget on show.
struct ContentCase {
    const char* name;
    bool loading;
    bool rows;
    const char* content; // "loading", "table" or "empty"
};

class RegistryViewContentTest : public RegistryViewTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(RegistryViewContentTest, TheContentFollowsLoadingAndRows) {
    const ContentCase& given = GetParam();
    if (given.rows) {
        state->setContainerRegistries({row(ObjectCreatorCommand::container, "ghcr.io", "container registry")});
    }
    state->setIsLoading(given.loading);
    RegistryView& page = showPage();
    // The widget is turned into a word so that a failure prints something readable. "other"
    // matches no case and therefore fails.
    const std::string content = page.currentContent() == page.loadingView()  ? "loading"
                                : page.currentContent() == page.table()      ? "table"
                                : page.currentContent() == page.emptyState() ? "empty"
                                                                             : "other";
    EXPECT_EQ(content, given.content);
    // The corner indicator marks a load while rows stay in view. Without rows the loading view
    // fills that role, so of the three cases only loading_with_rows expects it.
    EXPECT_EQ(page.cornerIndicator()->isVisible(), given.loading && given.rows);
    EXPECT_EQ(page.refreshButton()->isEnabled(), !given.loading);
    if (content == "loading") {
        EXPECT_EQ(page.loadingView()->label()->text(), "Loading registries...");
    }
    // The flag was set by hand, so it is cleared by hand, and whatever that sets off may finish
    // before TearDown.
    state->setIsLoading(false);
    settle();
}

// The combination with both flags false is left to the next test, because a page shown with both
// lists empty starts a load of its own.
INSTANTIATE_TEST_SUITE_P(Table, RegistryViewContentTest,
                         ::testing::Values(ContentCase{"loading_without_rows", true, false, "loading"},
                                           ContentCase{"loading_with_rows", true, true, "table"},
                                           ContentCase{"rows", false, true, "table"}),
                         CaseName());

TEST_F(RegistryViewTest, ComingIntoViewWithBothListsEmptyLoadsOnceThenShowsTheRowsOrTheEmptyState) {
    RegistryView& page = showPage();
    settle();
    // The count of listings tells the loads apart: one for the first show, a second for the
    // Refresh click, and a third for showing the page again while it has no rows.
    EXPECT_EQ(callsStartingWith({"registry", "ls"}).size(), 1u);
    EXPECT_EQ(page.currentContent(), page.table());
    EXPECT_THAT(column(2), ElementsAre("ghcr.io"));

    // The change is made behind the fake, so the page needs a new listing to learn of it.
    changeState([](Json& model) { model["registries"] = Json::array(); });
    page.refreshButton()->click();
    settle();
    EXPECT_EQ(page.currentContent(), page.emptyState());
    EXPECT_EQ(page.emptyState()->titleLabel()->text(), "No Registries");
    EXPECT_EQ(page.emptyState()->messageLabel()->text(), "No container or Docker registries are available yet.");
    // A flag that allowed one load for each page would leave the count at 2 here; it is the empty
    // lists that decide.
    page.hide();
    page.show();
    settle();
    EXPECT_EQ(callsStartingWith({"registry", "ls"}).size(), 3u) << "shown again with both lists empty";
}

TEST_F(RegistryViewTest, EachLoginButtonFollowsItsRuntimesRestrictionAndRefreshTheBatch) {
    state->setContainerRegistries({row(ObjectCreatorCommand::container, "ghcr.io", "container registry")});
    RegistryView& page = showPage();
    // The flags change while the page is on screen, so the buttons must follow them live. The
    // runtimes are set opposite ways and then swapped, so a button tied to the wrong runtime
    // fails.
    state->setDockerNavigationRestricted(true);
    state->setContainerNavigationRestricted(false);
    EXPECT_FALSE(page.dockerLoginButton()->isEnabled());
    EXPECT_TRUE(page.containerLoginButton()->isEnabled());
    state->setDockerNavigationRestricted(false);
    state->setContainerNavigationRestricted(true);
    EXPECT_TRUE(page.dockerLoginButton()->isEnabled());
    EXPECT_FALSE(page.containerLoginButton()->isEnabled());
    state->setContainerNavigationRestricted(false);
    // Both restrictions are lifted by now, so a login button disabled here could only be due to
    // the batch, which must block Refresh alone.
    state->setIsBatchActionRunning(true);
    EXPECT_FALSE(page.refreshButton()->isEnabled());
    EXPECT_TRUE(page.dockerLoginButton()->isEnabled());
    EXPECT_TRUE(page.containerLoginButton()->isEnabled());
    state->setIsBatchActionRunning(false);
    EXPECT_TRUE(page.refreshButton()->isEnabled());
}

TEST_F(RegistryViewTest, TheServerIsPrefilledOnlyFromOneSelectedRowOfTheSameRuntime) {
    state->setContainerRegistries({row(ObjectCreatorCommand::container, "ghcr.io", "container registry")});
    state->setDockerRegistries({row(ObjectCreatorCommand::docker, "docker.io", "docker info")});
    // click() does nothing on a disabled button, and the Docker login button follows this
    // restriction, so it is lifted before any sheet is asked for.
    state->setDockerNavigationRestricted(false);
    RegistryView& page = showPage();
    // Opens the sheet, reads its server and cancels, so that each check starts with no sheet open
    // and the same rows selected. If no sheet appears, the expectation fails and an empty string
    // is returned instead of a null pointer being followed.
    const auto serverOfSheet = [&page](QPushButton* button) {
        button->click();
        RegistryLoginView* sheet = page.loginSheet();
        EXPECT_NE(sheet, nullptr);
        const std::string server = sheet ? sheet->serverField()->text().toStdString() : "";
        if (sheet) {
            sheet->cancelButton()->click();
        }
        EXPECT_EQ(page.loginSheet(), nullptr) << "Cancel closes the sheet";
        return server;
    };

    // Container sorts before Docker, so row 0 is ghcr.io and row 1 is docker.io.
    selectRows({0});
    EXPECT_EQ(serverOfSheet(page.containerLoginButton()), "ghcr.io");
    EXPECT_EQ(serverOfSheet(page.dockerLoginButton()), "");
    selectRows({1});
    EXPECT_EQ(serverOfSheet(page.dockerLoginButton()), "docker.io");
    // Each runtime has exactly one row in this selection, yet neither server is filled in: the
    // whole selection must be a single row.
    selectRows({0, 1});
    EXPECT_EQ(serverOfSheet(page.containerLoginButton()), "");
    EXPECT_EQ(serverOfSheet(page.dockerLoginButton()), "");

    // The selection is held by id, not by position. Once the container list is empty, the
    // remaining row is docker.io, and it must not stand in for the lost one. When ghcr.io returns,
    // row() gives it the same id, so it counts as selected again.
    selectRows({0});
    state->setContainerRegistries({});
    EXPECT_EQ(page.selectedRegistryIDs().size(), 1u) << "a reload keeps the selection";
    EXPECT_EQ(serverOfSheet(page.containerLoginButton()), "") << "the kept id matches no row";
    state->setContainerRegistries({row(ObjectCreatorCommand::container, "ghcr.io", "container registry")});
    EXPECT_EQ(serverOfSheet(page.containerLoginButton()), "ghcr.io");
}

} // namespace
} // namespace pallinor::test
