// The Images page's sheets against the real Docker Engine: a tag made with the tag sheet, deletion through the
// confirmation with and without Force, the untagging of one of two tags, and a failed pull. Every tag and image is
// named with this run's suffix and removed in teardown; busybox:local itself is only ever tagged, never untagged.
#include "app/ui/images/DeleteImagesConfirmationDialog.h"
#include "app/ui/images/ImageActionRow.h"
#include "app/ui/images/ImagePullView.h"
#include "app/ui/images/ImageTagView.h"
#include "app/ui/images/ImagesListView.h"

#include "app/base/UnicodeText.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"

#include "app/state/AppStateTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;

// Drives the Images page as a user would, with mouse and key events, and checks the outcome in the
// app state and, through separately run docker commands, in the engine. SetUp points the app at
// the test engine before the state is built, then builds the page on that state, so TearDown takes
// them apart in the opposite order. A test first makes the images it needs, calls settle() so that
// the page lists them, and selects a row before it opens a sheet. A click only starts the work, so
// results are read after the screen tasks and then the state have been drained.
class ImagesViewDockerTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be looked for here before the engine is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The changes are kept in environment_ so that TearDown can undo them with restore().
        exportDockerEnvironment(environment_);
        // The settings are written before makeState(), so the state is built with them already in
        // place.
        defaults->setBool("containerEnabled", false);
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setString("dockerRuntimeLocation", dockerCLIPath());
        defaults->setString("dockerSocketLocation", "unix://" + dockerSocket());
        state = makeState();
        drain(*state);
        state->selectMenu(SidebarItem::images, false);
        page = std::make_unique<ImagesListView>(*state);
        page->resize(1200, 600);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        settle();
    }

    // GoogleTest runs this after a skipped or failed SetUp too, so state may still be null and the
    // name lists empty.
    void TearDown() override {
        page.reset();
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        if (state) {
            drain(*state);
        }
        // Containers go before images, because the engine refuses to remove an image that a
        // container still uses. Exit codes are ignored, since a test may already have removed the
        // name.
        for (const std::string& name : containers_) {
            docker({"rm", "--force", name});
        }
        for (const std::string& reference : references_) {
            docker({"image", "rm", reference});
        }
        state.reset();
        environment_.restore();
    }

    // Runs the same command line the app is set to use, but outside AppState, so it gives an
    // independent view of the engine.
    CLICommandResult docker(const std::vector<std::string>& arguments) {
        return runner_.run(dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
    }
    std::string name(const std::string& role) {
        std::string reference = "pallinor-images-" + suffix_ + "-" + role;
        references_.push_back(reference);
        return reference;
    }
    // A new image of its own (a committed container of busybox:local) under `reference`.
    void commitImage(const std::string& reference) {
        // The name is recorded before the container is created, so TearDown also removes it when a
        // later step fails. An ASSERT here returns from this helper, not from the calling test.
        const std::string container = "pallinor-images-" + suffix_ + "-source";
        containers_.push_back(container);
        ASSERT_EQ(docker({"create", "--name", container, "--network", "none", "busybox:local", "true"}).exitCode, 0);
        ASSERT_EQ(docker({"commit", container, reference}).exitCode, 0);
        docker({"rm", "--force", container});
    }
    // Reloads the selected menu, which SetUp has set to Images, so that images made through
    // docker() turn up in state->dockerImages(). Call it after making an image and before
    // select().
    void settle() {
        startScreenTask(state->refreshCurrentMenu(true));
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    }
    // Selects the Docker row named `reference`, as a click would.
    void select(const std::string& reference) {
        // Sets the selection in the state by row ID rather than by a mouse event. The first row
        // with the name wins, and a missing row is reported as a failure.
        for (const ImageRow& row : state->dockerImages()) {
            if (row.name == reference) {
                state->selectImageIDs({row.id});
                return;
            }
        }
        FAIL() << "no row " << reference;
    }
    // The inspect command exits with 0 only if the reference resolves. This asks about one tag:
    // the image may live on under another tag when the answer is false.
    bool exists(const std::string& reference) { return docker({"image", "inspect", reference}).exitCode == 0; }
    // Needs a selected row. The cast gives null if the page's sheet is not this dialog, so callers
    // assert on the result before using it.
    DeleteImagesConfirmationDialog* openDelete() {
        QTest::mouseClick(page->actionRow()->deleteButton(), Qt::LeftButton);
        return qobject_cast<DeleteImagesConfirmationDialog*>(page->deleteSheet()->sheet());
    }

    // Declared before page, so that even without TearDown the page would be destroyed before the
    // state it refers to.
    std::unique_ptr<AppState> state;
    std::unique_ptr<ImagesListView> page;

private:
    // GoogleTest builds a new fixture for each test, so the suffix is drawn anew for each one and
    // stays fixed within it.
    std::string suffix_ = randomNameSuffix();
    std::vector<std::string> containers_;
    std::vector<std::string> references_;
    RealCLIProcessRunner runner_;
    EnvironmentChanges environment_;
};

