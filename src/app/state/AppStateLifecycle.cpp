#include "app/state/AppState.h"

namespace pallinor {

// Only the page itself changes for now; the selections, panels and loops that follow a page come with the
// lifecycle.
void AppState::selectMenu(std::optional<SidebarItem> item, bool refresh) {
    static_cast<void>(refresh);
    setSelectedMenu(item);
}

} // namespace pallinor
