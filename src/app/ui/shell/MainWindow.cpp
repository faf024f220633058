/*
 * Lays out a page as a splitter with a sidebar, a centre and, for some pages, a detail column, and
 * builds it anew when the page or the number of columns changes. Column widths are kept per page:
 * they are applied once the window is visible, measured on every resize and written to the store
 * after a pause, before a rebuild or on destruction. Sheets and the help request are bound to
 * shared state that other windows may watch too. A count of windows per state decides when the
 * state is stopped.
 */
#include "app/ui/shell/MainWindow.h"

#include "app/state/AppState.h"
#include "app/ui/containers/ContainerSystemStatusDotView.h"
#include "app/ui/docker/DockerSystemStatusDotView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/AppearancePalette.h"
#include "app/ui/kit/ErrorAlertBinder.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/CopyFileView.h"
#include "app/ui/shell/CenterPanelView.h"
#include "app/ui/shell/ClearBuildLogsSheet.h"
#include "app/ui/shell/DetailPanelView.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MarkdownDocumentSheet.h"
#include "app/ui/shell/MenuPresentationState.h"
#include "app/ui/shell/SidebarView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace pallinor {

namespace {

// How many main windows each state has. Only the last of them to go stops the state, so closing one window
// leaves the others' refresh loop, followed log and running work alone.
std::map<const AppState*, int>& mainWindowsOn() {
    static std::map<const AppState*, int> counts;
    return counts;
}

int clampedWidth(double ideal, const SplitColumnBounds& bounds) {
    return static_cast<int>(std::lround(std::clamp(ideal, bounds.minWidth, bounds.maxWidth)));
}

// Adding the item to the layout moves it from its old parent to the group, which then owns it.
QWidget* labelled(const char* text, QWidget* item, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(QString::fromUtf8(text), group), 0, Qt::AlignVCenter);
    layout->addWidget(item, 0, Qt::AlignVCenter);
    return group;
}

// The Browse Files sheet of the chosen container, or an empty sheet when it is no longer listed.
Sheet* makeFileBrowserSheet(AppState& state, QWidget* window) {
    const std::optional<std::string>& id = state.fileBrowserContainerID();
    // The id may outlive its container, so the row is looked up again when the sheet is made, and
    // no id is treated like an unlisted one.
    if (const ContainerRow* row = id ? state.listedContainer(*id) : nullptr) {
        return new CopyFileView(state.workerPool(), row->id, row->creatorCommand == ObjectCreatorCommand::docker,
                                window);
    }
    return new Sheet(window);
}

} // namespace

