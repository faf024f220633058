/*
 * Assembles the question, a divider and the two buttons, and leaves the outcome to the caller.
 * Cancel ends in reject(), while the confirm click is passed on as a signal and does not close the
 * sheet, so work that takes time can run behind it. The message block is a layout of its own, so
 * that what a caller adds lands above the divider.
 */
#include "app/ui/kit/ConfirmationDialog.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/DestructiveButton.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pallinor {

namespace {

// The widest minimum a message may ask for: a text 300 pixels wide gets a minimum of 301 and stays
// on one line, one of 900 gets 520 and wraps.
constexpr int messageMeasureWidth = 520;

} // namespace

ConfirmationDialog::ConfirmationDialog(const std::string& title, const std::string& message,
                                       const std::string& confirmTitle, const std::string& confirmSymbol,
                                       QWidget* parent)
    : Sheet(parent)
    , messageLayout_(new QVBoxLayout)
    , title_(new QLabel(toQString(title), this))
    , message_(new QLabel(toQString(message), this))
    , cancel_(new QPushButton(QStringLiteral("Cancel"), this))
    , confirm_(new QPushButton(toQString(confirmTitle), this)) {
    setWindowTitle(toQString(title));
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    // Names from outside appear in these texts, and plain text shows any markup characters in them
    // as they are.
    title_->setTextFormat(Qt::PlainText);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    // A wrapping label asks only for a narrow column, which broke names inside ("walk-" / "vol"): a message that
    // fits on one line of the reading measure gets that line, a longer one wraps at the measure.
    message_->setMinimumWidth(
        std::min(message_->fontMetrics().horizontalAdvance(message_->text()) + 1, messageMeasureWidth));
    messageLayout_->setSpacing(16);
    messageLayout_->addWidget(title_);
    messageLayout_->addWidget(message_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    setSymbol(cancel_, "xmark");
    setSymbol(confirm_, confirmSymbol);
    styleAsDestructive(confirm_);
    setDefaultButton(confirm_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Signal to signal: each click emits confirmed() again as long as the sheet is open, so a
    // caller that starts work should close it or disable the button.
    connect(confirm_, &QPushButton::clicked, this, &ConfirmationDialog::confirmed);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    // The message layout was made without a parent; adding it here gives it one, and with that an
    // owner.
    layout->addLayout(messageLayout_);
    layout->addWidget(divider);
    layout->addLayout(buttons);
}

} // namespace pallinor
