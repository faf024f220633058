// The Browse Files sheet and its two panes on real host folders and the fake `container`: the path rules of
// both copies, the breadcrumbs, the host tree's order and refresh, the container pane's listing, selection and
// overlapping listings, the copies' `cp` words, busy and error display, and the sheet's smallest size.
#include "app/ui/panels/CopyFileView.h"

#include "app/container/ContainerCLI.h"
#include "app/state/WorkerPool.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/WindowResizeGrip.h"
#include "app/ui/panels/LocalFileNode.h"
#include "app/ui/panels/LocalFileView.h"
#include "app/ui/panels/SharedContainerFileView.h"

#include "support/FakeContainer.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"
#include "support/ui/ShownWhole.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using EntryKind = ContainerFileEntry::EntryKind;

// Pumps the outstanding screen work to its end. Listings and copies finish in the background, so a
// check made before this call sees the started state and one made after it sees the result. Tests
// assert it where the next lines read that result.
bool drainScreenTasks() {
    return BackgroundTasks::drain(screenTaskCounter());
}

// Reading children() is what triggers the first listing, so any check that a node is still
// unlisted has to come before this call. The names keep the node's own order, which the callers
// compare exactly.
std::vector<std::string> childNames(LocalFileNode& node) {
    std::vector<std::string> names;
    for (const auto& child : node.children()) {
        names.push_back(child->url().filename().string());
    }
    return names;
}

TEST(CopyFileViewPathsTest, TheHostDestinationIsTheSelectedFolderOrTheFolderOfTheSelection) {
    TemporaryDirectory folder;
    fs::create_directories(folder.path() / "Downloads");
    writeFile(folder.path() / "notes.txt", "n");
    // HOME must be set, because building a std::string from the null pointer getenv returns
    // otherwise is undefined.
    const std::string home = std::getenv("HOME");
    struct Case {
        const char* name;
        std::optional<fs::path> selected;
        fs::path expected;
    };
    // The last case has neither the file nor its folder on disk: "gone/old.txt" still yields
    // "gone". A path that is not an existing folder is cut to its parent by name alone, without a
    // search for the nearest folder that exists.
    const std::vector<Case> cases{
        {"nothing selected: the real home", std::nullopt, home},
        {"a folder: the folder itself", folder.path() / "Downloads", folder.path() / "Downloads"},
        {"a file: its folder", folder.path() / "notes.txt", folder.path()},
        {"a deleted path: its parent", folder.path() / "gone" / "old.txt", folder.path() / "gone"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CopyFileView::localDestinationDirectory(c.selected), c.expected) << c.name;
    }
}

// The target is the shown directory, one slash and the last name of the host path. "/home/u/a.txt"
// into "/" gives "/a.txt" and not "//a.txt", and "/tmp" and "/tmp/" both give "/tmp/a.txt".
TEST(CopyFileViewPathsTest, TheContainerTargetIsTheShownDirectoryWithOneSlash) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/", "/a.txt"}, {"/tmp", "/tmp/a.txt"}, {"/tmp/", "/tmp/a.txt"}};
    for (const auto& [directory, target] : cases) {
        EXPECT_EQ(CopyFileView::containerTargetPath(directory, "/home/u/a.txt"), target) << directory;
    }
}