// The width store is built from the member, because the parameter has been moved from by then;
// standardDefaults_ must therefore be declared before widthStore_ and must not be null. The state
// has to outlive the window, as the destructor still uses it.
MainWindow::MainWindow(AppState& state, std::shared_ptr<UserDefaults> standardDefaults, bool startsAppState,
                       PallinorCommands commands, QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
    , standardDefaults_(std::move(standardDefaults))
    , widthStore_(*standardDefaults_)
    , startsAppState_(startsAppState)
    , commands_(std::move(commands))
    , splitHost_(new QWidget(this)) {
    ++mainWindowsOn()[&state_];
    setAccessibilityIdentifier(this, "main");
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);
    resize(minimumWindowWidth, minimumWindowHeight);
    auto* hostLayout = new QVBoxLayout(splitHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(splitHost_);
    buildToolbar();
    commands_.install(menuBar());
    bindMenuSheets();

    widthSettleTimer_.setSingleShot(true);
    widthSettleTimer_.setInterval(widthSettleMilliseconds);
    connect(&widthSettleTimer_, &QTimer::timeout, this, &MainWindow::flushMeasuredWidths);

    new ErrorAlertBinder(state, this);
    bindSheet(state, AppStateField::showFileBrowser, &AppStateFields::showFileBrowser,
              &AppStateFields::setShowFileBrowser, this,
              [&state](QWidget* window) { return makeFileBrowserSheet(state, window); });
    observeState(state, this, {AppStateField::appAppearance},
                 [this] { applyAppearance(this, state_.appAppearance()); });
    applyAppearance(this, state.appAppearance());
    // The screens take their colours and cues as they are built: a change of the desktop's options builds the
    // columns anew.
    followAccessibilityDisplayOptions(this, [this] { rebuildSplitView(); });
    // Everything the choice of page and column form reads.
    observeState(state, this,
                 {AppStateField::selectedMenu, AppStateField::showLogsPanel, AppStateField::showCommandPanel,
                  AppStateField::showImageRunPanel, AppStateField::selectedBuildHistoryID,
                  AppStateField::buildHistories},
                 [this] { sync(); });
    // Builds the first set of columns, which showEvent relies on when it applies the widths.
    sync();
}

MainWindow::~MainWindow() {
    // A width measured less than one timer interval ago has not been written yet and would be lost
    // with the window.
    flushMeasuredWidths();
    // The last main window stops the state when it goes, whether or not it started it.
    const auto open = mainWindowsOn().find(&state_);
    // The constructor made the entry, so the lookup succeeds. With two windows on one state the
    // first to go leaves 1 and the state runs on; the second reaches 0 and stops it.
    if (--open->second == 0) {
        // Erasing the entry keeps the map from holding a pointer to a state that may soon be gone.
        mainWindowsOn().erase(open);
        state_.stop();
    }
}

SidebarItem MainWindow::currentPage() const {
    return state_.selectedMenu().value_or(SidebarItem::containers);
}

// A missing selection counts as the containers page, as in currentPage(), so the page and its
// column form always agree. The env page stays at two columns even when the state wants a detail
// panel.
bool MainWindow::usesThreeColumns(const AppState& state) {
    const SidebarItem page = state.selectedMenu().value_or(SidebarItem::containers);
    return !usesSingleColumnLayout(page) && state.selectedMenu() != SidebarItem::env &&
           state.detailPanelShouldBeVisible();
}

double MainWindow::idealWidth(SplitColumnWidth column) const {
    const SplitColumnBounds& bounds = column == SplitColumnWidth::sidebar ? sidebarBounds : detailBounds;
    return widthStore_.width(currentPage(), column, bounds.defaultWidth);
}

void MainWindow::buildToolbar() {
    auto* toolbar = addToolBar(QStringLiteral("Status"));
    setAccessibilityIdentifier(toolbar, "toolbar");
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // QMainWindow offers this action in its context menu; disabling it keeps the toolbar from
    // being hidden there.
    toolbar->toggleViewAction()->setEnabled(false);
    auto* items = new QWidget(toolbar);
    auto* layout = new QHBoxLayout(items);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(20);
    auto* container = new ContainerSystemStatusDotView(state_, items);
    setAccessibilityIdentifier(container, "toolbar.containerStatus");
    container->setAccessibleName(QStringLiteral("Container runtime status"));
    auto* docker = new DockerSystemStatusDotView(state_, items);
    setAccessibilityIdentifier(docker, "toolbar.dockerStatus");
    docker->setAccessibleName(QStringLiteral("Docker runtime status"));
    layout->addWidget(labelled("Container:", container, items), 0, Qt::AlignVCenter);
    layout->addWidget(labelled("Docker:", docker, items), 0, Qt::AlignVCenter);
    items->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toolbar->addWidget(items);
}

// Every main window shows the sheet a menu command asks for; closing any of them clears the request.
void MainWindow::bindMenuSheets() {
    using SheetKind = MenuPresentationState::Sheet;
    MenuPresentationState& menuState = commands_.presentationState;
    HelpSearchNavigation& navigation = commands_.helpSearchNavigation;
    const auto make = [&navigation](SheetKind kind, QWidget* window) -> Sheet* {
        switch (kind) {
        case SheetKind::about:
            return new MarkdownDocumentSheet({.resourceName = "about",
                                              .fallbackTitle = "About Pallinor",
                                              .minimumSize = {460, 300},
                                              .headerIconResourceName = QStringLiteral("AppIcon.icns"),
                                              .showsVersionFooter = true},
                                             navigation, window);
        case SheetKind::acknowledgements:
            return new MarkdownDocumentSheet(
                {.resourceName = "acknowledgements", .fallbackTitle = "Acknowledgements", .minimumSize = {640, 520}},
                navigation, window);
        case SheetKind::clearBuildLogs:
            return new ClearBuildLogsSheet(window);
        }
        // Reached only by a value without a case above.
        return nullptr;
    };
    // Each binding gets its own copy of `make`, since it is called long after this function has
    // returned. A binding counts as active only while the shared value equals its own kind, so at
    // most one of them is active at a time.
    for (const SheetKind kind : {SheetKind::about, SheetKind::acknowledgements, SheetKind::clearBuildLogs}) {
        auto* binding = new SheetBinding(
            this, [&menuState, kind] { return menuState.activeSheet() == kind; },
            [&menuState] { menuState.setActiveSheet(std::nullopt); },
            [make, kind](QWidget* window) { return make(kind, window); });
        connect(&menuState, &MenuPresentationState::activeSheetChanged, binding, &SheetBinding::sync);
        // A window made while a sheet is already requested has missed the signal, so the binding
        // is brought up to date by hand.
        binding->sync();
    }
    connect(&navigation, &HelpSearchNavigation::requestChanged, this, [this, &navigation] {
        // The signal also tells of changes that leave no request, and openHelp may be unset.
        if (navigation.request() && commands_.openHelp) {
            commands_.openHelp();
        }
    });
}

// The observed fields often change without altering the page or the column form; stopping here
// keeps the present widgets, with whatever they hold, instead of replacing them.
void MainWindow::sync() {
    const bool threeColumns = usesThreeColumns(state_);
    if (builtPage_ == currentPage() && builtThreeColumns_ == threeColumns) {
        return;
    }
    rebuildSplitView();
}

void MainWindow::rebuildSplitView() {
    // Has to come before anything is replaced: the pending widths belong to the page still shown
    // in the old splitter.
    flushMeasuredWidths();
    // Resizes during the build are not the user's widths; applyIdealWidths turns measuring on
    // again.
    measuring_ = false;
    if (splitter_) {
        // The old view may be in the middle of the click that changed the page: it goes once that has returned.
        splitter_->hide();
        splitHost_->layout()->removeWidget(splitter_);
        splitter_->deleteLater();
    }
    builtPage_ = currentPage();
    builtThreeColumns_ = usesThreeColumns(state_);

    splitter_ = new QSplitter(Qt::Horizontal, splitHost_);
    setAccessibilityIdentifier(splitter_, "splitView." + std::string(rawValue(*builtPage_)));
    splitter_->setChildrenCollapsible(false);
    sidebar_ = new SidebarView(state_, splitter_);
    sidebar_->setMinimumWidth(static_cast<int>(sidebarBounds.minWidth));
    sidebar_->setMaximumWidth(static_cast<int>(sidebarBounds.maxWidth));
    center_ = new CenterPanelView(state_, splitter_);
    // The old panel is about to be deleted with its splitter, and the other methods take a
    // non-null pointer as the sign of a third column.
    detail_ = nullptr;
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(center_);
    // Only the centre stretches, so resizing the window leaves the side columns at their widths.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    if (builtThreeColumns_) {
        detail_ = new DetailPanelView(state_, splitter_);
        detail_->setMinimumWidth(static_cast<int>(detailBounds.minWidth));
        detail_->setMaximumWidth(static_cast<int>(detailBounds.maxWidth));
        splitter_->addWidget(detail_);
        splitter_->setStretchFactor(2, 0);
        detail_->installEventFilter(this);
    }
    sidebar_->installEventFilter(this);
    splitHost_->layout()->addWidget(splitter_);
    // A hidden window has no final size to divide yet; showEvent applies the widths later because
    // measuring_ is still false.
    if (isVisible()) {
        applyIdealWidths();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown, but the state is started
    // once at most by each window.
    if (startsAppState_ && !startedAppState_) {
        startedAppState_ = true;
        startScreenTask(state_.start());
    }
    // When the window is shown again with the same columns, measuring is still on and the widths
    // the user dragged are left alone.
    if (!measuring_) {
        applyIdealWidths();
    }
}

void MainWindow::applyIdealWidths() {
    // A new splitter has not been through a layout pass, so its width is set here before it is
    // read below.
    splitter_->setGeometry(splitHost_->contentsRect());
    const int sidebar = clampedWidth(idealWidth(SplitColumnWidth::sidebar), sidebarBounds);
    const int detail = detail_ ? clampedWidth(idealWidth(SplitColumnWidth::detail), detailBounds) : 0;
    const int handles = splitter_->handleWidth() * (splitter_->count() - 1);
    // The centre takes what is left: in a splitter 1000 wide with two handles of 5, a sidebar of
    // 200 and a detail column of 300, it gets 490. The floor of 0 covers a window too narrow for
    // the side columns.
    const int centre = std::max(0, splitter_->width() - handles - sidebar - detail);
    QList<int> sizes{sidebar, centre};
    if (detail_) {
        sizes.append(detail);
    }
    splitter_->setSizes(sizes);
    // Set only after setSizes, so that the resizes it causes are not recorded under the previous
    // page.
    measuredPage_ = currentPage();
    measuring_ = true;
    // The first layout of the shown columns is their first measurement.
    columnMeasured(SplitColumnWidth::sidebar, sidebar_->width());
    if (detail_) {
        columnMeasured(SplitColumnWidth::detail, detail_->width());
    }
}

// Qt sends the resize event after the geometry has changed, so width() is already the new value.
// Events of a replaced column match neither pointer and are ignored, and every event is passed on.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && measuring_ && isVisible()) {
        if (watched == sidebar_) {
            columnMeasured(SplitColumnWidth::sidebar, sidebar_->width());
        } else if (watched == detail_ && detail_) {
            columnMeasured(SplitColumnWidth::detail, detail_->width());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Later widths overwrite earlier ones and each call restarts the timer, so a drag through many
// widths is stored once, with its last value, when it has come to rest.
void MainWindow::columnMeasured(SplitColumnWidth column, double width) {
    measuredWidths_[column] = width;
    widthSettleTimer_.start();
}

// Writes under measuredPage_ and not currentPage(), because the selection has already moved on
// when a page change leads here. With nothing measured it writes nothing, so it may be called at
// any time.
void MainWindow::flushMeasuredWidths() {
    widthSettleTimer_.stop();
    for (const auto& [column, width] : measuredWidths_) {
        widthStore_.setWidth(width, measuredPage_, column);
    }
    measuredWidths_.clear();
}

} // namespace pallinor
