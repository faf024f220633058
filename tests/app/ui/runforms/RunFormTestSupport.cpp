/*
 * Keeps the form's life inside that of the state it is built on: SetUp fills the state before
 * remakeForm makes the view, and TearDown drops the view before the base class tears down. Tests
 * act through clicks and key events, so the rows' own handlers write the options. pressRun then
 * waits for the work it started, so the recorded calls can be read at once.
 */
#include "RunFormTestSupport.h"

#include "app/ui/kit/ScreenTasks.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace pallinor::test {

void RunFormTest::SetUp() {
    FakeContainerStateTest::SetUp();
    state->setImages(
        {ImageRow{.id = "id-alpine", .name = testImageName, .creatorCommand = ObjectCreatorCommand::container}});
    state->selectImageIDs({"id-alpine"});
    remakeForm();
}

void RunFormTest::TearDown() {
    form.reset();
    FakeContainerStateTest::TearDown();
}

void RunFormTest::remakeForm() {
    form = std::make_unique<ContainerRunView>(*state);
    form->resize(760, 900);
    form->show();
}

void RunFormTest::turnOn(const char* flag) const {
    // A click flips the box, so a second call switches the option off again.
    row(flag)->toggle()->click();
}

void RunFormTest::type(const char* flag, const QString& text) const {
    // One key event per character with its text, as an input method delivers it; QTest's own clicks know only
    // ASCII keys.
    QLineEdit* field = static_cast<SingleValueOptionRow*>(row(flag))->field();
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(field, &press);
    }
}

std::vector<std::string> RunFormTest::shownMessages(const char* flag) const {
    std::vector<std::string> shown;
    for (const InlineErrorLabel* label : row(flag)->findChildren<InlineErrorLabel*>()) {
        // Asks about visibility relative to the form, so a label inside a hidden field block does
        // not count.
        if (label->isVisibleTo(form.get())) {
            shown.push_back(label->text().toStdString());
        }
    }
    return shown;
}

void RunFormTest::pressRun() const {
    QTest::mouseClick(form->runButton(), Qt::LeftButton);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state);
}

} // namespace pallinor::test