TEST_F(ImagesViewDockerTest, ATagMadeWithTheSheetIsTheEnginesAndCancelWaitsForIt) {
    const std::string target = name("tagged") + ":1";
    select("busybox:local");
    ASSERT_TRUE(page->actionRow()->tagButton()->isEnabled());
    QTest::mouseClick(page->actionRow()->tagButton(), Qt::LeftButton);
    auto* sheet = qobject_cast<ImageTagView*>(page->sheetBinding(ImageActionSheet::imageTag)->sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sourceReference(), "busybox:local");
    // The blanks around the target are deliberate: the tag can be found under the exact name below
    // only if the sheet trims what was typed.
    QTest::keyClicks(sheet->referenceField(), QString::fromStdString(" " + target + " "));

    QTest::mouseClick(sheet->actionButton(), Qt::LeftButton);
    // The tag runs: Cancel and Escape do nothing until it has ended.
    EXPECT_TRUE(state->isBatchActionRunning());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->referenceField()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(page->activeSheet(), ImageActionSheet::imageTag);
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);

    EXPECT_EQ(page->activeSheet(), std::nullopt);
    // The text after << is evaluated only when the check fails, which means an error is present,
    // so the dereference is valid.
    EXPECT_FALSE(state->activeError()) << state->activeError()->message;
    EXPECT_TRUE(exists(target));
}

TEST_F(ImagesViewDockerTest, DeletingAnImageAStoppedContainerUsesNeedsForce) {
    const std::string only = name("only") + ":1";
    commitImage(only);
    const std::string user = "pallinor-images-user-" + randomNameSuffix();
    // The container is created but never started. That is enough for the engine to count the image
    // as in use, while still letting Force remove it.
    ASSERT_EQ(docker({"create", "--name", user, "--network", "none", only, "true"}).exitCode, 0);
    settle();
    select(only);

    DeleteImagesConfirmationDialog* dialog = openDelete();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Image Deletion Failed");
    // The words come from the engine's own refusal, which shows that the request reached it and
    // was not stopped by the app.
    EXPECT_THAT(state->activeError()->message, HasSubstr("(must force)"));
    EXPECT_FALSE(page->isDeleteConfirmationShown());
    EXPECT_TRUE(exists(only));

    // Clears the first error so that the check after the second attempt can only see a new one.
    state->setActiveError(std::nullopt);
    dialog = openDelete();
    ASSERT_NE(dialog, nullptr);
    // The reopened dialog must start with Force off, so that forcing is chosen anew for each
    // deletion.
    EXPECT_FALSE(dialog->forceToggle()->isChecked());
    dialog->forceToggle()->setChecked(true);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);
    EXPECT_FALSE(state->activeError()) << state->activeError()->message;
    EXPECT_FALSE(exists(only));
    // Forcing removes the image's tag but leaves the container, which is not listed in containers_
    // and so is removed here.
    docker({"rm", "--force", user});
}

TEST_F(ImagesViewDockerTest, DeletingOneOfTwoTagsOnlyUntagsTheImage) {
    const std::string first = name("pair") + ":a";
    // The suffix is fixed within a test, so both calls give the same repository name and the two
    // references differ only in their tag.
    const std::string second = name("pair") + ":b";
    commitImage(first);
    ASSERT_EQ(docker({"tag", first, second}).exitCode, 0);
    settle();
    std::string shown;
    for (const ImageRow& row : state->dockerImages()) {
        // Either tag may name the image's row, so both are accepted and the last match is kept.
        // With rows busybox:local and then the :b tag, shown ends as the :b tag, and the :a tag is
        // the one that must survive.
        shown = row.name == first || row.name == second ? row.name : shown;
    }
    ASSERT_FALSE(shown.empty());
    select(shown);

    DeleteImagesConfirmationDialog* dialog = openDelete();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);

    EXPECT_FALSE(state->activeError()) << state->activeError()->message;
    EXPECT_FALSE(exists(shown));
    EXPECT_TRUE(exists(shown == first ? second : first));
}

TEST_F(ImagesViewDockerTest, AFailedPullLeavesThePullSheetOpenWithItsText) {
    page->setActiveSheet(ImageActionSheet::dockerPull);
    auto* sheet = qobject_cast<ImagePullView*>(page->sheetBinding(ImageActionSheet::dockerPull)->sheet());
    ASSERT_NE(sheet, nullptr);
    // A registry on a loopback port nobody listens on: the pull fails at once, offline.
    const QString reference = "127.0.0.1:9/pallinor/missing:1";
    QTest::keyClicks(sheet->referenceField(), reference);
    QTest::mouseClick(sheet->actionButton(), Qt::LeftButton);
    // Checked before the drain, while the pull is still under way. Escape is then pressed to show
    // that it cannot close the sheet either.
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);

    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Docker Pull Failed");
    // Had Escape or the failure closed the sheet, this would no longer be dockerPull. The sheet
    // stays open so that the user can correct the reference and try again.
    EXPECT_EQ(page->activeSheet(), ImageActionSheet::dockerPull);
    EXPECT_EQ(sheet->referenceField()->text(), reference);
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
}

} // namespace
} // namespace pallinor::test
