// ContainerMachinePageTest: the fixture of the machines page's tests: an AppState on the fake `container`
// (externalBinary mode, Docker off) listing three machines ("dev", running and the default; "build", whose status
// "Running" differs in letter case; "old", stopped, with no CPUs or address reported), the page shown in an
// offscreen window, and helpers that click rows, pick context-menu items and let what a control started end.
//   TEST_F(ContainerMachinePageTest, X) { ContainerMachineView& page = showPage(); clickRow("dev"); ... }
#pragma once

#include "app/state/FakeContainerStateTest.h"
#include "app/ui/containers/ContainerMachineView.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QAction;

namespace pallinor::test {

class ContainerMachinePageTest : public FakeContainerStateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the machines as the sidebar does, then shows a new page.
    ContainerMachineView& showPage();
    // Runs screen tasks and the state's tasks to their end.
    void settle() const;
    QWidget* row(const std::string& id) const;
    void clickRow(const std::string& id) const;
    // Triggers the item of the row's context menu, built as the page builds it.
    void triggerMenuItem(const std::string& id, const QString& title) const;
    // The row's context-menu item of that title, enabled or not.
    bool menuItemEnabled(const std::string& id, const QString& title) const;
    void search(const QString& text) const;

    std::unique_ptr<ContainerMachineView> page_;
};

} // namespace pallinor::test
