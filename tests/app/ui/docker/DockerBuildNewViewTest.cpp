// The "New Docker Build" sheet in an offscreen window with a scripted path chooser: its first look, the path
// rules, the messages of its rows, the options it hands over, and that Build closes it before the build runs;
// against the real engine, a build of a temporary context through the sheet.
#include "DockerBuildSheetFixture.h"

#include "../../state/AppStateTestSupport.h"
#include "../../state/RealDockerStateTest.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "support/TemporaryDirectory.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <algorithm>
#include <tuple>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;

// Every field, so that two options compare whole.
auto fieldsOf(const DockerBuildOptions& options) {
    // The tuple holds references, so the options must outlive it. A field added to
    // DockerBuildOptions has to be added here too, or a difference in it would go unnoticed.
    return std::tie(options.contextDirectoryPath, options.dockerfilePath, options.tags, options.buildArgs,
                    options.labels, options.platforms, options.cacheFrom, options.outputs, options.extraHosts,
                    options.target, options.networkMode, options.shmSize, options.noCache, options.pull, options.quiet,
                    options.removeIntermediateContainers, options.forceRemoveIntermediateContainers);
}

std::string shown(const InlineErrorLabel* error) {
    // isHidden() tells whether the label itself was hidden, whatever its parents do. A hidden
    // label counts as no message, even if an old text is still in it.
    return error->isHidden() ? std::string() : error->text().toStdString();
}

// Opens the sheet over a state without a runtime and lays out a small folder tree for the path
// rules. Tests answer the chooser through choose(), fill rows through addEntry() and read the
// labels, the Build button or buildOptions(). Build needs valid entries, a configured socket, no
// restriction and no running batch, so most tests call makeBuildable() first and then disturb one
// thing.
class DockerBuildSheetTest : public ::testing::Test, public AppStateHarness, public DockerBuildSheetFixture {
protected:
    void SetUp() override {
        openSheet(makeDependencies());
        // One Dockerfile lies inside app and one outside it, so both sides of the containment rule
        // can be tried; app/docker is a second possible context, without a Dockerfile.
        app = folder.path() / "app";
        std::filesystem::create_directories(app / "docker");
        std::filesystem::create_directories(folder.path() / "elsewhere");
        writeFile(app / "Dockerfile", "FROM scratch\n");
        writeFile(folder.path() / "elsewhere" / "Dockerfile", "FROM scratch\n");
    }
    void TearDown() override {
        // The sheet goes first; then whatever the state still has running, such as a build just
        // started, is brought to its end.
        closeSheet();
        drain(*state);
    }

    // Both paths chosen and a socket configured: Build is on.
    void makeBuildable() {
        setSocket();
        // One choice sets both paths, because an empty context takes the folder of the Dockerfile.
        choose(sheet->chooseDockerfileButton(), app / "Dockerfile");
        ASSERT_TRUE(sheet->buildButton()->isEnabled());
    }

    // A state without a socket counts Docker as restricted; a socket (one nothing answers) lifts that.
    void setSocket() {
        state->setDockerSocketLocation("unix://" + (folder.path() / "absent.sock").string());
        state->setDockerNavigationRestricted(false);
    }

    // The folder that serves as build context in most tests; set in SetUp.
    std::filesystem::path app;
};

TEST_F(DockerBuildSheetTest, AFreshSheetAsksForBothPathsOffersOneTagRowAndCannotBuild) {
    EXPECT_EQ(shown(sheet->dockerfileError()), "Select a Dockerfile.");
    EXPECT_EQ(shown(sheet->contextError()), "Select a context directory.");
    EXPECT_EQ(sheet->dockerfileLabel()->text(), "No Dockerfile selected");
    // Tags start with one blank row to type into, while the lists below start with none.
    EXPECT_EQ(sheet->list("--tag")->values(), std::vector<std::string>{""});
    EXPECT_EQ(field(sheet->list("--tag"), 0)->placeholderText(), "registry.example.com/team/app:latest");
    for (const char* flag : {"--output", "--build-arg", "--label", "--platform", "--cache-from", "--add-host"}) {
        EXPECT_TRUE(sheet->list(flag)->values().empty()) << flag;
    }
    EXPECT_EQ(sheet->textField("--network")->text(), "default");
    EXPECT_TRUE(sheet->toggle("Remove intermediate containers")->isChecked());
    EXPECT_FALSE(sheet->toggle("Force remove intermediate containers")->isChecked());
    EXPECT_EQ(sheet->buildButton()->text(), "Build");
    EXPECT_FALSE(sheet->buildButton()->isEnabled());
    EXPECT_FALSE(sheet->socketNote()->isHidden()) << "no socket is configured";
    EXPECT_EQ(sheet->socketNote()->text(), "Configure a Docker socket location in Preferences to build with Docker.");

    // Valid paths alone do not make up for the missing socket.
    choose(sheet->chooseDockerfileButton(), app / "Dockerfile");
    EXPECT_FALSE(sheet->hasValidationErrors());
    EXPECT_FALSE(sheet->buildButton()->isEnabled());
    setSocket();
    EXPECT_TRUE(sheet->socketNote()->isHidden());
    EXPECT_TRUE(sheet->buildButton()->isEnabled());
    // A restriction blocks Build even with a socket set. The note stays hidden, since it only
    // speaks of a missing location.
    state->setDockerNavigationRestricted(true);
    EXPECT_FALSE(sheet->buildButton()->isEnabled());
    EXPECT_TRUE(sheet->socketNote()->isHidden());
}

