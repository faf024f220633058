// The pages at the size the main window opens at, 1280 by 760, as a new user meets them: nothing they must read
// or press is cut or pushed out of the window, and a page does not jump under the pointer.
#include "app/ui/containers/ContainerActionRow.h"
#include "app/ui/dockerrun/DockerRunView.h"
#include "app/ui/images/ImageActionRow.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/StackTable.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuPresentationState.h"
#include "support/CapturedLog.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"
#include "support/ui/ShownWhole.h"

#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppStateTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace pallinor {
namespace {

class WindowSizeLayoutTest : public test::AppStateTest {
protected:
    // The spacing of 12 under a row and the margins a row of taller controls leaves around a button.
    static constexpr int roomUnderARow = 24;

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

    // The room between the widget and the lowest button or field of the centre column shown above it (or the
    // column's top): what the page leaves empty over it.
    int emptyRoomAbove(const QWidget* widget) const {
        const QWidget* centre = find("center");
        const int top = inWindow(widget).top();
        int lowest = inWindow(centre).top();
        for (const QWidget* control : centre->findChildren<QWidget*>()) {
            const bool pressable = qobject_cast<const QAbstractButton*>(control) != nullptr ||
                                   qobject_cast<const QLineEdit*>(control) != nullptr;
            const QRect shown = inWindow(control);
            if (pressable && control->isVisible() && shown.bottom() < top) {
                lowest = std::max(lowest, shown.bottom() + 1);
            }
        }
        return top - lowest;
    }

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

// While the build runs its header also holds Cancel Build and its status row the spinner: the narrow column's
// fullest header.
TEST_F(WindowSizeLayoutTest, TheBuildPanelsHeaderShowsItsTextsWhole) {
    open(SidebarItem::images);
    state->selectImageIDs({"diagnostics-docker-image-id"});
    BuildHistoryMap histories = state->buildHistories();
    BuildHistoryRecord& build = histories.at("docker::docker-example:latest");
    build.isRunning = true;
    build.completedAt.reset();
    build.exitCode.reset();
    state->setBuildHistories(std::move(histories));
    state->setSelectedBuildHistoryID("docker::docker-example:latest");
    settle();
    test::saveScreenshot(*window, "layout-images-build-panel");
    ASSERT_EQ(find<QPushButton>("buildHistory.cancel")->text(), "Cancel Build");
    for (const char* part : {"buildHistory.title", "buildHistory.subtitle", "buildHistory.status",
                             "buildHistory.updated", "buildHistory.cancel", "buildHistory.close"}) {
        EXPECT_TRUE(test::shownWhole(find(part))) << part;
    }
    EXPECT_EQ(find<QLabel>("buildHistory.subtitle")->text(), "Docker build history");
}

// Its detail is capped to a reading measure: a text that would fit on one line of the page's full width takes two
// there, and the figures under it must still get their room. With no image listed the page asks for one, in such a
// text.
TEST_F(WindowSizeLayoutTest, GetStartedShowsItsThreeFiguresWhole) {
    state->setFirstRunPreviewEnabled(true);
    state->setImages({});
    state->setDockerImages({});
    open(SidebarItem::firstRunPreview);
    ASSERT_NE(labelShowing("Add An Image"), nullptr);
    test::saveScreenshot(*window, "layout-get-started");
    QLabel* detail = nullptr;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().startsWith("A usable runtime is available.")) {
            detail = label;
        }
    }
    ASSERT_NE(detail, nullptr);
    const int oneLine = detail->fontMetrics().horizontalAdvance(detail->text());
    ASSERT_GT(oneLine, detail->maximumWidth()) << "wraps at its measure";
    ASSERT_LT(oneLine, detail->parentWidget()->width()) << "would fit on one line of the page";
    EXPECT_TRUE(test::shownWhole(detail));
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
    // The plugins arrive after the page opened, as they do at start: the lists first say none were reported.
    const std::optional<DockerPluginSnapshot> plugins = state->dockerPlugins();
    state->setDockerPlugins(std::nullopt);
    open(SidebarItem::dockerSystem);
    state->setDockerPlugins(plugins);
    settle();
    test::saveScreenshot(*window, "layout-docker-system");
    QLabel* caption = labelShowing("Socket location detected");
    QLabel* path = labelShowing("/tmp/pallinor-demo.Xa41Ue/engine/docker-engine-private/docker.sock");
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(test::shownWhole(path));
    EXPECT_FALSE(inWindow(caption).intersects(inWindow(path)));
    for (const char* names : {"bridge, overlay", "local, nfs"}) {
        const QLabel* list = labelShowing(QString::fromUtf8(names));
        ASSERT_NE(list, nullptr) << names;
        EXPECT_TRUE(test::shownWhole(list)) << names;
        // In the window's text colour, not the dimmed one of the placeholder they replaced.
        EXPECT_EQ(list->palette().color(QPalette::WindowText).name(QColor::HexArgb),
                  window->palette().color(QPalette::WindowText).name(QColor::HexArgb))
            << names;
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

// The command row keeps its height with or without a selection, so the action row and the table stay put; it
// shares that height with the window's Refresh button, so no empty band lies over Prune Stopped. Also in a font
// large enough that the row's controls are taller than its own minimum.
TEST_F(WindowSizeLayoutTest, TheContainersPageDoesNotMoveWhenARowIsSelected) {
    const QFont testFont = QApplication::font();
    for (const double pointSize : {testFont.pointSizeF(), 20.0}) {
        SCOPED_TRACE(pointSize);
        QFont font = testFont;
        font.setPointSizeF(pointSize);
        QApplication::setFont(font);
        state->setSelectedContainerIDs({});
        open(SidebarItem::containers);
        const std::string suffix = pointSize == testFont.pointSizeF() ? "" : "-large-font";
        test::saveScreenshot(*window, "layout-containers-no-selection" + suffix);
        auto* actions = window->findChild<ContainerActionRow*>();
        const QRect unselected = inWindow(actions);
        const QRect page = inWindow(find("containers.page"));
        EXPECT_LE(emptyRoomAbove(actions), roomUnderARow) << "Prune Stopped lies right under Refresh";
        EXPECT_TRUE(test::shownWhole(find("refresh")));

        state->setSelectedContainerIDs({"diagnostics-container-0001"});
        settle();
        test::saveScreenshot(*window, "layout-containers-selected" + suffix);
        EXPECT_EQ(inWindow(actions), unselected) << "the action row stays put";
        const int commandRow = std::max(32, find("containers.logs")->parentWidget()->height());
        EXPECT_LE(unselected.top() - page.top(), commandRow + 12 + 12) << "the command row's room and the spacing";
        EXPECT_TRUE(test::shownWhole(find("containers.logs")));
        EXPECT_FALSE(window->findChild<QTableView*>()->horizontalHeader()->highlightSections())
            << "the Action title keeps its weight, and its room";
        window.reset();
    }
    QApplication::setFont(testFont);
}

// The command row beside the logs panel: the Refresh button leaves it for the action row, so the command controls
// fit the centre column and the sidebar and the panel keep their widths.
TEST_F(WindowSizeLayoutTest, TheContainersPageBesideTheLogsPanelLeavesTheColumnsTheirWidths) {
    state->setSelectedContainerIDs({"diagnostics-container-0001"});
    open(SidebarItem::containers);
    state->setShowLogsPanel(true);
    settle();
    test::saveScreenshot(*window, "layout-containers-logs-panel");
    ASSERT_NE(window->detail(), nullptr);
    EXPECT_EQ(window->sidebar()->width(), 200);
    EXPECT_EQ(window->detail()->width(), 360);
    for (const char* control : {"refresh", "containers.logs", "containers.delete"}) {
        EXPECT_TRUE(test::shownWhole(find(control))) << control;
    }
}

// The machine command bar keeps its room in the Refresh button's row, so the list starts under the toolbar and stays
// put when a machine is selected.
TEST_F(WindowSizeLayoutTest, TheMachinesListStartsUnderTheToolbarAndDoesNotMove) {
    state = makeState(UITestFixture::phase5bResources);
    open(SidebarItem::machine);
    test::saveScreenshot(*window, "layout-machines-no-selection");
    const auto* list = window->findChild<StackTable*>();
    ASSERT_NE(list, nullptr);
    const QRect toolbar = inWindow(find("machines.create"));
    const QRect unselected = inWindow(list);
    EXPECT_LE(emptyRoomAbove(list), roomUnderARow) << "the toolbar's inset, its divider and the spacing";

    QTest::mouseClick(find("machine.row.dev-machine"), Qt::LeftButton);
    settle();
    test::saveScreenshot(*window, "layout-machines-selected");
    EXPECT_TRUE(test::shownWhole(find("machines.runCommand")));
    EXPECT_EQ(inWindow(find("machines.create")), toolbar);
    EXPECT_EQ(inWindow(list), unselected);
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

// The sets reach the picker after the window is shown, as they do when the store has been read, and a set with a
// longer name can come after the first.
TEST_F(WindowSizeLayoutTest, TheEnvironmentPickerShowsAWholeSetName) {
    state->setEnvironments({});
    open(SidebarItem::env);
    auto* picker = find<QComboBox>("env.picker");
    ASSERT_NE(picker, nullptr);
    std::vector<Environment> sets;
    for (const char* name : {"walk-env", "walk-env-staging-eu"}) {
        SCOPED_TRACE(name);
        sets.push_back({UUID::random(), name, {{"WALK", "1", false}}});
        state->setEnvironments(sets);
        state->setCurrentEnvironmentID(sets.back().id);
        settle();
        test::saveScreenshot(*window, "layout-env-picker");
        ASSERT_EQ(picker->currentText(), name);
        QStyleOptionComboBox option;
        option.initFrom(picker);
        option.editable = false;
        option.currentText = picker->currentText();
        const QRect field =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
        EXPECT_GE(field.width(), picker->fontMetrics().horizontalAdvance(picker->currentText()));
    }
}

} // namespace
} // namespace pallinor
