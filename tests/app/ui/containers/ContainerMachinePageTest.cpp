/*
 * Prepares three machines in the fake's model, loads them into the state and then builds the page
 * over that state, so a test begins with its rows in place. Row clicks, searches and menu picks
 * act on that page, and settle() waits for what they started. The menu helpers take their row from
 * the page's visible machines, so a machine filtered out by a search cannot be picked. Apart from
 * SetUp and TearDown, the helpers need showPage() first, except settle(), which needs only the
 * state.
 */
#include "ContainerMachinePageTest.h"

#include "app/ui/containers/ContainerMachineContextMenu.h"
#include "app/ui/kit/ScreenTasks.h"
#include "support/ui/FindById.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace pallinor::test {

namespace {

// Null CPUs or address stand for values the runtime does not report. The boot configuration still
// needs a count, so null CPUs become 2 there, as for "old".
Json machine(const std::string& id, const std::string& status, const Json& cpus, const Json& address, bool isDefault) {
    return {{"id", id},
            {"status", status},
            {"memory", 4294967296},
            {"default", isDefault},
            {"cpus", cpus},
            {"diskSize", 68719476736},
            {"createdDate", "2025-01-02T03:04:05Z"},
            {"ipAddress", address},
            {"bootConfig",
             {{"cpus", cpus.is_null() ? Json(2) : cpus},
              {"memory", 4294967296},
              {"homeMount", "ro"},
              {"virtualization", false},
              {"kernelPath", nullptr}}}};
}

} // namespace

void ContainerMachinePageTest::SetUp() {
    FakeContainerStateTest::SetUp();
    changeState([](Json& model) {
        model["machines"] = Json::array({machine("dev", "running", 4, "192.168.64.10", true),
                                         machine("build", "Running", 2, "192.168.64.11", false),
                                         machine("old", "stopped", nullptr, nullptr, false)});
    });
}

void ContainerMachinePageTest::TearDown() {
    // The page refers to the state and may have tasks running, so it goes before the drain, and
    // the state goes last.
    page_.reset();
    EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    FakeContainerStateTest::TearDown();
}

ContainerMachineView& ContainerMachinePageTest::showPage() {
    state->selectMenu(SidebarItem::machine, false);
    // Waits for the list before the page is built, so the rows exist when the first click looks
    // for them.
    QCoro::waitFor(state->refreshCurrentMenu(true));
    drain(*state);
    page_ = std::make_unique<ContainerMachineView>(*state);
    page_->resize(1000, 500);
    page_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    return *page_;
}

void ContainerMachinePageTest::settle() const {
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);
}

QWidget* ContainerMachinePageTest::row(const std::string& id) const {
    return findWidgetById(QString::fromStdString("machine.row." + id), page_.get());
}

void ContainerMachinePageTest::clickRow(const std::string& id) const {
    QWidget* widget = row(id);
    ASSERT_NE(widget, nullptr) << id;
    QTest::mouseClick(widget, Qt::LeftButton);
}

namespace {

QAction* findItem(const QMenu& menu, const QString& title) {
    // actions() returns a new list at each call; the copy makes both iterators belong to the same
    // one.
    const QList<QAction*> actions = menu.actions();
    const auto found =
        std::find_if(actions.begin(), actions.end(), [&](const QAction* action) { return action->text() == title; });
    return found == actions.end() ? nullptr : *found;
}

} // namespace

void ContainerMachinePageTest::triggerMenuItem(const std::string& id, const QString& title) const {
    // The copy keeps the found row valid while the menu is built and its action runs.
    const std::vector<MachineRow> machines = page_->visibleMachines();
    const auto found =
        std::find_if(machines.begin(), machines.end(), [&](const MachineRow& machine) { return machine.id == id; });
    ASSERT_NE(found, machines.end()) << id;
    const std::unique_ptr<QMenu> menu(makeMachineContextMenu(*page_, *state, *found, page_.get()));
    QAction* item = findItem(*menu, title);
    ASSERT_NE(item, nullptr) << title.toStdString();
    item->trigger();
}

bool ContainerMachinePageTest::menuItemEnabled(const std::string& id, const QString& title) const {
    for (const MachineRow& machine : page_->visibleMachines()) {
        if (machine.id == id) {
            const std::unique_ptr<QMenu> menu(makeMachineContextMenu(*page_, *state, machine, page_.get()));
            QAction* item = findItem(*menu, title);
            // A missing item reads as disabled, so a false result does not prove that the item
            // exists.
            return item != nullptr && item->isEnabled();
        }
    }
    // A row that is not shown fails the test, so it cannot pass for a disabled item.
    ADD_FAILURE() << id << " is not shown";
    return false;
}

void ContainerMachinePageTest::search(const QString& text) const {
    // Replaces the earlier search; keyClicks alone would add to it.
    page_->searchField()->clear();
    page_->searchField()->setFocus();
    QTest::keyClicks(page_->searchField(), text);
}

} // namespace pallinor::test
