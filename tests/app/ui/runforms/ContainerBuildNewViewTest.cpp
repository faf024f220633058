// The container build sheet on the fake `container` with a scripted path chooser: its first look, the chosen
// paths and the chooser's start folders, the build it starts after it closed, a Dockerfile deleted while it is
// open, and the unavailable runtime.
#include "../../state/FakeContainerStateTest.h"

#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/runforms/ContainerBuildNewView.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <deque>
#include <fstream>
#include <functional>
#include <optional>

namespace pallinor::test {
namespace {

// The fake's calls of one kind as they stood when the watched sheet hid.
class CallsWhenHidden : public QObject {
public:
    using Calls = std::vector<std::vector<std::string>>;
    // Only observes the watched widget and does not own it. The reader is stored here and not
    // called until the widget hides.
    CallsWhenHidden(QWidget* watched, std::function<Calls()> read)
        : read_(std::move(read)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        // Takes the reading at the first hide only, so later hide events cannot overwrite it with
        // calls made since.
        if (event->type() == QEvent::Hide && !calls) {
            calls = read_();
        }
        // Returning false lets the event go on to the sheet, which therefore hides as usual.
        return false;
    }
    // Empty as long as the widget has not hidden, which differs from a list without entries: that
    // means it hid before any such call was made.
    std::optional<Calls> calls;

private:
    std::function<Calls()> read_;
};

using ::testing::ElementsAre;

// Replaces the path dialog with a queue. A test queues an answer and clicks a button; the sheet's
// request is recorded in requests and answered at once from the front of answers. Tests then
// compare both the request and what the sheet made of the answer.
class BuildSheetTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        AppStateDependencies dependencies = makeDependencies();
        // Answers before returning, so no dialog opens. With nothing queued the answer is empty,
        // which the sheet sees as a cancelled choice.
        dependencies.choosePath = [this](const PathChoiceRequest& request, PathChoiceAnswer answer) {
            requests.push_back(request);
            std::optional<std::string> next = answers.empty() ? std::nullopt : answers.front();
            if (!answers.empty()) {
                answers.pop_front();
            }
            answer(std::move(next));
        };
        // Has to come before the sheet is built, because the sheet is given the state that exists
        // at that time and the scripted chooser belongs to the new one.
        remakeState(dependencies);
        app = tempPath() / "app";
        // Creates app and its docker subfolder in one call, so the two Dockerfiles written next
        // have somewhere to go.
        std::filesystem::create_directories(app / "docker");
        std::ofstream(app / "Dockerfile") << "FROM scratch\n";
        std::ofstream(app / "docker" / "Dockerfile") << "FROM scratch\n";
        window = std::make_unique<QWidget>();
        window->resize(800, 700);
        window->show();
        // The window is the parent and owns the sheet; the member is a plain pointer to it.
        sheet = new ContainerBuildNewView(*state, window.get());
        sheet->open();
    }

    void TearDown() override {
        // Deletes the sheet along with its window while the state it refers to still exists; the
        // base class is torn down only afterwards.
        window.reset();
        FakeContainerStateTest::TearDown();
    }

    void press(const char* identifier) const {
        QTest::mouseClick(findWidgetById<QPushButton>(identifier, sheet), Qt::LeftButton);
        // The click only starts the work, so this waits for it to finish before the caller looks
        // at the sheet. A failed assertion here leaves this helper, not the test that called it.
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    }

    void choose(const char* identifier, const std::filesystem::path& answer) {
        // Queued before the click, because the chooser takes its answer while the click's work
        // runs.
        answers.push_back(answer.string());
        press(identifier);
    }

    std::string message(QLabel* pathLabel) const {
        // Finds the message through the label's parent, so each path label must share a parent
        // with its own error label.
        const auto* error = pathLabel->parentWidget()->findChild<InlineErrorLabel*>();
        // A hidden message reads as an empty string even if it still holds text. Visibility is
        // judged relative to the sheet, so it does not depend on whether the sheet itself is on
        // screen.
        return error->isVisibleTo(sheet) ? error->text().toStdString() : std::string();
    }

    static QLineEdit* field(ListEditor* editor, std::size_t position) {
        // The cast is unchecked: it holds only for editors whose rows are line edits, and the
        // position must be that of an existing row.
        return static_cast<LineEditListField*>(editor->fields()[position])->lineEdit();
    }

    std::vector<PathChoiceRequest> requests;
    // Taken from the front, one per request. An entry without a value stands for a cancelled
    // dialog, just as an empty queue does.
    std::deque<std::optional<std::string>> answers;
    std::filesystem::path app;
    std::unique_ptr<QWidget> window;
    ContainerBuildNewView* sheet = nullptr;
};