TEST(ContainerPathBarTest, BreadcrumbsAndParents) {
    using Segment = SharedContainerFileView::PathSegment;
    // Each segment pairs the text of a crumb with the whole path up to it, so "local" carries
    // "/usr/local" and a click needs no joining. The root is a segment of its own, named "/".
    EXPECT_THAT(SharedContainerFileView::pathSegments("/usr/local/bin"),
                ElementsAre(Segment{"/", "/"}, Segment{"usr", "/usr"}, Segment{"local", "/usr/local"},
                            Segment{"bin", "/usr/local/bin"}));
    EXPECT_THAT(SharedContainerFileView::pathSegments("/"), ElementsAre(Segment{"/", "/"}));
    // Doubled and trailing slashes make no empty crumbs, and the paths are rebuilt with single
    // slashes: "//tmp//x/" gives the root, "/tmp" and "/tmp/x".
    EXPECT_THAT(SharedContainerFileView::pathSegments("//tmp//x/"),
                ElementsAre(Segment{"/", "/"}, Segment{"tmp", "/tmp"}, Segment{"x", "/tmp/x"}));
    // A trailing slash is not a level of its own, so "/usr/local/" goes up to "/usr" and not to
    // "/usr/local". A name without a slash and the empty string both fall back to "/", which
    // leaves going up with a valid directory in each case.
    const std::vector<std::pair<std::string, std::string>> parents{
        {"/usr", "/"}, {"/usr/local/bin", "/usr/local"}, {"/usr/local/", "/usr"}, {"usr", "/"}, {"", "/"}};
    for (const auto& [directory, parent] : parents) {
        EXPECT_EQ(SharedContainerFileView::parentDirectory(directory), parent) << directory;
    }
}

TEST(LocalFileNodeTest, FoldersFirstThenNamesIgnoringCaseWithHiddenItemsLeftOut) {
    TemporaryDirectory folder;
    for (const char* name : {"a.txt", "c.txt", ".hidden"}) {
        writeFile(folder.path() / name, "x");
    }
    for (const char* name : {"B", "A-Folder", ".cache"}) {
        fs::create_directories(folder.path() / name);
    }
    // The link points at a folder but is sorted by its own kind, among the files. Here it comes
    // after "c.txt" and not beside "B".
    fs::create_symlink(folder.path() / "B", folder.path() / "link-to-B");
    LocalFileNode root(folder.path(), true, nullptr);
    // This has to stand before childNames, which lists the folder as it reads it.
    EXPECT_FALSE(root.childrenLoaded()) << "nothing is listed before it is asked for";
    // Seven items exist on disk and five are expected: ".hidden" and ".cache" are left out,
    // whether file or folder.
    EXPECT_THAT(childNames(root), ElementsAre("A-Folder", "B", "a.txt", "c.txt", "link-to-B"));
    EXPECT_TRUE(root.children()[0]->isDirectory());
    EXPECT_FALSE(root.children()[4]->isDirectory()) << "a link is not a folder of its own";
    // A node's row is its index among its parent's children. An item model needs the row and the
    // parent pointer to find its way from a child back to the parent, so both must agree with the
    // children list.
    EXPECT_EQ(root.children()[3]->row(), 3);
    EXPECT_EQ(root.children()[3]->parent(), &root);
}

TEST(LocalFileNodeTest, AFolderThatCannotBeListedStaysEmptyUntilItIsInvalidated) {
    TemporaryDirectory folder;
    // The path does not exist yet, so the first listing fails and the node holds an empty result.
    LocalFileNode missing(folder.path() / "later", true, nullptr);
    EXPECT_TRUE(missing.children().empty());
    fs::create_directories(folder.path() / "later" / "inner");
    // The folder is on disk by now, yet the node answers from the result it kept. Only the
    // invalidate call below makes it look again.
    EXPECT_TRUE(missing.children().empty()) << "a failed listing is not tried again";
    missing.invalidate();
    EXPECT_THAT(childNames(missing), ElementsAre("inner"));
    LocalFileNode file(folder.path() / "later" / "inner", false, nullptr);
    EXPECT_TRUE(file.children().empty());
}

