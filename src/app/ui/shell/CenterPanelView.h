// CenterPanelView: the main window's centre column: the Refresh row (on every page but Registries and Env
// Manager; disabled while the page loads or a batch action runs) above the screen of the selected page, made once
// with the panel (the main window makes a new panel for each page). A page that hosts the button in its own first
// row (RefreshButtonHost) gets it there instead of a row of its own. Main thread only.
//   auto* centre = new CenterPanelView(state, splitter);
#pragma once

#include "app/model/SidebarItem.h"

#include <QWidget>

class QPushButton;

namespace pallinor {

class AppState;

// Whether the selected page (none counts as Containers) shows the Refresh row.
bool showsRefreshRow(const std::optional<SidebarItem>& selectedMenu);

class CenterPanelView : public QWidget {
    Q_OBJECT

public:
    CenterPanelView(AppState& state, QWidget* parent = nullptr);

    // Null on the pages without the row.
    QPushButton* refreshButton() const { return refresh_; }
    QWidget* pageView() const { return page_; }
    void sync();

private:
    AppState& state_;
    QPushButton* refresh_ = nullptr;
    QWidget* page_ = nullptr;
};

} // namespace pallinor
