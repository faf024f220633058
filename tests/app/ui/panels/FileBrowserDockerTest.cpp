// The Browse Files sheet against the real Docker Engine: a container that carries the host's /usr (GNU find and
// the libraries it needs, read-only) is listed, entered and copied to and from with the real `docker cp`; a file
// name forged to look like listing lines lists nothing above its folder; a plain busybox, whose find cannot
// print, shows the listing's error.
#include "app/ui/panels/CopyFileView.h"

#include "app/base/UnicodeText.h"
#include "app/docker/DockerCLI.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/state/BackgroundTasks.h"
#include "app/state/WorkerPool.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/panels/LocalFileView.h"
#include "app/ui/panels/SharedContainerFileView.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;

// Joins the app's own docker calls and the tests' helper calls on one engine. Containers and host
// folders are recorded as they are made, so TearDown can remove them however the test ends.
class FileBrowserDockerTest : public DockerPeerTest {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the engine is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The sheet's docker command line talks to the private engine; HOME stays the test's own.
        exportDockerEnvironment(environment_);
        // The runtime path is a static setting that outlives the test, so the former value is kept
        // for TearDown.
        savedDockerPath_ = DockerCLI::dockerRuntimePath();
        DockerCLI::setDockerRuntimePath(dockerCLIPath());
        home_ = std::getenv("HOME");
    }

    // Order matters: running copies and listings may still use the containers and folders, so
    // tasks are drained and the pool is idle before either is removed. gtest also calls this after
    // a skipped SetUp; then the lists are empty.
    void TearDown() override {
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        pool_.waitForDone();
        for (const std::string& name : names_) {
            docker({"rm", "--force", name});
        }
        for (const fs::path& made : hostItems_) {
            fs::remove_all(made);
        }
        // Empty when SetUp returned early or no path was set before; there is nothing to put back
        // then.
        if (!savedDockerPath_.empty()) {
            DockerCLI::setDockerRuntimePath(savedDockerPath_);
        }
        environment_.restore();
    }

    // Hands back the result without checking it: inContainer asserts on the exit code, while
    // TearDown ignores it so that one failed removal does not stop the others.
    CLICommandResult docker(const std::vector<std::string>& arguments) {
        return RealCLIProcessRunner().run(dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
    }

    // A running busybox container of this run; `withHostUsr` mounts the host's /usr for GNU find.
    std::string runContainer(const std::string& role, bool withHostUsr) {
        const std::string name = "pallinor-files-" + randomNameSuffix() + "-" + role;
        // Recorded before the run, so a container that was created but failed to start is removed
        // as well.
        names_.push_back(name);
        std::vector<std::string> arguments{"run", "--detach", "--name", name, "--network", "none"};
        if (withHostUsr) {
            // The host's library folders are mounted where its programs look for their loader and
            // libraries. PATH lists /usr/bin first so that the host's find is chosen over the
            // busybox one in /bin. The read-only /usr is also what the failing copy in the first
            // test depends on.
            for (const char* word : {"-v", "/usr:/usr:ro", "-v", "/usr/lib:/lib:ro", "-v", "/usr/lib64:/lib64:ro", "-e",
                                     "PATH=/usr/bin:/bin"}) {
                arguments.emplace_back(word);
            }
        }
        // Everything after the image name is the container's command, so the options must all come
        // before it. The sleep keeps the container running and limits a test to 300 seconds from
        // here.
        for (const char* word : {"busybox:local", "sleep", "300"}) {
            arguments.emplace_back(word);
        }
        const CLICommandResult run = docker(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.stderr;
        // With --detach, docker prints the new container's id followed by a newline; trimming
        // leaves an id that can be passed on as an argument.
        return trimmingWhitespaceAndNewlines(run.stdout);
    }

    void inContainer(const std::string& id, const std::string& script) {
        const CLICommandResult run = docker({"exec", id, "sh", "-c", script});
        // A failure here ends only this helper; the calling test is marked failed but carries on.
        ASSERT_EQ(run.exitCode, 0) << run.stderr;
    }

    // The folder lies directly under HOME, where it appears as a top-level row of the host tree,
    // the only level selectHostItem searches.
    fs::path hostFolder(const std::string& name) {
        const fs::path folder = home_ / name;
        fs::create_directories(folder);
        hostItems_.push_back(folder);
        return folder;
    }

    // Panes list and copy in background tasks, so a test must call this before it checks a result.
    // The counter is not tied to one pane: it waits for the tasks of both.
    static bool drainScreenTasks() { return BackgroundTasks::drain(screenTaskCounter()); }

    static void show(SharedContainerFileView& pane, const std::string& directory) {
        pane.setCurrentDirectory(directory);
        ASSERT_TRUE(drainScreenTasks());
    }

    // Keeps the order of the entries, which rowOf relies on when it uses a position in this list
    // as a table row.
    static std::vector<std::string> names(const SharedContainerFileView& pane) {
        std::vector<std::string> shown;
        for (const ContainerFileEntry& entry : pane.entries()) {
            shown.push_back(entry.name);
        }
        return shown;
    }

    // Selects the host tree's top-level row of `name`.
    static void selectHostItem(LocalFileView& pane, const std::string& name) {
        // Compares the displayed text and makes the row current, which is how the pane learns its
        // selection. Without a match the test is marked failed and continues with the former
        // selection.
        QAbstractItemModel* model = pane.treeView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString().toStdString() == name) {
                pane.treeView()->setCurrentIndex(model->index(row, 0));
                return;
            }
        }
        ADD_FAILURE() << "no host row " << name;
    }

    // For a missing name the failure is recorded and the number of rows is returned, an index one
    // past the last row.
    static int rowOf(const SharedContainerFileView& pane, const std::string& name) {
        const std::vector<std::string> shown = names(pane);
        const auto found = std::find(shown.begin(), shown.end(), name);
        EXPECT_NE(found, shown.end()) << "no container row " << name;
        return static_cast<int>(found - shown.begin());
    }

    WorkerPool pool_{2};
    fs::path home_;
    std::vector<std::string> names_;
    std::vector<fs::path> hostItems_;