// Follows one view through selection, deselection and refresh, and compares both the selection it
// holds and the list of changes it reported. The folder stays small so that rows can be addressed
// by number: "docs" is row 0 and "a.txt" row 1.
TEST(LocalFileViewTest, SelectionReachesTheOwnerAndANewTokenListsTheTreeAfresh) {
    TemporaryDirectory folder;
    fs::create_directories(folder.path() / "docs" / "inner");
    writeFile(folder.path() / "a.txt", "x");
    LocalFileView view(folder.path());
    view.resize(400, 300);
    view.show();
    QTreeView* tree = view.treeView();
    QAbstractItemModel* model = tree->model();
    // The opened folder is not a row itself; its two items are the top level.
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex docs = model->index(0, 0);
    EXPECT_EQ(docs.data().toString(), "docs");
    EXPECT_TRUE(model->hasChildren(docs));
    EXPECT_FALSE(model->hasChildren(model->index(1, 0)));

    std::vector<std::optional<fs::path>> reported;
    // Connected before the first selection, so the list compared at the end holds every report
    // from here on, in order.
    QObject::connect(&view, &LocalFileView::selectedURLChanged, &view,
                     [&reported](const std::optional<fs::path>& url) { reported.push_back(url); });
    tree->expand(docs);
    tree->setCurrentIndex(docs);
    EXPECT_EQ(view.selectedURL(), folder.path() / "docs");
    // Clearing the selection leaves the tree's current index where it was, so this shows that
    // selectedURL follows the selection and not the current item.
    tree->clearSelection();
    EXPECT_EQ(view.selectedURL(), std::nullopt);
    tree->setCurrentIndex(model->index(0, 0, docs));
    EXPECT_EQ(view.selectedURL(), folder.path() / "docs" / "inner");

    // The new file is on disk before either token is set, so the row count tells whether the
    // folder was read again: still 2 after token 0, then 3 after token 1.
    writeFile(folder.path() / "b.txt", "x");
    view.setRefreshToken(0);
    EXPECT_EQ(model->rowCount(), 2) << "the same token does nothing";
    EXPECT_TRUE(tree->isExpanded(docs));
    view.setRefreshToken(1);
    EXPECT_EQ(model->rowCount(), 3);
    // The index is asked for anew, since "docs" was taken before the refresh and a plain
    // QModelIndex must not be kept across a rebuilt model.
    EXPECT_FALSE(tree->isExpanded(model->index(0, 0))) << "a refresh forgets the expansion";
    EXPECT_EQ(view.selectedURL(), std::nullopt) << "and the selection";
    // Two selections and two losses make four reports. The refresh reports its loss of the
    // selection like a deselection by hand, and the repeated token 0 adds nothing.
    EXPECT_EQ(reported, (std::vector<std::optional<fs::path>>{folder.path() / "docs", std::nullopt,
                                                              folder.path() / "docs" / "inner", std::nullopt}));
}