TEST_F(DockerBuildSheetTest, AChosenDockerfileFillsAnEmptyContextAndOneOutsideTheContextIsRefused) {
    choose(sheet->chooseDockerfileButton(), app / "Dockerfile");
    EXPECT_EQ(sheet->contextDirectoryPath(), app.string());
    EXPECT_EQ(shown(sheet->dockerfileError()), "");
    EXPECT_EQ(shown(sheet->contextError()), "");
    // Each opening of the chooser adds one request, so the index below is the number of choosers
    // opened before it.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Select Dockerfile");
    EXPECT_EQ(requests[0].kind, PathChoiceRequest::Kind::file);
    // Nothing has been chosen yet, so there is no folder to start in.
    EXPECT_FALSE(requests[0].startFolder);

    choose(sheet->chooseDockerfileButton(), folder.path() / "elsewhere" / "Dockerfile");
    EXPECT_EQ(requests[1].startFolder, app.string()) << "beside the chosen Dockerfile";
    EXPECT_EQ(sheet->contextDirectoryPath(), app.string()) << "a chosen context is kept";
    EXPECT_EQ(shown(sheet->dockerfileError()), "Dockerfile must be inside the selected context directory.");
    setSocket();
    // The socket is there now, so it is the misplaced Dockerfile alone that keeps Build off.
    EXPECT_FALSE(sheet->buildButton()->isEnabled());

    choose(sheet->chooseContextButton(), app / "docker");
    EXPECT_EQ(requests[2].title, "Select Build Context Directory");
    EXPECT_EQ(requests[2].kind, PathChoiceRequest::Kind::folder);
    EXPECT_TRUE(requests[2].canCreateFolders);
    // The context chooser starts in the current context, not beside the Dockerfile, which by now
    // lies in elsewhere.
    EXPECT_EQ(requests[2].startFolder, app.string());
    EXPECT_EQ(sheet->contextDirectoryPath(), (app / "docker").string());

    // A cancelled chooser changes nothing.
    QTest::mouseClick(sheet->chooseDockerfileButton(), Qt::LeftButton);
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    // The fourth request shows that the chooser did open; the unchanged paths below are then the
    // effect of the cancel.
    EXPECT_EQ(requests.size(), 4u);
    EXPECT_EQ(sheet->dockerfilePath(), (folder.path() / "elsewhere" / "Dockerfile").string());
    EXPECT_EQ(sheet->contextDirectoryPath(), (app / "docker").string());
}

