// CommandField: the text field of a command bar with its empty-command cue. showError focuses the field and
// outlines it in the error red for 0.25 seconds, or, with the desktop's reduce motion on as the cue starts, keeps
// the outline with "Command required" under it until the text is edited. It ideally takes 360 points and never
// less than 240. Main thread only.
//   auto* field = new CommandField("Run a command inside the selected machine", bar);
//   if (command.empty()) field->showError();
#pragma once

#include <QWidget>

#include <string>

class QCheckBox;
class QLineEdit;

namespace pallinor {

class CommandField final : public QWidget {
    Q_OBJECT

public:
    static constexpr int errorFlashMilliseconds = 250;

    CommandField(const QString& placeholder, QWidget* parent = nullptr);

    void showError();
    bool isShowingError() const { return showingError_; }
    // The text without surrounding whitespace and line breaks; the field keeps what was typed.
    std::string trimmedCommand() const;

    QLineEdit* lineEdit() const { return edit_; }
    // The "Command required" line under the field, with its symbol.
    QWidget* requiredLine() const { return requiredLine_; }

private:
    void setShowingError(bool showing);

    QLineEdit* edit_;
    QWidget* requiredLine_;
    bool showingError_ = false;
};

// Checking TTY turns Interactive on and disables it, since a terminal session is always interactive; unchecking
// it enables the box again and leaves it as it is.
void linkTerminalToInteractive(QCheckBox* tty, QCheckBox* interactive);

} // namespace pallinor
