/*
 * Drives a build sheet with scripted path choices. The chooser set in openSheet logs each request
 * and answers at once from the front of the queue, which choose fills just before its click. A
 * test calls openSheet first and closeSheet last, because the sheet is built on the state and
 * owned by the window.
 */
#include "DockerBuildSheetFixture.h"

#include "app/ui/kit/ScreenTasks.h"

#include <QTest>

#include <gtest/gtest.h>

namespace pallinor::test {

void DockerBuildSheetFixture::openSheet(AppStateDependencies dependencies) {
    dependencies.choosePath = [this](const PathChoiceRequest& request, PathChoiceAnswer answer) {
        requests.push_back(request);
        std::optional<std::string> next = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        answer(std::move(next));
    };
    state = std::make_unique<AppState>(std::move(dependencies));
    window = std::make_unique<QWidget>();
    window->resize(900, 820);
    window->show();
    sheet = new DockerBuildNewView(*state, window.get());
    sheet->open();
}

void DockerBuildSheetFixture::closeSheet() {
    // Deleting the window deletes the sheet, its child; the drain then runs while the state still
    // exists.
    window.reset();
    EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
}

void DockerBuildSheetFixture::choose(QPushButton* button, const std::filesystem::path& answer) {
    answers.push_back(answer.string());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
}

void DockerBuildSheetFixture::addEntry(const char* flag, const std::string& value) const {
    ListEditor* editor = sheet->list(flag);
    // A lone blank --tag row is typed into, so no empty tag stays ahead of the value.
    const bool reuseBlankTag = std::string_view(flag) == "--tag" && editor->values() == std::vector<std::string>{""};
    if (!reuseBlankTag) {
        editor->addButton()->click();
    }
    QTest::keyClicks(field(editor, editor->fields().size() - 1), QString::fromStdString(value));
}

QLineEdit* DockerBuildSheetFixture::field(ListEditor* editor, std::size_t position) {
    return static_cast<LineEditListField*>(editor->fields()[position])->lineEdit();
}

} // namespace pallinor::test