TEST_F(DockerBuildSheetTest, TagAndKeyValueRowsShowTheirMessagesAndBlockBuild) {
    makeBuildable();
    struct Case {
        const char* flag;
        const char* value;
        const char* message;
    };
    // Blank entries pass, because they are dropped from the options later. Blanks around a tag
    // pass too, as "  app:1  " is trimmed, but one inside "my app" does not. A pair needs a key
    // and an equals sign: "EMPTY=" and "A=B=C" are fine, "=value" lacks the key and "plain" the
    // sign. Outputs have no rule, yet their row still has a message label.
    const Case cases[] = {
        {"--tag", "   ", ""},
        {"--tag", "  app:1  ", ""},
        {"--tag", "my app", "Value cannot contain whitespace."},
        {"--build-arg", "EMPTY=", ""},
        {"--build-arg", "A=B=C", ""},
        {"--build-arg", "NOTE=two words", ""},
        {"--build-arg", "=value", "Use key=value."},
        {"--label", "plain", "Use key=value."},
        {"--label", "  ", ""},
        {"--output", "no check here", ""},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.flag) + " '" + entry.value + "'");
        addEntry(entry.flag, entry.value);
        ListEditor* editor = sheet->list(entry.flag);
        // The entry just added is the last row; its message label is looked up under the row
        // widget that holds the field, so another row's message cannot be mistaken for it.
        const auto* message = editor->fields().back()->parentWidget()->findChild<InlineErrorLabel*>();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(shown(message), entry.message);
        // Build is on exactly when the row has no message.
        EXPECT_EQ(sheet->buildButton()->isEnabled(), std::string_view(entry.message).empty());
        // Takes the row away again, so each case starts from a buildable sheet; the check after it
        // shows that the error left with its row.
        editor->removeButtons().back()->click();
        EXPECT_TRUE(sheet->buildButton()->isEnabled());
    }
}

TEST_F(DockerBuildSheetTest, RemovingTheLastTagRowLeavesABlankOneWhileOtherListsMayEmpty) {
    ListEditor* tags = sheet->list("--tag");
    ASSERT_EQ(tags->removeButtons().size(), 1u);
    EXPECT_EQ(tags->removeButtons()[0]->accessibleName(), "Remove --tag");
    // Copied before the click. A different id afterwards proves that the row was replaced, not
    // just emptied, which the equal values could not show.
    const UUID first = tags->items()[0].id;
    tags->removeButtons()[0]->click();
    ASSERT_EQ(tags->values(), std::vector<std::string>{""});
    EXPECT_NE(tags->items()[0].id, first) << "a fresh row";

    addEntry("--platform", "linux/amd64");
    ListEditor* platforms = sheet->list("--platform");
    EXPECT_EQ(platforms->addButton()->text(), "Add");
    platforms->removeButtons()[0]->click();
    EXPECT_TRUE(platforms->values().empty());
}

TEST_F(DockerBuildSheetTest, TheOptionsHandedOverAreTheEntriesTrimmedWithBlanksDropped) {
    makeBuildable();
    // Three tag entries become two: " web:1 " is trimmed, the blank one is dropped, and the
    // repeated "web:1" stays, so duplicates are not merged.
    addEntry("--tag", " web:1 ");
    addEntry("--tag", "   ");
    addEntry("--tag", "web:1");
    addEntry("--output", "type=docker");
    addEntry("--build-arg", " A=1 ");
    addEntry("--label", "team=core");
    addEntry("--platform", "linux/amd64");
    addEntry("--platform", "linux/arm64");
    addEntry("--cache-from", "type=registry,ref=user/app:cache");
    addEntry("--add-host", " db:10.0.0.2 ");
    QTest::keyClicks(sheet->textField("--target"), " final ");
    // A cleared field and one with only blanks both end as no value, not as an empty string.
    sheet->textField("--network")->clear();
    QTest::keyClicks(sheet->textField("--shm-size"), "   ");
    for (const char* title : {"--quiet", "--no-cache", "--pull", "Remove intermediate containers",
                              "Force remove intermediate containers"}) {
        // Each click flips the toggle's starting value. Only "Remove intermediate containers"
        // starts checked, so it alone is expected as false below.
        sheet->toggle(title)->click();
    }

    const DockerBuildOptions expected{.contextDirectoryPath = app.string(),
                                      .dockerfilePath = (app / "Dockerfile").string(),
                                      .tags = {"web:1", "web:1"},
                                      .buildArgs = {"A=1"},
                                      .labels = {"team=core"},
                                      .platforms = {"linux/amd64", "linux/arm64"},
                                      .cacheFrom = {"type=registry,ref=user/app:cache"},
                                      .outputs = {"type=docker"},
                                      .extraHosts = {"db:10.0.0.2"},
                                      .target = "final",
                                      .networkMode = std::nullopt,
                                      .shmSize = std::nullopt,
                                      .noCache = true,
                                      .pull = true,
                                      .quiet = true,
                                      .removeIntermediateContainers = false,
                                      .forceRemoveIntermediateContainers = true};
    const DockerBuildOptions handedOver = sheet->buildOptions();
    EXPECT_EQ(fieldsOf(handedOver), fieldsOf(expected));
}

