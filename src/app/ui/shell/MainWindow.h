// MainWindow: the root of every main window: a split view of the sidebar, the centre column and, when the page
// has something to show there, the detail column; the toolbar with the two runtime status items; the alert of
// AppState.activeError, the Browse Files sheet and the menu bar's sheets; it opens the help window whenever the
// Help-menu search publishes a new request. The split view is made anew for each page and for each change
// between its two- and three-column forms; the sidebar and detail widths are kept per page in the window's own
// SplitViewWidthStore over the user's standard settings (also in interface test runs). The widths are applied
// once the window is shown, each clamped to its column's bounds, and measured only after that; a drag hands its
// widths to the store once it pauses, so the settings file is not rewritten for every pixel. Any number of main
// windows may share one state: each starts it when first shown, and only the last of them to go stops it, so the
// others go on refreshing. Main thread only.
//   auto* window = new MainWindow(state, standardDefaults, launch.startsAppState(), awsEnabled, commands);
//   window->show();
#pragma once

#include "app/model/SidebarItem.h"
#include "app/model/SplitViewWidthStore.h"
#include "app/settings/UserDefaults.h"
#include "app/ui/shell/PallinorCommands.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSplitter;

namespace pallinor {

class AppState;
class CenterPanelView;
class DetailPanelView;
class SidebarView;

struct SplitColumnBounds {
    double defaultWidth;
    double minWidth;
    double maxWidth;
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int minimumWindowWidth = 1280;
    static constexpr int minimumWindowHeight = 760;
    static constexpr SplitColumnBounds sidebarBounds{200, 160, 320};
    static constexpr SplitColumnBounds detailBounds{360, 280, 1000};
    // How long a drag must pause before its widths reach the store.
    static constexpr int widthSettleMilliseconds = 300;

    MainWindow(AppState& state, std::shared_ptr<UserDefaults> standardDefaults, bool startsAppState,
               PallinorCommands commands, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The selected page, Containers when none is.
    SidebarItem currentPage() const;
    // Three columns: a page with a detail column (not single-column, not Env Manager) while AppState wants it.
    static bool usesThreeColumns(const AppState& state);
    bool showsDetailColumn() const { return detail_ != nullptr; }
    bool startsAppState() const { return startsAppState_; }

    QSplitter* splitView() const { return splitter_; }
    SidebarView* sidebar() const { return sidebar_; }
    CenterPanelView* center() const { return center_; }
    DetailPanelView* detail() const { return detail_; }
    SplitViewWidthStore& widthStore() { return widthStore_; }
    // The width the store gives the column of the current page, before the column's bounds apply.
    double idealWidth(SplitColumnWidth column) const;
    // Hands measured widths to the store now instead of after the pause.
    void flushMeasuredWidths();

    void sync();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void bindMenuSheets();
    void rebuildSplitView();
    void applyIdealWidths();
    void columnMeasured(SplitColumnWidth column, double width);

    AppState& state_;
    std::shared_ptr<UserDefaults> standardDefaults_;
    SplitViewWidthStore widthStore_;
    const bool startsAppState_;
    PallinorCommands commands_;

    QWidget* splitHost_;
    QSplitter* splitter_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    CenterPanelView* center_ = nullptr;
    DetailPanelView* detail_ = nullptr;
    std::optional<SidebarItem> builtPage_;
    bool builtThreeColumns_ = false;

    bool measuring_ = false;
    bool startedAppState_ = false; // start() once, when first shown
    SidebarItem measuredPage_ = SidebarItem::containers;
    std::map<SplitColumnWidth, double> measuredWidths_;
    QTimer widthSettleTimer_;
};

} // namespace pallinor
