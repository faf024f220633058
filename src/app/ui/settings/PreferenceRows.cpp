/*
 * Builds the small rows and controls that settings sections are put together from. The two row
 * classes keep a pointer to the child they change later, so an owner creates a row once and then
 * feeds it new values. The free functions build a widget under the given parent and hand it back
 * without keeping track of it. showUnlessFocused is the odd one out: it creates nothing and copies
 * a state value into an existing field.
 */
#include "app/ui/settings/PreferenceRows.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pallinor {

namespace {

// Fixes the format because a QLabel left to itself guesses it, and a label or value that happened
// to contain tags would be rendered as markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PreferenceStatusRow::PreferenceStatusRow(const QString& label, QWidget* parent)
    : QWidget(parent)
    , value_(new PreferenceStatusValue(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(label, this), 0, Qt::AlignVCenter);
    // The stretch of 1 gives the value all the width the label leaves, so a long location has room
    // before it is shortened.
    layout->addWidget(value_, 1, Qt::AlignVCenter);
}

// Passes state, text and line limit together, so a location that goes away also drops the limit
// back to 1.
void PreferenceStatusRow::showLocation(const std::optional<std::string>& location, int lineLimit) {
    if (location) {
        value_->setStatus(PreferenceStatusState::configured, QString::fromStdString(*location), lineLimit);
    } else {
        value_->setStatus(PreferenceStatusState::missing, QStringLiteral("Not configured"), 1);
    }
}

PreferenceValueRow::PreferenceValueRow(const QString& label, QWidget* parent)
    : QWidget(parent)
    , value_(plainLabel(QString(), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(label, this));
    layout->addStretch();
    layout->addWidget(value_);
    applyTextStyle(value_, TextStyle::caption);
    applySecondaryTextColor(value_);
}

void PreferenceValueRow::setValue(const QString& value) {
    value_->setText(value);
}

QString PreferenceValueRow::value() const {
    return value_->text();
}

QWidget* labelledRow(const QString& label, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* title = plainLabel(label, row);
    // Ties the label to the control, so Qt's accessibility support can report the label as the
    // control's name.
    title->setBuddy(control);
    layout->addWidget(title);
    layout->addStretch();
    layout->addWidget(control);
    return row;
}

QPushButton* symbolButton(const QString& title, std::string_view symbol, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    setSymbol(button, symbol);
    // Inside a QDialog push buttons are auto-default, and pressing Return in a field could then
    // trigger one of them.
    button->setAutoDefault(false);
    return button;
}

QLabel* captionNote(const QString& text, QWidget* parent, Qt::TextFormat format) {
    auto* note = new QLabel(text, parent);
    note->setTextFormat(format);
    note->setWordWrap(true);
    applyTextStyle(note, TextStyle::caption);
    applySecondaryTextColor(note);
    return note;
}

QCheckBox* toggle(const QString& title, std::string_view identifier, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    setAccessibilityIdentifier(box, identifier);
    return box;
}

void showUnlessFocused(QLineEdit* field, const std::string& text) {
    const QString value = QString::fromStdString(text);
    // The text comparison matters even without focus, since setText clears the selection and undo
    // history although the text is the same. A value skipped during focus is not remembered; it
    // appears at the next call after the focus has gone.
    if (!field->hasFocus() && field->text() != value) {
        field->setText(value);
    }
}

} // namespace pallinor
