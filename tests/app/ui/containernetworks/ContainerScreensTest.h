// ContainerScreensTest: the fixture of the container runtime's networks and volumes screens: an AppState on the
// fake `container` (externalBinary mode, Docker off), a page of either kind shown in a real offscreen window, and
// the helpers that type as a user types and let what a control started run to its end.
//   TEST_F(ContainerScreensTest, X) { auto& page = showPage<ContainerNetworkView>(SidebarItem::network); ... }
#pragma once

#include "app/state/FakeContainerStateTest.h"
#include "app/ui/kit/ContainerResourcePage.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace pallinor::test {

class ContainerScreensTest : public FakeContainerStateTest {
protected:
    void TearDown() override;

    // Selects the page as the sidebar does and loads its list, then shows a new page of that kind.
    template<class Page>
    Page& showPage(SidebarItem item) {
        loadPage(item);
        auto page = std::make_unique<Page>(*state);
        Page& shown = *page;
        showInWindow(std::move(page));
        return shown;
    }
    void loadPage(SidebarItem item);
    void showInWindow(std::unique_ptr<ContainerResourcePage> page);
    // Opens the page's create sheet with its Create button.
    template<class Sheet>
    Sheet& openCreateSheet(ContainerResourcePage& page) {
        page.createButton()->click();
        auto* sheet = qobject_cast<Sheet*>(page.createSheet());
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }

    // Runs screen tasks and the state's tasks to their end.
    void settle() const;
    // Keys typed into the field, as the user types them (textEdited follows each).
    static void type(QLineEdit* field, const QString& text);
    static void clearByKeys(QLineEdit* field);
    // Adds a network or a volume to the fake's state, as the runtime would list it.
    void addNetwork(const std::string& name, const std::string& subnet) const;
    void addVolume(const std::string& name) const;

    std::unique_ptr<ContainerResourcePage> page_;
};

} // namespace pallinor::test
