#include "app/ui/containers/ContainerCommandRow.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/CommandField.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace pallinor {

ContainerCommandRow::ContainerCommandRow(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , layout_(new QHBoxLayout(this))
    , content_(new QWidget(this))
    , logs_(new QPushButton("Logs", content_))
    , field_(new CommandField("Run a command inside the selected container", content_))
    , tty_(new QCheckBox("TTY", content_))
    , interactive_(new QCheckBox("Interactive", content_))
    , run_(new QPushButton("Run Command", content_)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    layout_->addWidget(content_, 1);
    // Keeps a trailing button at the end also while the controls are hidden.
    layout_->addStretch(0);

    auto* layout = new QHBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(logs_);
    layout->addWidget(field_);
    layout->addWidget(tty_);
    layout->addWidget(interactive_);
    layout->addWidget(run_);
    layout->addStretch(1);

    setSymbol(logs_, "doc.text");
    setSymbol(run_, "terminal");
    setAccessibilityIdentifier(logs_, "containers.logs");
    field_->lineEdit()->setAccessibleName("Container command");
    interactive_->setChecked(true);

    connect(logs_, &QPushButton::clicked, this, [this] {
        if (const auto id = selectedContainerID()) {
            state_.showLogs(*id);
        }
    });
    connect(run_, &QPushButton::clicked, this, [this] { runCommand(); });
    // Return in the field runs nothing: only the button does.
    linkTerminalToInteractive(tty_, interactive_);

    // Empty, the row keeps the height the controls take when they show (at least the row's own minimum), so the rows
    // under it stay where they are when a row is selected, whatever the font makes of the controls' height.
    setMinimumHeight(std::max(minimumRowHeight, content_->sizeHint().height()));

    observeState(state, this, {AppStateField::selectedContainerIDs}, [this] { sync(); });
    sync();
}

bool ContainerCommandRow::isCommandFieldShowingError() const {
    return field_->isShowingError();
}

QLineEdit* ContainerCommandRow::commandField() const {
    return field_->lineEdit();
}

QWidget* ContainerCommandRow::commandRequiredLine() const {
    return field_->requiredLine();
}

void ContainerCommandRow::addTrailingButton(QPushButton* button) {
    layout_->addWidget(button);
}

void ContainerCommandRow::sync() {
    const bool single = selectedContainerID().has_value();
    content_->setVisible(single);
    logs_->setEnabled(single);
}

std::optional<std::string> ContainerCommandRow::selectedContainerID() const {
    const IdentifierSet& ids = state_.selectedContainerIDs();
    if (ids.size() != 1) {
        return std::nullopt;
    }
    return *ids.begin();
}

void ContainerCommandRow::runCommand() {
    const auto id = selectedContainerID();
    if (!id) {
        return;
    }
    const std::string command = field_->trimmedCommand();
    if (command.empty()) {
        showCommandFieldError();
        return;
    }
    startScreenTask(state_.runContainerCommand(*id, command, tty_->isChecked(), interactive_->isChecked()));
}

void ContainerCommandRow::showCommandFieldError() {
    field_->showError();
}

} // namespace pallinor
