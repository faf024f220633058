#include "app/ui/shell/PageViews.h"

#include "app/ui/kit/EmptyStateView.h"

#include <string>

namespace pallinor {

namespace {

// The screens of the pages still to be built show their name, so the window can be walked through meanwhile.
QWidget* comingPage(SidebarItem page, QWidget* parent) {
    return new EmptyStateView(std::string(title(page)), std::string(systemImage(page)),
                              "This page is not available in this version yet.", parent);
}

} // namespace

QWidget* makePageView(SidebarItem page, AppState& state, QWidget* parent) {
    static_cast<void>(state);
    switch (page) {
    case SidebarItem::containers:
        // The Containers page: ContainersView(state, parent) takes this place.
        return comingPage(page, parent);
    default:
        return comingPage(page, parent);
    }
}

} // namespace pallinor