TEST_F(BuildSheetTest, ANewSheetShowsEmptyRowsBothPathMessagesAndADisabledBuild) {
    for (ListEditor* editor : {sheet->tagEditor(), sheet->buildArgEditor()}) {
        ASSERT_EQ(editor->fields().size(), 1u);
        // The only row cannot be removed, so its button stays hidden until a second row exists.
        EXPECT_TRUE(editor->removeButtons()[0]->isHidden());
    }
    EXPECT_EQ(field(sheet->tagEditor(), 0)->placeholderText(), "registry.example.com/team/app:latest");
    EXPECT_EQ(field(sheet->buildArgEditor(), 0)->placeholderText(), "APP_ENV=prod");
    EXPECT_EQ(sheet->dockerfileLabel()->text(), "No Dockerfile selected");
    EXPECT_EQ(sheet->contextLabel()->text(), "No context directory selected");
    EXPECT_EQ(message(sheet->dockerfileLabel()), "Select a Dockerfile.");
    EXPECT_EQ(message(sheet->contextLabel()), "Select a context directory.");
    EXPECT_FALSE(sheet->buildButton()->isEnabled());
    EXPECT_EQ(sheet->buildButton()->text(), "Build");
    EXPECT_EQ(symbolName(sheet->buildButton()), "hammer");
    EXPECT_FALSE(sheet->unavailableWarning()->isVisibleTo(sheet));

    QTest::mouseClick(sheet->tagEditor()->addButton(), Qt::LeftButton);
    // With two rows the first one becomes removable too, not just the row that was added.
    EXPECT_FALSE(sheet->tagEditor()->removeButtons()[0]->isHidden());
    EXPECT_EQ(sheet->tagEditor()->removeButtons()[0]->toolTip(), "Remove --tag");
    EXPECT_EQ(sheet->buildArgEditor()->removeButtons()[0]->toolTip(), "Remove --build-arg");
}

TEST_F(BuildSheetTest, ChosenPathsFillTheEmptyContextAndSetTheChoosersStartFolders) {
    choose("containerBuild.chooseDockerfile", app / "Dockerfile");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Select Dockerfile");
    EXPECT_EQ(requests[0].message, "Choose the Dockerfile to pass to container build --file.");
    EXPECT_EQ(requests[0].kind, PathChoiceRequest::Kind::file);
    EXPECT_FALSE(requests[0].canCreateFolders);
    // Neither path is set yet, so the sheet has no folder to suggest.
    EXPECT_EQ(requests[0].startFolder, std::nullopt);
    EXPECT_EQ(sheet->dockerfilePath(), (app / "Dockerfile").string());
    // The context was empty, so it takes the Dockerfile's folder. That one choice satisfies both
    // path checks and enables Build.
    EXPECT_EQ(sheet->contextDirectoryPath(), app.string());
    EXPECT_EQ(sheet->dockerfileLabel()->text().toStdString(), (app / "Dockerfile").string());
    EXPECT_TRUE(sheet->buildButton()->isEnabled());

    // A second Dockerfile changes only the Dockerfile; its chooser starts in the first one's folder.
    choose("containerBuild.chooseDockerfile", app / "docker" / "Dockerfile");
    EXPECT_EQ(requests[1].startFolder, app.string());
    EXPECT_EQ(sheet->contextDirectoryPath(), app.string());

    // The context chooser starts in the context and may make folders; the Dockerfile stays even when outside.
    choose("containerBuild.chooseContextDirectory", app / "docker");
    EXPECT_EQ(requests[2].title, "Select Build Context Directory");
    EXPECT_EQ(requests[2].kind, PathChoiceRequest::Kind::folder);
    EXPECT_TRUE(requests[2].canCreateFolders);
    EXPECT_EQ(requests[2].startFolder, app.string());
    EXPECT_EQ(sheet->dockerfilePath(), (app / "docker" / "Dockerfile").string());
    EXPECT_EQ(sheet->contextDirectoryPath(), (app / "docker").string());

    // Cancelling changes nothing.
    press("containerBuild.chooseContextDirectory");
    EXPECT_EQ(sheet->contextDirectoryPath(), (app / "docker").string());
}

TEST_F(BuildSheetTest, AContextChosenFirstIsWhereTheDockerfileChooserStarts) {
    choose("containerBuild.chooseContextDirectory", app);
    // No path was set when this chooser opened. The Dockerfile chooser further down falls back to
    // the context folder, as there is no earlier Dockerfile whose folder it could use.
    EXPECT_EQ(requests[0].startFolder, std::nullopt);
    EXPECT_EQ(message(sheet->contextLabel()), "");
    choose("containerBuild.chooseDockerfile", app / "Dockerfile");
    EXPECT_EQ(requests[1].startFolder, app.string());
}

