// SidebarView: the main window's first column: one row per page that the runtimes and features as configured let
// the user reach, in page order, each with its title, its symbol and the identifier "sidebar." + the page's raw
// value. Picking a row calls AppState::selectMenu once (with a refresh); a page that AppState selects by itself is
// highlighted without calling it again. Main thread only.
//   auto* sidebar = new SidebarView(state, splitter);
#pragma once

#include "app/model/SidebarItem.h"

#include <QWidget>

#include <vector>

class QListWidget;

namespace pallinor {

class AppState;

class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(AppState& state, QWidget* parent = nullptr);

    std::vector<SidebarItem> visibleMenuItems() const;
    const std::vector<SidebarItem>& listedItems() const { return listed_; }
    QListWidget* list() const { return list_; }
    void sync();

private:
    void userSelected();

    AppState& state_;
    QListWidget* list_;
    std::vector<SidebarItem> listed_;
};

} // namespace pallinor