// The panes and the sheet over the fake `container`'s running container "web", whose root is a real folder.
class FileBrowserFakeTest : public FakeContainerTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, before its state directory and fake program are used.
        FakeContainerTest::SetUp();
        // The runtime path is a static setting shared by the whole process, which is why TearDown
        // has to put "container" back for the tests that follow.
        ContainerCLI::setContainerRuntimePath(fakeContainerPath());
        rootfs_ = stateDirectory() / "rootfs" / "web";
        // The folders and files written here are what the panes show as "/", "/etc" and "/tmp".
        // The empty ".profile" serves two checks: that dot names are listed and how a size of zero
        // reads.
        fs::create_directories(rootfs_ / "etc" / "conf.d");
        fs::create_directories(rootfs_ / "tmp");
        writeFile(rootfs_ / "etc" / "hosts", "127.0.0.1 localhost\n");
        writeFile(rootfs_ / "etc" / ".profile", "");
    }
    // The order matters. Screen tasks are drained and the pool is waited for while the fake
    // runtime is still set; with the path put back first, a late task could start the real
    // `container`. The base fixture goes last, as it was set up first.
    void TearDown() override {
        EXPECT_TRUE(drainScreenTasks());
        pool_.waitForDone();
        ContainerCLI::setContainerRuntimePath("container");
        FakeContainerTest::TearDown();
    }

    // Picks the recorded command lines whose first word is the verb and keeps their order, so
    // callsOf("cp")[1] is the second copy. Each call reads the record afresh; a count taken
    // earlier can be compared with a later one to show that nothing ran in between.
    std::vector<std::vector<std::string>> callsOf(const std::string& verb) const {
        std::vector<std::vector<std::string>> calls;
        for (const std::vector<std::string>& call : recordedCalls()) {
            if (!call.empty() && call[0] == verb) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // A fault rule: the command whose words start with `prefix` waits, then ends with `exit` (absent: runs).
    static Json rule(const std::vector<std::string>& prefix, int delayMs, std::optional<int> exit = std::nullopt,
                     const std::string& stderrText = {}) {
        Json fault{{"argvPrefix", prefix}, {"delayMs", delayMs}, {"stderr", stderrText}};
        if (exit) {
            fault["exit"] = *exit;
        }
        return fault;
    }

    // Reads the entries the pane holds at this moment and starts no listing, so a test drains
    // first when it wants the new ones.
    static std::vector<std::string> names(const SharedContainerFileView& pane) {
        std::vector<std::string> shown;
        for (const ContainerFileEntry& entry : pane.entries()) {
            shown.push_back(entry.name);
        }
        return shown;
    }

    // Selects the pane's row of `name` as a user does.
    static void selectRow(SharedContainerFileView& pane, const std::string& name) {
        // The index in entries() is used as the table row, which holds as long as the table shows
        // the entries in that same order.
        for (std::size_t row = 0; row < pane.entries().size(); ++row) {
            if (pane.entries()[row].name == name) {
                pane.tableView()->selectRow(static_cast<int>(row));
                return;
            }
        }
        // ADD_FAILURE marks the test as failed but does not stop it, so callers go on with no new
        // selection made.
        ADD_FAILURE() << "no row " << name;
    }

    // Kept in the base fixture so that it outlives its users: panes are locals of the test bodies,
    // and the sheet of the derived fixture is destroyed before this member.
    WorkerPool pool_{2};
    fs::path rootfs_;
};

TEST_F(FileBrowserFakeTest, ThePaneListsEntersAndLeavesDirectories) {
    SharedContainerFileView pane(pool_, "web", false);
    pane.resize(600, 400);
    auto* up = findWidgetById<QPushButton>("containerFiles.up", &pane);
    EXPECT_FALSE(up->isEnabled());
    // Building the pane runs no command; the first listing comes with show(). The count of exactly
    // one below also rules out a second listing on showing.
    EXPECT_TRUE(callsOf("exec").empty()) << "nothing is listed before the pane is shown";
    pane.show();
    ASSERT_TRUE(drainScreenTasks());
    EXPECT_THAT(names(pane), ElementsAre("etc", "tmp"));
    ASSERT_EQ(callsOf("exec").size(), 1u);
    // The directory is the last word of the command, passed to the shell script as an argument and
    // not pasted into its text.
    EXPECT_EQ(callsOf("exec")[0].back(), "/");

    QTableView* table = pane.tableView();
    // The signal is emitted directly, so the pane's handler runs before the next line.
    // currentDirectory has therefore changed already, while the rows arrive only after the drain.
    table->doubleClicked(table->model()->index(0, 0));
    EXPECT_EQ(pane.currentDirectory(), "/etc");
    ASSERT_TRUE(drainScreenTasks());
    // Folders come first here too, so "conf.d" stands before ".profile". Unlike the host tree,
    // this pane keeps dot names.
    EXPECT_THAT(names(pane), ElementsAre("conf.d", ".profile", "hosts")) << "dot names are listed";
    // Columns 1 and 2 are the kind and the size. A folder shows a dash for its size, so it can't
    // be mistaken for the empty file, which shows "Zero KB".
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), "—");
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), "f");
    EXPECT_EQ(table->model()->index(1, 2).data().toString(), "Zero KB");
    EXPECT_TRUE(up->isEnabled());
    auto* root = findWidgetById<QToolButton>("containerFiles.breadcrumb.0", &pane);
    auto* etc = findWidgetById<QToolButton>("containerFiles.breadcrumb.1", &pane);
    EXPECT_EQ(etc->text(), "etc");
    // The last crumb is the directory on show and takes the plain text colour; the ones before it
    // take the highlight colour, which marks them as places to go.
    EXPECT_EQ(etc->palette().color(QPalette::ButtonText), pane.palette().color(QPalette::WindowText));
    EXPECT_EQ(root->palette().color(QPalette::ButtonText), pane.palette().color(QPalette::Highlight));
    saveScreenshot(pane, "container-files-etc");

    // Counted before the double click, so an unchanged number afterwards proves that opening a
    // file started no listing at all.
    const std::size_t listings = callsOf("exec").size();
    table->doubleClicked(table->model()->index(2, 0));
    EXPECT_EQ(pane.currentDirectory(), "/etc") << "a file is not entered";
    EXPECT_TRUE(drainScreenTasks());
    EXPECT_EQ(callsOf("exec").size(), listings);

    selectRow(pane, "hosts");
    // Asserted and not just expected, because the next line reads through the optional.
    ASSERT_TRUE(pane.selectedEntry());
    EXPECT_EQ(pane.selectedEntry()->fullPath, "/etc/hosts");
    root->click();
    EXPECT_EQ(pane.currentDirectory(), "/");
    // Checked before the drain: the selection goes as soon as the listing starts, not when its
    // rows arrive. Otherwise a copy could still be started for an item of the directory just left.
    EXPECT_EQ(pane.selectedEntry(), std::nullopt) << "a listing clears the selection";
    ASSERT_TRUE(drainScreenTasks());
    EXPECT_FALSE(up->isEnabled());
}