TEST_F(BuildSheetTest, BuildClosesTheSheetThenBuildsWithTheTidiedLists) {
    choose("containerBuild.chooseDockerfile", app / "Dockerfile");
    ListEditor* tags = sheet->tagEditor();
    // The blanks around the tag are no error and are trimmed when the command is put together;
    // whitespace inside a tag is refused, as row 1 shows below.
    QTest::keyClicks(field(tags, 0), " a ");
    QTest::mouseClick(tags->addButton(), Qt::LeftButton);
    QTest::mouseClick(tags->addButton(), Qt::LeftButton);
    QTest::keyClicks(field(tags, 2), "b");
    QTest::keyClicks(field(sheet->buildArgEditor(), 0), "K=v");
    // Typed into the middle of three rows, so the error has to appear at index 1 while its
    // neighbours stay valid.
    QTest::keyClicks(field(tags, 1), "my app");
    EXPECT_FALSE(sheet->buildButton()->isEnabled());
    EXPECT_EQ(sheet->tagErrors()[1], "Tags cannot contain whitespace.");
    field(tags, 1)->selectAll();
    // Clears the row but leaves it in place. An empty row does not block Build and is left out of
    // the command.
    QTest::keyClick(field(tags, 1), Qt::Key_Backspace);
    ASSERT_TRUE(sheet->buildButton()->isEnabled());
    QCoreApplication::processEvents(); // the layout of the rows just added
    saveScreenshot(*sheet, "container-build-sheet");

    // Becomes null if closing deletes the sheet, so the visibility check after the click does not
    // touch a destroyed object.
    QPointer<ContainerBuildNewView> open(sheet);
    // Read as the sheet hides: read after the click, a fast worker could have run the build already.
    CallsWhenHidden whenHidden(sheet, [this] { return callsOf("build"); });
    QTest::mouseClick(sheet->buildButton(), Qt::LeftButton);
    EXPECT_TRUE(!open || !open->isVisible());
    // Without a recorded hide there is nothing to compare, and the next line would read an empty
    // optional.
    ASSERT_TRUE(whenHidden.calls) << "the sheet did not close";
    EXPECT_TRUE(whenHidden.calls->empty()) << "the build started before the sheet closed";
    // The sheet's own task is finished first, then the work of the state, so the build call is
    // recorded by the time it is checked.
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);
    // The rows " a ", empty and "b" become two --tag options in row order, followed by the build
    // argument, with the context folder as the last argument.
    EXPECT_THAT(callsOf("build"), ElementsAre(ElementsAre("build", "--file", (app / "Dockerfile").string(), "--tag",
                                                          "a", "--tag", "b", "--build-arg", "K=v", app.string())));
}

TEST_F(BuildSheetTest, ADockerfileDeletedWhileTheSheetIsOpenDisablesBuildAtOnce) {
    choose("containerBuild.chooseDockerfile", app / "Dockerfile");
    ASSERT_TRUE(sheet->buildButton()->isEnabled());
    std::filesystem::remove(app / "Dockerfile");
    // Nothing tells the sheet about the removal, so it has to notice by itself. That happens some
    // time later, hence the wait instead of a direct check.
    EXPECT_TRUE(waitUntil([&] { return !sheet->buildButton()->isEnabled(); }));
    EXPECT_EQ(message(sheet->dockerfileLabel()), "Selected Dockerfile does not exist.");
    // Build pressed anyway checks again and leaves the sheet open.
    startScreenTask(sheet->buildImage());
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(callsOf("build").empty());
}

TEST_F(BuildSheetTest, AnUnavailableRuntimeOrARunningBuildDisablesBuild) {
    // Makes the form valid first, so that whatever disables Build below comes from the state and
    // not from a missing path.
    choose("containerBuild.chooseDockerfile", app / "Dockerfile");
    state->setContainerNavigationRestricted(true);
    EXPECT_TRUE(sheet->unavailableWarning()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->unavailableWarning()->text(),
              "Container runtime is unavailable. Open Container System after restoring it.");
    EXPECT_FALSE(sheet->buildButton()->isEnabled());
    // Return would press the sheet's default button; with Build disabled it must neither close the
    // sheet nor start anything.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    state->setContainerNavigationRestricted(false);
    EXPECT_FALSE(sheet->unavailableWarning()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->buildButton()->isEnabled());
    // A running batch action blocks Build in its own way: the text changes to Building... although
    // the runtime is available.
    state->setIsBatchActionRunning(true);
    EXPECT_EQ(sheet->buildButton()->text(), "Building...");
    EXPECT_FALSE(sheet->buildButton()->isEnabled());
    state->setIsBatchActionRunning(false);
    // Escape leaves the sheet without building, even though both paths are valid and Build could
    // be pressed.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(callsOf("build").empty());
}

} // namespace
} // namespace pallinor::test