private:
    EnvironmentChanges environment_;
    std::string savedDockerPath_;
};

TEST_F(FileBrowserDockerTest, CopiesLandBothWaysAndAFailedCopysErrorStaysUntilTheNextStarts) {
    const std::string id = runContainer("copies", true);
    inContainer(id, "mkdir -p /tmp/inbox");
    const fs::path outbox = hostFolder("outbox-" + randomNameSuffix());
    writeFile(outbox / "report.txt", "from the host\n");
    const fs::path inbox = hostFolder("inbox-" + randomNameSuffix());

    CopyFileView sheet(pool_, id, true, nullptr);
    sheet.show();
    ASSERT_TRUE(drainScreenTasks());
    SharedContainerFileView& container = *sheet.containerFiles();
    EXPECT_THAT(names(container), ::testing::Contains("usr"));
    EXPECT_EQ(container.errorMessage(), std::nullopt);
    // Emits the view's signal directly instead of simulating mouse events, so the row need not be
    // scrolled into view.
    container.tableView()->doubleClicked(container.tableView()->model()->index(rowOf(container, "usr"), 0));
    ASSERT_TRUE(drainScreenTasks());
    EXPECT_EQ(container.currentDirectory(), "/usr");
    EXPECT_THAT(names(container), ::testing::Contains("bin"));

    // Into the read-only /usr: the engine refuses, and the text stays.
    QTreeView* tree = sheet.localFiles()->treeView();
    selectHostItem(*sheet.localFiles(), outbox.filename().string());
    QModelIndex outboxRow = tree->currentIndex();
    // The file can only be selected as a child of its folder's row. It is the folder's single
    // item, hence index 0, and the assertion below confirms that it was the one picked.
    tree->expand(outboxRow);
    tree->setCurrentIndex(tree->model()->index(0, 0, outboxRow));
    ASSERT_EQ(sheet.localFiles()->selectedURL(), outbox / "report.txt");
    auto* toContainer = findWidgetById<QPushButton>("copyFiles.copyToContainer", &sheet);
    auto* toLocal = findWidgetById<QPushButton>("copyFiles.copyToLocal", &sheet);
    // The target is the directory the container pane shows, still /usr after the double click.
    toContainer->click();
    ASSERT_TRUE(drainScreenTasks());
    ASSERT_TRUE(sheet.errorMessage());
    EXPECT_FALSE(sheet.errorMessage()->empty());
    QCoreApplication::processEvents();
    saveScreenshot(sheet, "copy-files-docker-failed");

    // /tmp is outside the read-only mounts, so the same selected file can be copied there.
    show(container, "/tmp/inbox");
    EXPECT_TRUE(sheet.errorMessage()) << "the text stays while nothing is copied";
    toContainer->click();
    // Checked before the tasks are drained: the old text must go with the click itself, not with
    // the copy's success.
    EXPECT_EQ(sheet.errorMessage(), std::nullopt) << "the next copy clears it as it starts";
    ASSERT_TRUE(drainScreenTasks());
    EXPECT_EQ(sheet.errorMessage(), std::nullopt);
    EXPECT_THAT(names(container), ::testing::ElementsAre("report.txt")) << "the container pane listed again";
    // Read with a separate docker call, so the result does not depend on what the pane claims.
    const CLICommandResult landed = docker({"exec", id, "cat", "/tmp/inbox/report.txt"});
    EXPECT_EQ(landed.stdout, "from the host\n");

    selectHostItem(*sheet.localFiles(), inbox.filename().string());
    ASSERT_EQ(sheet.localFiles()->selectedURL(), inbox);
    // Copying to the host needs a selected container row; the button is asserted to be enabled
    // before the click, since a disabled one would ignore it.
    container.tableView()->selectRow(rowOf(container, "report.txt"));
    ASSERT_TRUE(toLocal->isEnabled());
    toLocal->click();
    ASSERT_TRUE(drainScreenTasks());
    EXPECT_EQ(sheet.errorMessage(), std::nullopt);
    EXPECT_EQ(readFile(inbox / "report.txt"), "from the host\n") << "a selected folder receives the item";
    EXPECT_EQ(sheet.localFiles()->selectedURL(), std::nullopt) << "the host tree was listed afresh";
    saveScreenshot(sheet, "copy-files-docker");
}

