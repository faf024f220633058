#include "app/ui/containers/ContainerCommandRow.h"

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pallinor {
namespace {

class CommandField final : public QLineEdit {
public:
    static constexpr int idealWidth = 360;
    using QLineEdit::QLineEdit;
    QSize sizeHint() const override { return {idealWidth, QLineEdit::sizeHint().height()}; }
};

} // namespace

ContainerCommandRow::ContainerCommandRow(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , content_(new QWidget(this))
    , logs_(new QPushButton("Logs", content_))
    , field_(new CommandField(content_))
    , requiredLine_(new QWidget(content_))
    , tty_(new QCheckBox("TTY", content_))
    , interactive_(new QCheckBox("Interactive", content_))
    , run_(new QPushButton("Run Command", content_)) {
    setMinimumHeight(minimumRowHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content_);

    auto* fieldBlock = new QVBoxLayout;
    fieldBlock->setSpacing(4);
    fieldBlock->addWidget(field_);
    fieldBlock->addWidget(requiredLine_);
    auto* layout = new QHBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(logs_);
    layout->addLayout(fieldBlock);
    layout->addWidget(tty_);
    layout->addWidget(interactive_);
    layout->addWidget(run_);
    layout->addStretch(1);

    setSymbol(logs_, "doc.text");
    setSymbol(run_, "terminal");
    setAccessibilityIdentifier(logs_, "containers.logs");
    field_->setMinimumWidth(240);
    field_->setPlaceholderText("Run a command inside the selected container");
    field_->setAccessibleName("Container command");
    auto* requiredSymbol = new QLabel(requiredLine_);
    auto* requiredText = new QLabel("Command required", requiredLine_);
    QFont caption = requiredText->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    requiredText->setFont(caption);
    requiredText->setStyleSheet(QString("color: %1;").arg(errorRed(this).name()));
    setSymbol(requiredSymbol, "exclamationmark.circle", QFontMetrics(caption).height());
    auto* requiredLayout = new QHBoxLayout(requiredLine_);
    requiredLayout->setContentsMargins(0, 0, 0, 0);
    requiredLayout->setSpacing(4);
    requiredLayout->addWidget(requiredSymbol);
    requiredLayout->addWidget(requiredText);
    requiredLayout->addStretch(1);
    requiredLine_->hide();
    interactive_->setChecked(true);

    connect(logs_, &QPushButton::clicked, this, [this] {
        if (const auto id = selectedContainerID()) {
            state_.showLogs(*id);
        }
    });
    connect(run_, &QPushButton::clicked, this, [this] { runCommand(); });
    // Return in the field runs nothing: only the button does.
    connect(field_, &QLineEdit::textChanged, this, [this] { setShowingError(false); });
    connect(tty_, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !interactive_->isChecked()) {
            interactive_->setChecked(true);
        }
        interactive_->setEnabled(!on);
    });

    observeState(state, this, {AppStateField::selectedContainerIDs}, [this] { sync(); });
    sync();
}

void ContainerCommandRow::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    setShowingError(showingError_);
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
    const std::string command = trimmingWhitespaceAndNewlines(field_->text().toStdString());
    if (command.empty()) {
        showCommandFieldError();
        return;
    }
    startScreenTask(state_.runContainerCommand(*id, command, tty_->isChecked(), interactive_->isChecked()));
}

void ContainerCommandRow::showCommandFieldError() {
    field_->setFocus();
    setShowingError(true);
    if (reduceMotion_) {
        return;
    }
    QTimer::singleShot(errorFlashMilliseconds, this, [this] { setShowingError(false); });
}

void ContainerCommandRow::setShowingError(bool showing) {
    showingError_ = showing;
    requiredLine_->setVisible(showing && reduceMotion_);
    if (!showing) {
        field_->setStyleSheet({});
        return;
    }
    const AccessibleTheme theme = accessibleTheme(this);
    QColor fill = errorRed(this);
    fill.setAlphaF(theme.increaseContrast || theme.reduceTransparency ? 0.26F : 0.12F);
    field_->setStyleSheet(QString("QLineEdit { border: %1px solid %2; border-radius: 6px; background-color: %3; }")
                              .arg(theme.increaseContrast ? 3 : 2)
                              .arg(errorRed(this).name(), fill.name(QColor::HexArgb)));
}

} // namespace pallinor
