/*
 * Shows and clears the empty-command cue through one method, setShowingError, which keeps the
 * flag, the outline and the line under the field in step. showError turns the cue on; an edit, or
 * a timer when motion is not reduced, turns it off. Whether a command is empty is for the caller
 * to judge, from trimmedCommand.
 */
#include "app/ui/kit/CommandField.h"

#include "app/base/UnicodeText.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace pallinor {
namespace {

class IdealWidthLineEdit final : public QLineEdit {
public:
    // Only the preferred width is replaced; the height stays the style's own, and a layout may
    // still shrink the field to the minimum set in the constructor.
    static constexpr int idealWidth = 360;
    using QLineEdit::QLineEdit;
    QSize sizeHint() const override { return {idealWidth, QLineEdit::sizeHint().height()}; }
};

QWidget* makeRequiredLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* symbol = new QLabel(line);
    auto* text = new QLabel("Command required", line);
    applyTextStyle(text, TextStyle::caption);
    followTextColor(text, &errorTextRed);
    // The symbol is sized from the label's font, so the caption style has to be applied before
    // this.
    setSymbol(symbol, "exclamationmark.circle", QFontMetrics(text->font()).height());
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(symbol);
    layout->addWidget(text);
    layout->addStretch(1);
    // A hidden widget takes no room in the layout, so the field sits alone until the cue needs the
    // line.
    line->hide();
    return line;
}

} // namespace

CommandField::CommandField(const QString& placeholder, QWidget* parent)
    : QWidget(parent)
    , edit_(new IdealWidthLineEdit(this))
    , requiredLine_(makeRequiredLine(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(edit_);
    layout->addWidget(requiredLine_);
    edit_->setMinimumWidth(240);
    edit_->setPlaceholderText(placeholder);
    connect(edit_, &QLineEdit::textChanged, this, [this] { setShowingError(false); });
}

std::string CommandField::trimmedCommand() const {
    return trimmingWhitespaceAndNewlines(edit_->text().toStdString());
}

void CommandField::showError() {
    edit_->setFocus();
    setShowingError(true);
    if (systemReducesMotion()) {
        return;
    }
    // With the field as its context the timer is dropped if the field is deleted first.
    QTimer::singleShot(errorFlashMilliseconds, this, [this] { setShowingError(false); });
}

void CommandField::setShowingError(bool showing) {
    showingError_ = showing;
    requiredLine_->setVisible(showing && systemReducesMotion());
    if (!showing) {
        // An empty sheet gives the field back its normal look.
        edit_->setStyleSheet({});
        return;
    }
    const AccessibleTheme theme = accessibleTheme(this);
    QColor fill = errorRed(this);
    // Raised contrast or reduced transparency each suffice for the stronger tint. The alpha
    // reaches the style sheet only through the HexArgb name below; the plain name() would drop it.
    fill.setAlphaF(theme.increaseContrast || theme.reduceTransparency ? 0.26F : 0.12F);
    edit_->setStyleSheet(QString("QLineEdit { border: %1px solid %2; border-radius: 6px; background-color: %3; }")
                             .arg(theme.increaseContrast ? 3 : 2)
                             .arg(errorRed(this).name(), fill.name(QColor::HexArgb)));
}

void linkTerminalToInteractive(QCheckBox* tty, QCheckBox* interactive) {
    // The box is the connection's context, so the captured pointer is not used after its deletion.
    // Only a toggle acts: a TTY box already checked when linked changes nothing until it is next
    // switched.
    QObject::connect(tty, &QCheckBox::toggled, interactive, [interactive](bool on) {
        if (on) {
            interactive->setChecked(true);
        }
        interactive->setEnabled(!on);
    });
}

} // namespace pallinor
