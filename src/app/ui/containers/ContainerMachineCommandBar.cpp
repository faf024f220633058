/*
 * Lays out a command field, two check boxes and a button in one row, and turns a press of the
 * button into a screen task on the state. The click goes to runCommand, which asks the callback
 * for the machine, then the field for its text, and stops at whichever is absent. The check boxes
 * are read at that moment too, so no copy of their state has to be kept in step.
 */
#include "app/ui/containers/ContainerMachineCommandBar.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/CommandField.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace pallinor {

ContainerMachineCommandBar::ContainerMachineCommandBar(AppState& state,
                                                       std::function<std::optional<std::string>()> selectedMachine,
                                                       QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , selectedMachine_(std::move(selectedMachine))
    , field_(new CommandField("Run a command inside the selected machine", this))
    , tty_(new QCheckBox("TTY", this))
    , interactive_(new QCheckBox("Interactive", this))
    , run_(new QPushButton("Run Command", this)) {
    setMinimumHeight(minimumBarHeight);
    auto* layout = new QHBoxLayout(this);
    // The side margins stay as the style gives them; the vertical ones are zero so that they add
    // nothing to the bar's height.
    layout->setContentsMargins(layout->contentsMargins().left(), 0, layout->contentsMargins().right(), 0);
    layout->setSpacing(8);
    layout->addWidget(field_, 0, Qt::AlignVCenter);
    layout->addWidget(tty_, 0, Qt::AlignVCenter);
    layout->addWidget(interactive_, 0, Qt::AlignVCenter);
    layout->addWidget(run_, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    field_->lineEdit()->setAccessibleName("Machine command");
    setAccessibilityIdentifier(field_->lineEdit(), "machines.command");
    setSymbol(run_, "play.fill");
    setAccessibilityIdentifier(run_, "machines.runCommand");
    // Interactive starts on and TTY off, so a run with untouched boxes passes false, then true, to
    // runMachineCommand.
    interactive_->setChecked(true);
    linkTerminalToInteractive(tty_, interactive_);
    // Return in the field runs nothing: only the button does.
    connect(run_, &QPushButton::clicked, this, [this] { runCommand(); });
}

void ContainerMachineCommandBar::runCommand() {
    // The machine is asked for first: with none selected, even a blank command returns here
    // without showing the field's error.
    const std::optional<std::string> id = selectedMachine_();
    if (!id) {
        return;
    }
    const std::string command = field_->trimmedCommand();
    if (command.empty()) {
        field_->showError();
        return;
    }
    startScreenTask(state_.runMachineCommand(*id, command, tty_->isChecked(), interactive_->isChecked()));
}

} // namespace pallinor