TEST_F(FileBrowserDockerTest, AForgedFileNameListsNothingAboveItsFolder) {
    const std::string id = runContainer("forged", true);
    // The shell's printf creates one file whose name holds a line break and tabs. Read line by
    // line, it would look like an entry a followed by a second line with the fields .., f, 0 and
    // .bashrc, pointing to the parent folder.
    inContainer(id, "mkdir -p /tmp/odd && cd /tmp/odd && touch \"$(printf 'a\\n..\\tf\\t0\\t.bashrc')\" plain");
    SharedContainerFileView pane(pool_, id, true);
    pane.show();
    show(pane, "/tmp/odd");
    EXPECT_EQ(pane.errorMessage(), std::nullopt);
    for (const ContainerFileEntry& entry : pane.entries()) {
        EXPECT_TRUE(entry.fullPath.starts_with("/tmp/odd/")) << entry.fullPath;
        EXPECT_NE(entry.name, "..");
    }
    // Neither part of the forged name appears, while the ordinary file beside it is still listed.
    EXPECT_THAT(names(pane), ::testing::ElementsAre("plain"));
}

TEST_F(FileBrowserDockerTest, ABusyboxWithoutAPrintingFindShowsTheListingError) {
    // Without the host's /usr the container has only the busybox find, so the very first listing
    // fails.
    const std::string id = runContainer("plain", false);
    SharedContainerFileView pane(pool_, id, true);
    pane.resize(600, 300);
    pane.show();
    ASSERT_TRUE(drainScreenTasks());
    // Fatal on purpose, because the next line dereferences the optional.
    ASSERT_TRUE(pane.errorMessage());
    EXPECT_THAT(*pane.errorMessage(), ::testing::HasSubstr("printf"));
    EXPECT_TRUE(pane.entries().empty());
    EXPECT_TRUE(findWidgetById("containerFiles.error", &pane)->isVisible());
    saveScreenshot(pane, "container-files-listing-error");
}

} // namespace
} // namespace pallinor::test