TEST_F(FileBrowserFakeTest, AFailedListingShowsTheErrorUntilOneSucceeds) {
    SharedContainerFileView pane(pool_, "web", false);
    // Set before show(), so the pane's first listing is already the failing one.
    pane.setCurrentDirectory("/missing");
    pane.show();
    ASSERT_TRUE(drainScreenTasks());
    auto* error = findWidgetById<InlineErrorLabel>("containerFiles.error", &pane);
    ASSERT_TRUE(pane.errorMessage());
    // Only the path is looked for, which leaves the rest of the wording to the command that
    // failed.
    EXPECT_THAT(*pane.errorMessage(), ::testing::HasSubstr("/missing"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(pane.entries().empty());
    EXPECT_FALSE(pane.isLoading());
    // The parent of "/missing" is "/", so going up works from a directory that could not be listed
    // and is the way out of the error.
    pane.navigateUp();
    ASSERT_TRUE(drainScreenTasks());
    EXPECT_EQ(pane.errorMessage(), std::nullopt);
    EXPECT_FALSE(error->isVisible());
    EXPECT_THAT(names(pane), ElementsAre("etc", "tmp"));
}

TEST_F(FileBrowserFakeTest, AnOlderListingThatEndsLastIsDropped) {
    // "stale" is the one name the slow listing could bring, so it would stand out among the names
    // of "/etc".
    fs::create_directories(rootfs_ / "slow" / "stale");
    // The prefix spells out the whole command down to "/slow", so the delay of 1500 ms hits that
    // listing alone and the one of "/etc" overtakes it.
    setFaults(Json::array(
        {rule({"exec", "web", "sh", "-c", std::string(ContainerFileEntry::listingScript), "sh", "/slow"}, 1500)}));
    SharedContainerFileView pane(pool_, "web", false);
    pane.setCurrentDirectory("/slow");
    pane.show();
    // The second listing starts while the first is still waiting, and no events are processed
    // between the two.
    pane.setCurrentDirectory("/etc");
    int shown = 0;
    QObject::connect(&pane, &SharedContainerFileView::listingShown, &pane, [&shown] { ++shown; });
    ASSERT_TRUE(drainScreenTasks());
    // If the late result were accepted, the count would be 2 and the rows of "/slow" would stand
    // under the path "/etc".
    EXPECT_EQ(shown, 1) << "only the newest listing is shown";
    EXPECT_EQ(pane.currentDirectory(), "/etc");
    EXPECT_THAT(names(pane), ElementsAre("conf.d", ".profile", "hosts"));
    EXPECT_FALSE(pane.isLoading());
}

// The sheet over "web" with the host pane at the test's own HOME, holding work/a.txt.
class CopyFileViewFakeTest : public FileBrowserFakeTest {
protected:
    void SetUp() override {
        // The base goes first because the sheet built below lists "web" through the fake runtime
        // it sets.
        FileBrowserFakeTest::SetUp();
        home_ = std::getenv("HOME");
        fs::create_directories(home_ / "work");
        writeFile(home_ / "work" / "a.txt", "from the host");
        sheet_ = std::make_unique<CopyFileView>(pool_, "web", false, nullptr);
        sheet_->show();
        // Lets the first listing end, so tests start from a settled sheet and their counts of
        // "exec" calls are not disturbed by it.
        EXPECT_TRUE(drainScreenTasks());
    }
    // The drain comes before the sheet is destroyed, so that its tasks end while it still exists.
    // The folder "work" is removed because copies leave "hosts" in it, and HOME is not a fresh
    // folder made by this fixture.
    void TearDown() override {
        EXPECT_TRUE(drainScreenTasks());
        sheet_.reset();
        fs::remove_all(home_ / "work");
        FileBrowserFakeTest::TearDown();
    }

    QPushButton* button(const char* identifier) const { return findWidgetById<QPushButton>(identifier, sheet_.get()); }

    // Selects HOME/work/a.txt in the host tree as a user does.
    void selectHostFile() const {
        QTreeView* tree = sheet_->localFiles()->treeView();
        QAbstractItemModel* model = tree->model();
        // The row is searched by name since HOME may hold other folders. Inside "work", row 0 is
        // enough: "a.txt" sorts before the "hosts" that a copy may add.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex folder = model->index(row, 0);
            if (folder.data().toString() == "work") {
                tree->expand(folder);
                tree->setCurrentIndex(model->index(0, 0, folder));
            }
        }
        // A failed ASSERT leaves only this helper and not the test that called it; the same holds
        // for showContainerDirectory.
        ASSERT_EQ(sheet_->localFiles()->selectedURL(), home_ / "work" / "a.txt");
    }

    void showContainerDirectory(const std::string& directory) const {
        sheet_->containerFiles()->setCurrentDirectory(directory);
        ASSERT_TRUE(drainScreenTasks());
    }

    fs::path home_;
    std::unique_ptr<CopyFileView> sheet_;
};

TEST_F(CopyFileViewFakeTest, CopiesRunTheRuntimesCpAndListTheReceivingPaneAgain) {
    // Each copy needs an item selected on its sending side, and nothing is selected yet.
    EXPECT_FALSE(button("copyFiles.copyToLocal")->isEnabled());
    EXPECT_FALSE(button("copyFiles.copyToContainer")->isEnabled());
    EXPECT_FALSE(findWidgetById("copyFiles.status", sheet_.get())->isVisible());
    selectHostFile();
    showContainerDirectory("/tmp");
    button("copyFiles.copyToContainer")->click();
    ASSERT_TRUE(drainScreenTasks());
    ASSERT_EQ(callsOf("cp").size(), 1u);
    // The host side is a plain path and the container side is the container's name, a colon and
    // the path: "web:/tmp/a.txt".
    EXPECT_EQ(callsOf("cp")[0],
              (std::vector<std::string>{"cp", (home_ / "work" / "a.txt").string(), "web:/tmp/a.txt"}));
    EXPECT_EQ(readFile(rootfs_ / "tmp" / "a.txt"), "from the host");
    // "/tmp" was empty when the pane listed it, so "a.txt" can only come from a listing made after
    // the copy.
    EXPECT_THAT(names(*sheet_->containerFiles()), ElementsAre("a.txt")) << "the container pane listed again";
    EXPECT_EQ(sheet_->localFiles()->selectedURL(), home_ / "work" / "a.txt") << "the host side keeps its selection";

    showContainerDirectory("/etc");
    selectRow(*sheet_->containerFiles(), "hosts");
    ASSERT_TRUE(button("copyFiles.copyToLocal")->isEnabled());
    button("copyFiles.copyToLocal")->click();
    ASSERT_TRUE(drainScreenTasks());
    ASSERT_EQ(callsOf("cp").size(), 2u);
    EXPECT_EQ(callsOf("cp")[1], (std::vector<std::string>{"cp", "web:/etc/hosts", (home_ / "work" / "hosts").string()}))
        << "a selected file's folder receives the item";
    EXPECT_EQ(readFile(home_ / "work" / "hosts"), "127.0.0.1 localhost\n");
    // Only the receiving side is read again. This time that is the host tree, whose refresh drops
    // its selection, and without a selected host item the button for the other direction turns
    // off.
    EXPECT_EQ(sheet_->localFiles()->selectedURL(), std::nullopt) << "the host tree was listed afresh";
    EXPECT_FALSE(button("copyFiles.copyToContainer")->isEnabled());
    EXPECT_EQ(sheet_->errorMessage(), std::nullopt);
    EXPECT_FALSE(findWidgetById("copyFiles.status", sheet_.get())->isVisible()) << "a success shows no text";
}

TEST_F(CopyFileViewFakeTest, AFailedCopyKeepsItsTextUntilTheNextCopyStarts) {
    Json failing = rule({"cp"}, 400, 1, "Error: no space left on device\n");
    // With "once" the failing rule serves a single copy. The next one falls to the second rule,
    // which has no exit code and so only delays the real copy.
    failing["once"] = true;
    setFaults(Json::array({failing, rule({"cp"}, 400)}));
    selectHostFile();
    showContainerDirectory("/etc");
    selectRow(*sheet_->containerFiles(), "hosts");
    // Taken after the listings that the preparation itself needs, so it can show that a failed
    // copy adds none.
    const std::size_t listings = callsOf("exec").size();

    button("copyFiles.copyToContainer")->click();
    // The checks up to the drain rely on the 400 ms delay, which keeps the copy running while the
    // busy state is looked at and photographed.
    EXPECT_TRUE(sheet_->isBusy());
    EXPECT_FALSE(button("copyFiles.copyToLocal")->isEnabled());
    EXPECT_FALSE(button("copyFiles.copyToContainer")->isEnabled());
    EXPECT_TRUE(findWidgetById("copyFiles.copying", sheet_.get())->isVisible());
    saveScreenshot(*sheet_, "copy-files-busy");
    ASSERT_TRUE(drainScreenTasks());
    EXPECT_FALSE(sheet_->isBusy());
    // The command wrote a line break at the end; the text on the sheet comes without it.
    EXPECT_EQ(sheet_->errorMessage(), "Error: no space left on device");
    EXPECT_TRUE(findWidgetById("copyFiles.error", sheet_.get())->isVisible());
    EXPECT_FALSE(findWidgetById("copyFiles.copying", sheet_.get())->isVisible());
    EXPECT_EQ(callsOf("exec").size(), listings) << "no pane lists again after a failure";
    EXPECT_TRUE(sheet_->containerFiles()->selectedEntry()) << "and the selections stay";
    // Gives the error label its place in the layout before the picture is taken.
    QCoreApplication::processEvents();
    saveScreenshot(*sheet_, "copy-files-failed");

    button("copyFiles.copyToLocal")->click();
    // Read before the drain, so it is the start of the copy that clears the text and not its
    // success.
    EXPECT_EQ(sheet_->errorMessage(), std::nullopt) << "the next copy clears the text as it starts";
    ASSERT_TRUE(drainScreenTasks());
    EXPECT_EQ(sheet_->errorMessage(), std::nullopt);
    EXPECT_TRUE(fs::exists(home_ / "work" / "hosts"));
}

// The error is what the user has to go on: all of it shows, wrapped, and can be selected to be copied.
TEST_F(CopyFileViewFakeTest, ALongCopyErrorIsShownWholeAndSelectable) {
    // The message holds a line break in its middle, which has to survive. Only the one appended in
    // the rule below is cut off, so the label is compared with this string as it stands.
    const std::string message =
        "Error: failed to copy /home/user/work/a-rather-long-folder-name/another-long-folder-name/hosts into the "
        "container: the destination /etc/hosts is on a read-only file system, and the copy was stopped before any "
        "byte was written\nhint: mount the destination read-write, or copy into a folder such as /tmp instead";
    setFaults(Json::array({rule({"cp"}, 400, 1, message + "\n")}));
    selectHostFile();
    showContainerDirectory("/etc");
    selectRow(*sheet_->containerFiles(), "hosts");
    button("copyFiles.copyToContainer")->click();
    ASSERT_TRUE(drainScreenTasks());
    // The label wraps over several lines and needs its final geometry before shownWhole can judge
    // it.
    QCoreApplication::processEvents();
    saveScreenshot(*sheet_, "copy-files-long-error");
    auto* error = findWidgetById<QLabel>("copyFiles.error", sheet_.get());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text().toStdString(), message);
    EXPECT_TRUE(error->wordWrap());
    EXPECT_TRUE(error->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(test::shownWhole(error));
}

TEST_F(CopyFileViewFakeTest, TheGripResizesFromTheTopLeftButNeverBelowTheSmallestSizeAndEscapeCloses) {
    EXPECT_EQ(sheet_->size(), QSize(1100, 700));
    EXPECT_EQ(sheet_->minimumSize(), QSize(900, 600));
    auto* grip = findWidgetById<WindowResizeGrip>("copyFiles.resizeGrip", sheet_.get());
    ASSERT_TRUE(grip);
    // The grip is 32 wide and its left edge is at 1100 - 36 = 1064, so it ends at 1096 and leaves
    // 4 pixels to the sheet's edge. The same holds for the height.
    EXPECT_EQ(grip->geometry(), QRect(1100 - 36, 700 - 36, 32, 32));
    const QPoint topLeft = sheet_->geometry().topLeft();
    const QPoint start = grip->mapToGlobal(QPoint(16, 16));
    // The grip moves with the corner it drags, so the local position is worked out from the global
    // one at each send. The global position is what stays meaningful during the drag.
    const auto send = [grip](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, grip->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The sheet follows the pointer's way from the press: 1100 + 100 = 1200 and 700 + 50 = 750.
    send(QEvent::MouseMove, start + QPoint(100, 50), Qt::LeftButton);
    EXPECT_EQ(sheet_->size(), QSize(1200, 750)) << "right widens, down heightens";
    EXPECT_EQ(sheet_->geometry().topLeft(), topLeft);
    // Without a limit this would give 1100 - 600 = 500 by 700 - 400 = 300; both are held at the
    // minimum of 900 by 600. The top left corner must stay put even then.
    send(QEvent::MouseMove, start + QPoint(-600, -400), Qt::LeftButton);
    EXPECT_EQ(sheet_->size(), QSize(900, 600));
    EXPECT_EQ(sheet_->geometry().topLeft(), topLeft);
    send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    // A resize from code is bounded by the widget's minimum size as well, so the limit does not
    // depend on the grip.
    sheet_->resize(100, 100);
    EXPECT_EQ(sheet_->size(), QSize(900, 600)) << "nor the window's own edges";
    saveScreenshot(*sheet_, "copy-files-sheet");
    // Escape presses Close, which clicks a moment later as a pressed shortcut does.
    QTest::keyClick(sheet_.get(), Qt::Key_Escape);
    // Waits up to 100 turns of 20 ms, about two seconds, and stops as soon as the sheet is gone.
    for (int turn = 0; turn < 100 && sheet_->isVisible(); ++turn) {
        QTest::qWait(20);
    }
    EXPECT_FALSE(sheet_->isVisible()) << "Escape closes the sheet";
}

} // namespace
} // namespace pallinor::test
