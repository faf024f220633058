/*
 * Stacks the title, the message and a button row in one column. The constructor does all the work:
 * it builds the labels and the button as children of the sheet and ties the button's click to
 * accept(), so the caller has nothing to connect.
 */
#include "app/ui/kit/AlertDialog.h"

#include "app/ui/kit/AccessibilityIdentifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

AlertDialog::AlertDialog(const std::string& title, const std::string& message, QWidget* parent)
    : Sheet(parent)
    , title_(new QLabel(toQString(title), this))
    , message_(new QLabel(toQString(message), this))
    , ok_(new QPushButton(QStringLiteral("OK"), this)) {
    setAccessibilityIdentifier(this, "alert");
    setWindowTitle(toQString(title));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setMinimumWidth(320);
    setAccessibilityIdentifier(ok_, "alert.ok");
    setDefaultButton(ok_);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(title_);
    layout->addWidget(message_);
    layout->addLayout(buttons);
}

} // namespace pallinor
