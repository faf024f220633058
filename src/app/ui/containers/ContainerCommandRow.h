// ContainerCommandRow: the command row of the Containers page. With exactly one container selected it shows the
// Logs button, the command field, the TTY and Interactive check boxes and Run Command; otherwise those are hidden
// but keep their height, so the rows below do not move, and a button placed at its trailing end (the window's
// Refresh, while the page puts it here) keeps the row from being an empty band. Run Command sends the trimmed command
// (the field keeps what was typed); a blank command runs nothing and flashes the field in the error red for 0.25
// seconds, or, with reduce motion on, keeps it red with "Command required" under it until the text is edited. Checking
// TTY turns Interactive on and disables it. The check boxes and the text are the row's own and start afresh with it.
// Main thread only; the state outlives the row.
//   auto* command = new ContainerCommandRow(state, page);
#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace pallinor {

class AppState;
class CommandField;

class ContainerCommandRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumRowHeight = 32;

    explicit ContainerCommandRow(AppState& state, QWidget* parent = nullptr);

    // Shows or hides the command controls after the selection; idempotent.
    void sync();

    // Puts the button at the row's trailing end; the row takes it over from its former row.
    void addTrailingButton(QPushButton* button);

    void runCommand();
    void showCommandFieldError();
    bool isCommandFieldShowingError() const;

    QPushButton* logsButton() const { return logs_; }
    QLineEdit* commandField() const;
    QCheckBox* ttyCheckBox() const { return tty_; }
    QCheckBox* interactiveCheckBox() const { return interactive_; }
    QPushButton* runCommandButton() const { return run_; }
    // The "Command required" line under the field, with its symbol.
    QWidget* commandRequiredLine() const;

private:
    std::optional<std::string> selectedContainerID() const;

    AppState& state_;
    QHBoxLayout* layout_;
    QWidget* content_;
    QPushButton* logs_;
    CommandField* field_;
    QCheckBox* tty_;
    QCheckBox* interactive_;
    QPushButton* run_;
};

} // namespace pallinor
