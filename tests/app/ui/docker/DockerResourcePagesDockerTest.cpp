// The Docker networks and volumes pages against the real engine, both kinds through one table of what differs: the
// search over the engine's own list, the selection a search hides, the buttons while loading, a delete the engine
// refuses, and the page timer on the manual scheduler.
#include "DockerScreensTest.h"

#include "app/base/UnicodeText.h"
#include "app/ui/docker/DockerNetworkView.h"
#include "app/ui/docker/DockerVolumeListView.h"
#include "app/ui/kit/StackTable.h"
#include "support/CaseName.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace pallinor::test {
namespace {

// What differs between the two pages, so that each test is written once. The timer member points
// to the state's getter for that page's refresh timer, which is empty while no timer is set.
struct DockerPageKind {
    std::string name;
    SidebarItem item;
    std::function<std::unique_ptr<ContainerResourcePage>(AppState&)> make;
    std::string rowPrefix;
    std::string noun; // the docker command's object
    std::string emptyText;
    std::string noMatchText;
    std::string deletionFailed;
    const std::optional<ScheduledTimer>& (AppStateFields::*timer)() const;
};

// The noMatchText entries end in an open quote; the search test appends the typed text and the
// closing quote.
const std::vector<DockerPageKind> dockerPageKinds{
    {"networks", SidebarItem::dockerNetwork, [](AppState& state) { return std::make_unique<DockerNetworkView>(state); },
     "dockerNetwork.row.", "network", "No Docker networks", "No networks matching '", "Network Deletion Failed",
     &AppStateFields::dockerNetworkRefreshTimer},
    {"volumes", SidebarItem::dockerVolume,
     [](AppState& state) { return std::make_unique<DockerVolumeListView>(state); }, "dockerVolume.row.", "volume",
     "No Docker volumes", "No volumes matching '", "Volume Deletion Failed", &AppStateFields::dockerVolumeRefreshTimer},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DockerPageKind. Failures then print "networks" or "volumes" instead of raw bytes.
void PrintTo(const DockerPageKind& kind, std::ostream* out) {
    *out << kind.name;
}

class DockerResourcePagesDockerTest : public DockerScreensTest, public ::testing::WithParamInterface<DockerPageKind> {
protected:
    // The menu item is selected before the page is made and shown. The reference points at what
    // page_ owns, so it ends with page_.reset().
    ContainerResourcePage& showKind() {
        state_->selectMenu(GetParam().item, false);
        showInWindow(GetParam().make(*state_));
        return *page_;
    }

    // Made with the docker command line, so the page meets it through its own fetch.
    std::string make(const std::string& role) {
        const bool network = GetParam().noun == "network";
        const std::string name = network ? networkName(role) : volumeName(role);
        const CLICommandResult made = docker({GetParam().noun, "create", name});
        EXPECT_EQ(made.exitCode, 0) << made.stderr;
        return name;
    }

    // Reads the state's list and not the engine, so the page must have fetched the network first.
    // A missing one fails the test but lets it run on with an empty text.
    std::string subnetOf(const std::string& network) const {
        for (const NetworkRow& row : state_->dockerNetworks()) {
            if (row.name == network) {
                return row.ipv4Subnet;
            }
        }
        ADD_FAILURE() << network << " is not listed";
        return {};
    }

    std::string rowID(const std::string& name) const { return GetParam().rowPrefix + name; }

    // A row counts only while the table is the current content; one left in the table behind a
    // message is not shown.
    bool shows(const std::string& name) const {
        return page_->currentContent() == page_->table() &&
               findWidgetById<QWidget>(QString::fromStdString(rowID(name)), page_.get()) != nullptr;
    }

    std::size_t shownRows() const { return page_->currentContent() == page_->table() ? page_->table()->rowCount() : 0; }

    // Key clicks add to what the field holds, so it is cleared first. An empty text therefore just
    // ends the search.
    void search(const QString& text) const {
        page_->searchField()->clear();
        QTest::keyClicks(page_->searchField(), text);
    }
};

TEST_P(DockerResourcePagesDockerTest, TheSearchKeepsNamesHoldingTheTrimmedTextInAnyCase) {
    const std::string logbook = make("Logbook");
    const std::string bridgework = make("bridgework");
    ContainerResourcePage& page = showKind();
    ASSERT_TRUE(shows(logbook));
    // Counted and not fixed, since the engine can hold networks or volumes of its own besides
    // these two.
    const std::size_t listed = shownRows();
    saveScreenshot(page, "docker-" + GetParam().name + "-page");

    search("  LOG  ");
    EXPECT_TRUE(shows(logbook));
    EXPECT_FALSE(shows(bridgework));
    search("   ");
    EXPECT_EQ(shownRows(), listed) << "spaces only keep every row";
    search("BRI");
    EXPECT_TRUE(shows(bridgework));
    EXPECT_FALSE(shows(logbook));

    // Another field's text (a subnet, a driver) finds nothing: the search reads names only. The message repeats
    // the text as typed.
    const std::string otherField = "  " + (GetParam().noun == "network" ? subnetOf(logbook) : "local") + "  ";
    search(QString::fromStdString(otherField));
    EXPECT_EQ(page.currentContent(), page.messageLabel()->parentWidget());
    EXPECT_EQ(page.messageLabel()->text().toStdString(), GetParam().noMatchText + otherField + "'");
}

TEST_P(DockerResourcePagesDockerTest, AHiddenSelectionDisablesDeleteAndLoadingDisablesDeleteAndRefresh) {
    const std::string kept = make("kept");
    ContainerResourcePage& page = showKind();
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    pressRow(rowID(kept));
    EXPECT_TRUE(page.deleteButton()->isEnabled());
    // The search hides the selected row but doesn't drop the selection: Delete goes off, and comes
    // back once the search is cleared without another press on the row.
    search("no-such-name");
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    search("");
    EXPECT_TRUE(page.deleteButton()->isEnabled());

    state_->setIsLoading(true);
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    EXPECT_FALSE(page.refreshButton()->isEnabled());
    EXPECT_TRUE(page.createButton()->isEnabled());
    state_->setIsLoading(false);
    EXPECT_TRUE(page.refreshButton()->isEnabled());

    // An empty list says so whatever the search.
    search("kept");
    // "kept" is still in the search field, so this tells the two messages apart: with no items at
    // all the page shows the empty text, not the one for no match.
    GetParam().noun == "network" ? state_->setDockerNetworks({}) : state_->setDockerVolumes({});
    EXPECT_EQ(page.messageLabel()->text().toStdString(), GetParam().emptyText);
    EXPECT_FALSE(page.deleteButton()->isEnabled());
}

TEST_P(DockerResourcePagesDockerTest, RefreshFetchesAndARefusedDeleteClearsTheSelection) {
    ContainerResourcePage& page = showKind();
    // Made after the page's first fetch, so the page can't know it until Refresh.
    const std::string gone = make("gone");
    EXPECT_FALSE(shows(gone));
    page.refreshButton()->click();
    settle();
    ASSERT_TRUE(shows(gone)) << "Refresh fetches the list itself";

    // Removed behind the page's back: the engine refuses the page's delete.
    pressRow(rowID(gone));
    // The page's list is older than this removal, so the row is still there and selected when the
    // delete is sent.
    ASSERT_EQ(docker({GetParam().noun, "rm", gone}).exitCode, 0);
    deleteThroughPage(rowID(gone));
    ASSERT_TRUE(state_->activeError());
    EXPECT_EQ(state_->activeError()->title, GetParam().deletionFailed);
    // The selection goes even though the delete failed.
    EXPECT_EQ(page.selectedID(), std::nullopt);
}

TEST_P(DockerResourcePagesDockerTest, EachShowKeepsOneTimerAndTheHideStopsIt) {
    ContainerResourcePage& page = showKind();
    EXPECT_TRUE((state_.get()->*GetParam().timer)());
    // Counted while the page is shown with its timer running. After the hide and second show the
    // count must be the same; a timer left over from the first show would make it one higher.
    const std::size_t timers = scheduler->pendingTimerCount();
    page.hide();
    EXPECT_FALSE((state_.get()->*GetParam().timer)());
    page.show();
    settle();
    EXPECT_TRUE((state_.get()->*GetParam().timer)());
    EXPECT_EQ(scheduler->pendingTimerCount(), timers) << "two shows leave one timer";
    // Deletes the page without hiding it first. The page reference is dead from here on, so the
    // last check reads only the state.
    page_.reset();
    EXPECT_FALSE((state_.get()->*GetParam().timer)()) << "a page deleted while shown stops its timer";
}

// Runs each test above once for networks and once for volumes; another entry in dockerPageKinds
// would add a full set.
INSTANTIATE_TEST_SUITE_P(Kinds, DockerResourcePagesDockerTest, ::testing::ValuesIn(dockerPageKinds), CaseName());

} // namespace
} // namespace pallinor::test
