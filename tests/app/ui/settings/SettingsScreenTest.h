// SettingsScreens: a state for the settings form and the Get Started page, whose path chooser records each
// request and keeps its answer for the test to give (at once, later, or never); screens are shown in a real
// offscreen window. Teardown waits for the screens' and the state's tasks, so none outlives the test.
// SettingsScreenTest is the plain fixture; one of another base (the Docker peer) adds SettingsScreens.
//   TEST_F(SettingsScreenTest, X) { auto* form = show(new PreferencesView(*state)); click(...); answer("/bin/sh"); }
#pragma once

#include "app/state/AppStateTestSupport.h"

#include "app/state/PathChoicePrompt.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallinor::test {

class SettingsScreens : public AppStateHarness {
public:
    // Call from the fixture's TearDown.
    void tearDownScreens();

    // The state on the harness's dependencies, with the recording chooser; `change` may alter them first.
    void makeStateWith(const std::function<void(AppStateDependencies&)>& change = {});
    // Shows the widget in its own window, sized for a settings window, until the test ends.
    template<class Widget>
    Widget* show(Widget* widget) {
        showWindow(widget);
        return widget;
    }
    // Answers the oldest unanswered request.
    void answer(std::optional<std::string> path);
    // The visible button (or check box) under `root` whose text is `text`, the `occurrence`th in reading order;
    // fails the test when there is none.
    static QAbstractButton* button(const QWidget* root, const QString& text, int occurrence = 0);
    static void drainScreens();

    std::unique_ptr<AppState> state;
    std::vector<PathChoiceRequest> requests;

private:
    void showWindow(QWidget* widget);

    std::vector<PathChoiceAnswer> pendingAnswers_;
    std::vector<std::unique_ptr<QWidget>> windows_;
};

class SettingsScreenTest : public ::testing::Test, public SettingsScreens {
protected:
    void TearDown() override { tearDownScreens(); }
};

} // namespace pallinor::test
