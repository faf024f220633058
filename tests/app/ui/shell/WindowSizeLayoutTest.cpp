// The pages at the size the main window opens at, 1280 by 760, as a new user meets them: nothing they must read
// or press is cut or pushed out of the window, and a page does not jump under the pointer.
#include "app/ui/containers/ContainerActionRow.h"
#include "app/ui/dockerrun/DockerRunView.h"
#include "app/ui/images/ImageActionRow.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuPresentationState.h"
#include "support/CapturedLog.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"
#include "support/ui/ShownWhole.h"

#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppStateTestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

class WindowSizeLayoutTest : public test::AppStateTest {
protected:
    void TearDown() override {
        window.reset();
        drain(*state);
    }

    MainWindow& open(SidebarItem page) {
        state->setSelectedMenu(page);
        window =
            std::make_unique<MainWindow>(*state, std::make_shared<InMemoryUserDefaults>(), false,
                                         PallinorCommands{menuState, navigation, {}, {}, {}, nullptr, log.logger()});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->size(), QSize(1280, 760));
        settle();
        return *window;
    }

    static void settle() {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }

    template<class Widget = QWidget>
    Widget* find(const char* identifier) const {
        return test::findWidgetById<Widget>(QString::fromUtf8(identifier), window.get());
    }

    // The label of the window that shows exactly this text.
    QLabel* labelShowing(const QString& text) const {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == text) {
                return label;
            }
        }
        return nullptr;
    }

    QRect inWindow(const QWidget* widget) const { return {widget->mapTo(window.get(), QPoint(0, 0)), widget->size()}; }

    void openDockerRunForm() {
        state->selectImageIDs({"diagnostics-docker-image-id"});
        state->setShowImageRunPanel(true);
        settle();
    }

    std::unique_ptr<AppState> state = makeState(UITestFixture::phase5cDiagnostics);
    MenuPresentationState menuState;
    HelpSearchNavigation navigation;
    test::CapturedLog log;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowSizeLayoutTest, TheImagesToolbarBesideTheRunFormShowsEveryButtonWhole) {
    open(SidebarItem::images);
    openDockerRunForm();
    test::saveScreenshot(*window, "layout-images-run-form");
    const auto buttons = window->findChild<ImageActionRow*>()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 9);
    for (const QPushButton* button : buttons) {
        EXPECT_TRUE(test::shownWhole(button));
    }
}

// Widening the run form by its splitter narrows the page beside it, never pushes the form out of the window.
TEST_F(WindowSizeLayoutTest, DraggingTheRunFormsSplitterKeepsItsRunButtonInTheWindow) {
    open(SidebarItem::images);
    openDockerRunForm();
    auto* splitter = window->splitView();
    ASSERT_EQ(splitter->count(), 3);
    QSplitterHandle* handle = splitter->handle(2);
    const int formWidth = splitter->widget(2)->width();
    for (int step = 1; step <= 2; ++step) {
        const QPoint middle = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, middle);
        QTest::mouseMove(handle, middle - QPoint(30, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle - QPoint(30, 0));
        settle();
        EXPECT_EQ(splitter->widget(2)->width(), formWidth + 30 * step) << "drag " << step;
        const auto* run = find<QPushButton>("dockerRun.runButton");
        ASSERT_NE(run, nullptr);
        EXPECT_LE(inWindow(run).right(), window->width() - 1) << "drag " << step;
        EXPECT_LE(inWindow(splitter->widget(2)).right(), window->width() - 1) << "drag " << step;
    }
    test::saveScreenshot(*window, "layout-images-run-form-dragged");
}

// The form's sections fit beside its scroll bar: none runs under it with its right edge and the ends of its texts.
TEST_F(WindowSizeLayoutTest, TheRunFormsSectionsFitBesideItsScrollBar) {
    open(SidebarItem::images);
    openDockerRunForm();
    auto* form = window->findChild<DockerRunView*>();
    ASSERT_NE(form, nullptr);
    auto* scroll = form->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
    QLabel* note = labelShowing("This will be combined with any manual --env entries below.");
    ASSERT_NE(note, nullptr);
    scroll->ensureWidgetVisible(note);
    settle();
    test::saveScreenshot(*window, "layout-images-run-form-sections");
    EXPECT_TRUE(test::shownWhole(note));
    EXPECT_LE(inWindow(note).right(), inWindow(scroll->viewport()).right());
}

TEST_F(WindowSizeLayoutTest, TheBuildPanelsHeaderShowsItsTextsWhole) {
    open(SidebarItem::images);
    state->selectImageIDs({"diagnostics-docker-image-id"});
    state->setSelectedBuildHistoryID("docker::docker-example:latest");
    settle();
    test::saveScreenshot(*window, "layout-images-build-panel");
    for (const char* part : {"buildHistory.title", "buildHistory.subtitle", "buildHistory.status",
                             "buildHistory.updated", "buildHistory.close"}) {
        EXPECT_TRUE(test::shownWhole(find(part))) << part;
    }
    EXPECT_EQ(find<QLabel>("buildHistory.subtitle")->text(), "Docker build history");
}

