// The bindings between AppState and what the window shows: observation, sheets bound to a flag, the error alert.
#include "app/ui/kit/AlertDialog.h"
#include "app/ui/kit/ErrorAlertBinder.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StateObservation.h"

#include "app/state/AppStateTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Gives each test a fresh state and a window that is already shown, since a child widget counts as
// visible only while its ancestors are.
class StateBindingTest : public test::AppStateTest {
protected:
    void SetUp() override {
        state = makeState();
        window.show();
    }
    void TearDown() override { drain(*state); }

    // Counts visible alerts instead of all of them, because a closed alert can remain a child of
    // the window until its deferred deletion runs.
    int visibleAlerts() const {
        int count = 0;
        for (AlertDialog* alert : window.findChildren<AlertDialog*>()) {
            count += alert->isVisible() ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order, so the window and whatever it owns go while the
    // state they refer to still exists.
    std::unique_ptr<AppState> state;
    QWidget window;
};

TEST_F(StateBindingTest, SyncRunsOnlyForTheFieldsTheScreenShows) {
    int syncs = 0;
    QObject receiver;
    // Two syncs are expected: one for isLoading and one for selectedMenu. The repeated value and
    // the unlisted showLogsPanel add none, and neither does the registration itself.
    observeState(*state, &receiver, {AppStateField::isLoading, AppStateField::selectedMenu}, [&] { ++syncs; });
    state->setIsLoading(true);
    state->setIsLoading(true); // no change, no signal
    state->setShowLogsPanel(true);
    state->setSelectedMenu(SidebarItem::images);
    EXPECT_EQ(syncs, 2);
}

TEST_F(StateBindingTest, ASheetFollowsItsFlagAndClosingItClearsTheFlag) {
    int made = 0;
    SheetBinding* binding =
        bindSheet(*state, AppStateField::showDeleteConfirmation, &AppStateFields::showDeleteConfirmation,
                  &AppStateFields::setShowDeleteConfirmation, &window, [&](QWidget* parent) {
                      ++made;
                      return new Sheet(parent);
                  });
    EXPECT_EQ(binding->sheet(), nullptr);

    state->setShowDeleteConfirmation(true);
    ASSERT_NE(binding->sheet(), nullptr);
    EXPECT_TRUE(binding->sheet()->isVisible());
    // A further sync with the flag still set must find the present sheet and not call the factory
    // again.
    binding->sync();
    EXPECT_EQ(made, 1) << "one sheet per presentation";

    // Closing from the user's side: the sheet goes, and the flag has to follow, or the next set to
    // true would be no change and show nothing.
    QTest::keyClick(binding->sheet(), Qt::Key_Escape);
    EXPECT_FALSE(state->showDeleteConfirmation());
    EXPECT_EQ(binding->sheet(), nullptr);

    state->setShowDeleteConfirmation(true);
    // A QPointer turns null when its object is deleted, which is what the check after the posted
    // deletion relies on.
    QPointer<Sheet> second = binding->sheet();
    ASSERT_TRUE(second);
    // The opposite direction: clearing the flag closes the sheet.
    state->setShowDeleteConfirmation(false);
    EXPECT_EQ(binding->sheet(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second) << "a closed sheet is deleted";
    EXPECT_EQ(made, 2);
}

TEST_F(StateBindingTest, ASecondErrorReplacesTheAlertAndDismissingItClearsOnlyThatError) {
    ErrorAlertBinder binder(*state, &window);
    state->setActiveError(ErrorPresentation("First Failed", "first"));
    ASSERT_NE(binder.alert(), nullptr);
    QPointer<AlertDialog> first = binder.alert();

    state->setActiveError(ErrorPresentation("Second Failed", "second"));
    ASSERT_NE(binder.alert(), nullptr);
    // If the first alert is already deleted, first.data() is null; the assertion above ensures the
    // current alert is not, so the comparison is still meaningful.
    EXPECT_NE(binder.alert(), first.data());
    EXPECT_EQ(visibleAlerts(), 1);
    EXPECT_EQ(binder.alert()->titleLabel()->text(), "Second Failed");
    EXPECT_EQ(binder.alert()->messageLabel()->text(), "second");
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Second Failed") << "closing the first alert kept the newer error";

    // With the newer error showing, OK must clear the state as well as the alert.
    QTest::mouseClick(binder.alert()->okButton(), Qt::LeftButton);
    EXPECT_FALSE(state->activeError());
    EXPECT_EQ(visibleAlerts(), 0);

    state->setActiveError(ErrorPresentation("Third Failed", "third"));
    EXPECT_EQ(visibleAlerts(), 1);
    state->setActiveError(std::nullopt);
    EXPECT_EQ(visibleAlerts(), 0) << "an error cleared elsewhere closes its alert";
}

} // namespace
} // namespace pallinor
