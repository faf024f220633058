/*
 * Gives the settings tests a state and real windows, and turns the path dialog into a queue that
 * the test controls. A request made by a screen is recorded together with its reply, and answer()
 * later takes the oldest reply, calls it and waits for the tasks that follow from it. The teardown
 * reverses this: it drops open replies, drains the tasks, and only then removes the windows and
 * the state.
 */
#include "SettingsScreenTest.h"

#include "app/ui/kit/ScreenTasks.h"

#include <QTest>
#include <QVBoxLayout>

#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace pallinor::test {

void SettingsScreens::tearDownScreens() {
    // Unanswered choices count as cancelled, so the tasks waiting on them end.
    pendingAnswers_.clear();
    drainScreens();
    if (state) {
        drain(*state);
    }
    // The windows own the forms, which refer to the state, so they have to go first.
    windows_.clear();
    state.reset();
}

void SettingsScreens::makeStateWith(const std::function<void(AppStateDependencies&)>& change) {
    AppStateDependencies dependencies = makeDependencies();
    dependencies.choosePath = [this](const PathChoiceRequest& request, PathChoiceAnswer reply) {
        requests.push_back(request);
        pendingAnswers_.push_back(std::move(reply));
    };
    // Runs after the recording chooser is installed, so a test may replace even that.
    if (change) {
        change(dependencies);
    }
    state = std::make_unique<AppState>(std::move(dependencies));
}

void SettingsScreens::answer(std::optional<std::string> path) {
    ASSERT_FALSE(pendingAnswers_.empty()) << "nothing was asked";
    // Taken out of the queue before it is called, so a request made during the reply simply joins
    // the end.
    PathChoiceAnswer reply = std::move(pendingAnswers_.front());
    pendingAnswers_.erase(pendingAnswers_.begin());
    reply(std::move(path));
    drainScreens();
}

QAbstractButton* SettingsScreens::button(const QWidget* root, const QString& text, int occurrence) {
    std::vector<QAbstractButton*> matches;
    for (QAbstractButton* each : root->findChildren<QAbstractButton*>()) {
        if (each->text() == text && each->isVisibleTo(root)) {
            matches.push_back(each);
        }
    }
    // In reading order, as the user sees them.
    std::sort(matches.begin(), matches.end(), [root](QAbstractButton* left, QAbstractButton* right) {
        // Positions are mapped to root because buttons may have different parents; y is compared
        // before x.
        const QPoint a = left->mapTo(root, QPoint());
        const QPoint b = right->mapTo(root, QPoint());
        return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
    });
    if (occurrence >= static_cast<int>(matches.size())) {
        ADD_FAILURE() << "no button " << text.toStdString() << " #" << occurrence;
        return nullptr;
    }
    return matches[static_cast<std::size_t>(occurrence)];
}

void SettingsScreens::drainScreens() {
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
}

void SettingsScreens::showWindow(QWidget* widget) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the window the parent of the widget, so deleting the window deletes the
    // widget too.
    layout->addWidget(widget);
    window->resize(760, 720);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    windows_.push_back(std::move(window));
}

} // namespace pallinor::test
