/*
 * Combines a text field with a clear button that is visible only while there is text. User edits
 * leave through edited(), while showQuery() and clear() change the field silently; all of these
 * paths end in updateClearButton(), so the button follows the text whoever changed it.
 */
#include "app/ui/panels/PanelSearchRow.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace pallinor {

PanelSearchRow::PanelSearchRow(const QString& identifierPrefix, const QString& placeholder, const QString& clearLabel,
                               QWidget* parent)
    : QWidget(parent)
    , field_(new QLineEdit(this))
    , clear_(new QToolButton(this)) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    auto* glass = new QLabel(this);
    setSymbol(glass, "magnifyingglass", 14);
    layout->addWidget(glass);
    setAccessibilityIdentifier(field_, (identifierPrefix + ".search").toStdString());
    field_->setPlaceholderText(placeholder);
    field_->setFrame(false);
    layout->addWidget(field_, 1);
    setAccessibilityIdentifier(clear_, (identifierPrefix + ".clearSearch").toStdString());
    setSymbol(clear_, "xmark.circle.fill");
    clear_->setAccessibleName(clearLabel);
    clear_->setToolTip("Clear search");
    clear_->setAutoRaise(true);
    layout->addWidget(clear_);
    // textEdited is not emitted for setText() or clear(), which is what keeps programmatic writes
    // from coming back as user edits.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        updateClearButton();
        emit edited(text);
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        field_->clear();
        updateClearButton();
        // Clearing the field emits no textEdited, so the empty query has to be announced by hand.
        emit edited(QString());
    });
    updateClearButton();
}

QString PanelSearchRow::query() const {
    return field_->text();
}

void PanelSearchRow::showQuery(const QString& query) {
    // Equal text is not written again, since setText() would still move the cursor to the end and
    // drop the undo history.
    if (field_->text() != query && !field_->hasFocus()) {
        field_->setText(query);
    }
    updateClearButton();
}

void PanelSearchRow::clear() {
    field_->clear();
    updateClearButton();
}

void PanelSearchRow::updateClearButton() {
    clear_->setVisible(!field_->text().isEmpty());
}

} // namespace pallinor
