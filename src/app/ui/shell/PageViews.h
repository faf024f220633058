// PageViews: the one factory of the screen each sidebar page shows in the main window's centre column. Each call
// makes the page's screen afresh, with its own view-local state at its starting values; a value outside the
// enumeration throws std::invalid_argument. Main thread only.
//   QWidget* page = makePageView(SidebarItem::containers, state, centre);
#pragma once

#include "app/model/SidebarItem.h"

class QWidget;

namespace pallinor {

class AppState;

QWidget* makePageView(SidebarItem page, AppState& state, QWidget* parent);

} // namespace pallinor