TEST_F(DockerBuildSheetTest, AFreshSheetsOptionsKeepTheDefaultNetworkAndPassNoTags) {
    makeBuildable();
    const DockerBuildOptions options = sheet->buildOptions();
    // The blank row the sheet starts with must not turn into an empty tag.
    EXPECT_TRUE(options.tags.empty());
    // The prefilled text is passed on as it stands; only clearing the field leaves the network
    // out.
    EXPECT_EQ(options.networkMode, "default");
    EXPECT_TRUE(options.removeIntermediateContainers);
}

TEST_F(DockerBuildSheetTest, BuildClosesTheSheetBeforeTheBuildRunsAndABatchShowsBuilding) {
    makeBuildable();
    state->setIsBatchActionRunning(true);
    EXPECT_EQ(sheet->buildButton()->text(), "Building...");
    EXPECT_FALSE(sheet->buildButton()->isEnabled());
    // Called directly because a disabled button takes no click: build() has to refuse by itself
    // while a batch runs.
    sheet->build();
    EXPECT_TRUE(sheet->isVisible()) << "nothing happens during a batch";
    state->setIsBatchActionRunning(false);

    // Return presses Build as the dialog's default button, so the keyboard path is covered as
    // well.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(state->isBatchActionRunning()) << "the build goes on after the sheet closed";
    // Two waits: first the task the sheet started, then what the state still has under way.
    // Nothing answers at the socket, so this build fails, and the checks below show how that
    // failure ends.
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);
    EXPECT_FALSE(state->isBatchActionRunning());
    EXPECT_FALSE(state->activeError()) << "a failed build ends in its history, without an alert";
}

// Runs the same sheet against a real engine. The base class supplies the state, names and image
// clean-up, the sheet fixture the window and the scripted chooser.
class DockerBuildSheetDockerTest : public RealDockerStateTest, public DockerBuildSheetFixture {
protected:
    void SetUp() override {
        RealDockerStateTest::SetUp();
        // Returns before the sheet is opened, which is why TearDown asks for each object before it
        // touches it.
        if (IsSkipped() || HasFailure()) {
            return;
        }
        // Set before makeDependencies() and openSheet(), so the sheet starts with the container
        // runtime switched off.
        defaults->setBool("containerEnabled", false);
        openSheet(makeDependencies());
        state->setSelectedMenu(SidebarItem::images);
        drain(*state);
    }
    void TearDown() override {
        // Order matters: the sheet closes while its state is alive, the state finishes its work
        // and is destroyed, and only then does the base class take down what they used.
        if (sheet || window) {
            closeSheet();
        }
        if (state) {
            drain(*state);
            state.reset();
        }
        RealDockerStateTest::TearDown();
    }
};

TEST_F(DockerBuildSheetDockerTest, AClassicBuildThroughTheSheetEndsFinishedWithItsImageListed) {
    const std::filesystem::path context = folder.path() / "context";
    std::filesystem::create_directories(context);
    // The RUN step makes the engine execute something and write a new layer, so the build is more
    // than a new tag on the base image.
    writeFile(context / "Dockerfile", "FROM busybox:local\nRUN echo built > /built\n");
    const std::string tag = name("build") + ":1";
    // Registered before the build, so the image is also removed when a later check ends the test.
    removeImageAtEnd(tag);
    // The context is not chosen separately; it is filled from the Dockerfile's folder.
    choose(sheet->chooseDockerfileButton(), context / "Dockerfile");
    addEntry("--tag", tag);
    ASSERT_TRUE(sheet->buildButton()->isEnabled());

    QTest::mouseClick(sheet->buildButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);

    // Build records are kept under the runtime and the tag, such as "docker::app:1". at() throws
    // if there is none, which fails the test here. The reference is taken after both drains, when
    // the record is complete.
    const BuildHistoryRecord& record = state->buildHistories().at("docker::" + tag);
    EXPECT_FALSE(record.isRunning);
    EXPECT_EQ(record.exitCode, 0) << record.output;
    const std::vector<ImageRow>& images = state->dockerImages();
    // The test asks for no refresh after the build, so finding the tag shows that the build itself
    // brought the image list up to date.
    EXPECT_TRUE(std::any_of(images.begin(), images.end(), [&tag](const ImageRow& row) { return row.name == tag; }));
    EXPECT_FALSE(state->activeError());
}

} // namespace
} // namespace pallinor::test