// Its detail is capped to a reading measure: a text that would fit on one line of the page's full width takes two
// there, and the figures under it must still get their room.
TEST_F(WindowSizeLayoutTest, GetStartedShowsItsThreeFiguresWhole) {
    state->setFirstRunPreviewEnabled(true);
    state->setContainers({});
    state->setDockerContainers({});
    open(SidebarItem::firstRunPreview);
    ASSERT_NE(labelShowing("Run A First Container"), nullptr);
    test::saveScreenshot(*window, "layout-get-started");
    for (const char* caption : {"Images", "Containers", "Preview"}) {
        QLabel* label = labelShowing(QString::fromUtf8(caption));
        ASSERT_NE(label, nullptr) << caption;
        EXPECT_TRUE(test::shownWhole(label));
        const auto texts = label->parentWidget()->findChildren<QLabel*>();
        ASSERT_EQ(texts.size(), 2) << caption;
        EXPECT_FALSE(texts.back()->text().isEmpty()) << caption;
        EXPECT_TRUE(test::shownWhole(texts.back())) << caption;
    }
}

TEST_F(WindowSizeLayoutTest, DockerSystemShowsTheSocketPathWholeUnderItsCaption) {
    state->setDockerSocketLocation("/tmp/pallinor-demo.Xa41Ue/engine/docker-engine-private/docker.sock");
    open(SidebarItem::dockerSystem);
    test::saveScreenshot(*window, "layout-docker-system");
    QLabel* caption = labelShowing("Socket location detected");
    QLabel* path = labelShowing("/tmp/pallinor-demo.Xa41Ue/engine/docker-engine-private/docker.sock");
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(test::shownWhole(path));
    EXPECT_FALSE(inWindow(caption).intersects(inWindow(path)));
    for (const char* plugins : {"bridge, overlay", "local, nfs"}) {
        EXPECT_TRUE(test::shownWhole(labelShowing(QString::fromUtf8(plugins)))) << plugins;
    }
}

TEST_F(WindowSizeLayoutTest, ContainerSystemShowsTheWholeAPIModeText) {
    state->setContainerBackendMode(ContainerBackendMode::api);
    open(SidebarItem::system);
    test::saveScreenshot(*window, "layout-container-system-api");
    QLabel* note = nullptr;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().startsWith("API mode uses")) {
            note = label;
        }
    }
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(test::shownWhole(note));
}

// The command row keeps its height with or without a selection, so the action row and the table stay put.
TEST_F(WindowSizeLayoutTest, TheContainersPageDoesNotMoveWhenARowIsSelected) {
    state->setSelectedContainerIDs({});
    open(SidebarItem::containers);
    test::saveScreenshot(*window, "layout-containers-no-selection");
    auto* actions = window->findChild<ContainerActionRow*>();
    const QRect unselected = inWindow(actions);
    const QRect page = inWindow(find("containers.page"));
    EXPECT_LE(unselected.top() - page.top(), 32 + 12 + 12) << "the margin, the empty command row and the spacing";

    state->setSelectedContainerIDs({"diagnostics-container-0001"});
    settle();
    test::saveScreenshot(*window, "layout-containers-selected");
    EXPECT_EQ(inWindow(actions), unselected);
    EXPECT_TRUE(test::shownWhole(find("containers.logs")));
    EXPECT_FALSE(window->findChild<QTableView*>()->horizontalHeader()->highlightSections())
        << "the Action title keeps its weight, and its room";
}

TEST_F(WindowSizeLayoutTest, TheTagSheetShowsItsSourceImage) {
    open(SidebarItem::images);
    state->selectImageIDs({"diagnostics-docker-image-id"});
    settle();
    window->findChild<ImageActionRow*>()->tagButton()->click();
    settle();
    auto* sheet = find<QDialog>("images.tag");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    test::saveScreenshot(*sheet, "layout-tag-sheet");
    auto* source = sheet->findChild<ElidingLabel*>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->text(), "docker-example:latest");
    EXPECT_TRUE(test::shownWhole(source));
    sheet->reject();
}

// A name in a confirmation stays whole on its line instead of breaking at its hyphen.
TEST_F(WindowSizeLayoutTest, AConfirmationIsWideEnoughForTheNameItAsksAbout) {
    state->setDockerVolumes({{"docker-volume-walk", "walk-vol", "local", "", "", ObjectCreatorCommand::docker}});
    open(SidebarItem::dockerVolume);
    QWidget* row = find("dockerVolume.row.walk-vol");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    find<QPushButton>("dockerVolumes.delete")->click();
    settle();
    auto* dialog = find<QDialog>("dockerVolumes.deleteConfirmation");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    test::saveScreenshot(*dialog, "layout-confirmation");
    const QLabel* message = nullptr;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == "Are you sure you want to delete 'walk-vol'?") {
            message = label;
        }
    }
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(test::shownWhole(message));
    EXPECT_LT(message->height(), 2 * message->fontMetrics().lineSpacing()) << "on one line";
    dialog->reject();
}

// The sets reach the picker after the window is shown, as they do when the store has been read.
TEST_F(WindowSizeLayoutTest, TheEnvironmentPickerShowsAWholeSetName) {
    state->setEnvironments({});
    open(SidebarItem::env);
    const Environment walk{UUID::random(), "walk-env", {{"WALK", "1", false}}};
    state->setEnvironments({walk});
    state->setCurrentEnvironmentID(walk.id);
    settle();
    test::saveScreenshot(*window, "layout-env-picker");
    auto* picker = find<QComboBox>("env.picker");
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->currentText(), "walk-env");
    QStyleOptionComboBox option;
    option.initFrom(picker);
    option.editable = false;
    option.currentText = picker->currentText();
    const QRect field =
        picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
    EXPECT_GE(field.width(), picker->fontMetrics().horizontalAdvance("walk-env"));
}

} // namespace
} // namespace pallinor
