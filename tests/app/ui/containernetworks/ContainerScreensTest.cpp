/*
 * Puts the container pages through their paces for tests: entries go into the fake runtime's
 * model, a load brings its list into the state, and the page built on that state is shown in a
 * window and driven by key events. An entry has to be added before a load to appear in that load's
 * list. What a click starts runs as tasks, so settle has to come between the click and the checks
 * on its results.
 */
#include "ContainerScreensTest.h"

#include "app/ui/kit/ScreenTasks.h"

#include <QTest>

#include <qcoro/qcorotask.h>

namespace pallinor::test {

void ContainerScreensTest::TearDown() {
    // The page goes first, while the state it was built on still exists, and leftover screen tasks
    // are drained before the base class tears down its part.
    page_.reset();
    EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    FakeContainerStateTest::TearDown();
}

void ContainerScreensTest::loadPage(SidebarItem item) {
    state->selectMenu(item, false);
    QCoro::waitFor(state->refreshCurrentMenu(true));
    drain(*state);
}

void ContainerScreensTest::showInWindow(std::unique_ptr<ContainerResourcePage> page) {
    page_ = std::move(page);
    page_->resize(900, 500);
    page_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
}

void ContainerScreensTest::settle() const {
    // Screen tasks are drained first because they may start work on the state, which the second
    // drain then finishes. A failed assertion returns here and skips that second drain.
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);
}

void ContainerScreensTest::type(QLineEdit* field, const QString& text) {
    field->setFocus();
    // Moves the cursor to the end without selecting, so the keys append to the field's text
    // instead of replacing it.
    field->end(false);
    QTest::keyClicks(field, text);
}

void ContainerScreensTest::clearByKeys(QLineEdit* field) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
}

void ContainerScreensTest::addNetwork(const std::string& name, const std::string& subnet) const {
    changeState([&](Json& model) {
        model["networks"].push_back(
            {{"id", name},
             {"configuration",
              {{"labels", Json::object()},
               {"mode", "nat"},
               {"name", name},
               {"options", Json::object()},
               {"plugin", "container-network-vmnet"},
               {"ipv4Subnet", subnet},
               {"creationDate", "2025-01-01T00:00:00Z"}}},
             {"status", {{"ipv4Gateway", subnet.substr(0, subnet.rfind('.')) + ".1"}, {"ipv4Subnet", subnet}}}});
    });
}

void ContainerScreensTest::addVolume(const std::string& name) const {
    changeState([&](Json& model) {
        model["volumes"].push_back({{"id", name},
                                    {"configuration",
                                     {{"driver", "local"},
                                      {"name", name},
                                      {"source", (stateDirectory() / "volumes" / name).string()},
                                      {"sizeInBytes", 1073741824}}}});
    });
}

} // namespace pallinor::test
