/*
 * Keeps an editable list of texts as two parallel vectors, the entries and the widgets that show
 * them, and changes both together so that one position serves for both. A row's signals carry its
 * key to editRow or removeRow, which look up the current position, change the entry, bring the
 * remove buttons up to date and emit edited(). setValues goes the other way, from data to widgets,
 * and emits nothing.
 */
#include "app/ui/kit/ListEditor.h"

#include "app/base/UnicodeText.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ShownText.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int editorRowSpacing = 8;
constexpr int messageSpacing = 4;
constexpr int removeSymbolSize = 16;

// Later, not at once: the press that asks for the removal is still being delivered to the row's button.
void dropRow(QWidget* row) {
    // Detaching takes the row out of the layout now, so the rows below can close up before the
    // deletion runs.
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
}

} // namespace

LineEditListField::LineEditListField(const QString& placeholder, QWidget* parent)
    : ListEditorField(parent)
    , edit_(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    edit_->setPlaceholderText(placeholder);
    setFocusProxy(edit_);
    // textEdited reports the user's changes but not setText(), so a text shown by the program does
    // not come back as an edit.
    connect(edit_, &QLineEdit::textEdited, this, &ListEditorField::edited);
}

void LineEditListField::showText(const std::string& text) {
    showFieldText(edit_, text);
}

ListEditor::ListEditor(Configuration configuration, QWidget* parent)
    : QWidget(parent)
    , configuration_(std::move(configuration))
    , rowsLayout_(new QVBoxLayout)
    , addButton_(new QPushButton(configuration_.addTitle, this)) {
    if (!configuration_.makeField) {
        // The placeholder is copied into the factory, and each call makes a new field owned by the
        // row passed in.
        configuration_.makeField = [placeholder = configuration_.placeholder](QWidget* owner) {
            return new LineEditListField(placeholder, owner);
        };
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(editorRowSpacing);
    rowsLayout_->setSpacing(editorRowSpacing);
    layout->addLayout(rowsLayout_);
    layout->addWidget(addButton_, 0, Qt::AlignLeft);
    addButton_->setFlat(true);
    setSymbol(addButton_, "plus.circle");
    connect(addButton_, &QPushButton::clicked, this, &ListEditor::addRow);
}

void ListEditor::setValues(const std::vector<std::string>& values) {
    // The dropped widgets live on until their deferred deletion, but their keys leave items_
    // below, so a late signal from one finds no entry and changes nothing.
    for (const RowWidgets& row : rows_) {
        dropRow(row.row);
    }
    rows_.clear();
    items_.clear();
    shownMessages_.reset();
    for (const std::string& value : values) {
        items_.push_back({UUID::random(), value});
        // makeRow reads the item by reference and keeps just a copy of its id, so the row's
        // connections stay valid when items_ grows and moves its elements.
        rows_.push_back(makeRow(items_.back()));
    }
    showRemoveButtons();
}

std::vector<std::string> ListEditor::values() const {
    std::vector<std::string> values;
    values.reserve(items_.size());
    for (const ListEditorItem& item : items_) {
        values.push_back(item.text);
    }
    return values;
}

void ListEditor::setMessages(const std::vector<std::optional<std::string>>& messages) {
    // An empty shownMessages_ equals no list, so after a row came or went even an identical list
    // is applied again; a new row's label starts without its message.
    if (shownMessages_ == messages) {
        return;
    }
    shownMessages_ = messages;
    for (std::size_t position = 0; position < rows_.size(); ++position) {
        // Three rows and two messages: the third row gets std::nullopt and its label hides.
        rows_[position].message->setMessage(position < messages.size() ? messages[position] : std::nullopt);
    }
}

void ListEditor::addRow() {
    items_.push_back({UUID::random(), {}});
    rows_.push_back(makeRow(items_.back()));
    shownMessages_.reset();
    showRemoveButtons();
    // Emitted last, when entries, widgets and buttons agree again, since a listener may call
    // values() or setMessages() from within the signal.
    emit edited();
}

void ListEditor::removeRow(const UUID& id) {
    const std::size_t position = positionOf(id);
    if (position == items_.size()) {
        return;
    }
    // Position names the same row in both vectors until the erases below, so both must happen
    // before anything looks up a row again.
    dropRow(rows_[position].row);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(position));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    shownMessages_.reset();
    showRemoveButtons();
    emit edited();
}

void ListEditor::editRow(const UUID& id, const std::string& text) {
    const std::size_t position = positionOf(id);
    if (position == items_.size()) {
        return;
    }
    items_[position].text = text;
    rows_[position].field->showText(text);
    // Under onlyWhileBlank the first visible character typed hides this row's remove button, and
    // clearing the text brings it back.
    showRemoveButtons();
    emit edited();
}

std::vector<ListEditorField*> ListEditor::fields() const {
    std::vector<ListEditorField*> fields;
    for (const RowWidgets& row : rows_) {
        fields.push_back(row.field);
    }
    return fields;
}

std::vector<QToolButton*> ListEditor::removeButtons() const {
    std::vector<QToolButton*> buttons;
    for (const RowWidgets& row : rows_) {
        buttons.push_back(row.remove);
    }
    return buttons;
}

ListEditor::RowWidgets ListEditor::makeRow(const ListEditorItem& item) {
    RowWidgets widgets;
    widgets.row = new QWidget(this);
    auto* rowLayout = new QVBoxLayout(widgets.row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(messageSpacing);
    auto* line = new QHBoxLayout;
    line->setSpacing(editorRowSpacing);
    rowLayout->addLayout(line);
    widgets.field = configuration_.makeField(widgets.row);
    // Filled before edited() is connected below, so showing the stored text cannot reach editRow.
    widgets.field->showText(item.text);
    // The field takes the spare width; top alignment keeps the button level with its first line if
    // the field is the taller one.
    line->addWidget(widgets.field, 1, Qt::AlignTop);
    widgets.remove = new QToolButton(widgets.row);
    widgets.remove->setAutoRaise(true);
    widgets.remove->setToolTip(configuration_.removeLabel);
    widgets.remove->setAccessibleName(configuration_.removeLabel);
    if (configuration_.removeRule != RemoveRule::neverEmpty) {
        setSymbol(widgets.remove, "minus.circle", removeSymbolSize, &errorRed);
    } else {
        setSymbol(widgets.remove, "minus.circle");
    }
    line->addWidget(widgets.remove, 0, Qt::AlignTop);
    widgets.message = new InlineErrorLabel(widgets.row);
    rowLayout->addWidget(widgets.message);
    rowsLayout_->addWidget(widgets.row);
    // At once, not on the layout's next turn: the row's message must be visible to whoever reads it now.
    widgets.row->show();
    // The row's key, not its position: an edit or a press that arrives after an earlier row went still finds it.
    connect(widgets.field, &ListEditorField::edited, this,
            [this, id = item.id](const QString& text) { editRow(id, text.toStdString()); });
    connect(widgets.remove, &QToolButton::clicked, this, [this, id = item.id] { removeRow(id); });
    return widgets;
}

void ListEditor::showRemoveButtons() {
    for (std::size_t position = 0; position < rows_.size(); ++position) {
        rows_[position].remove->setVisible(isRemoveOffered(position));
    }
}

// Under neverEmpty the answer hangs on the row count alone: adding a second row also brings out
// the first row's button. That is why showRemoveButtons goes over all rows, not just the changed
// one.
bool ListEditor::isRemoveOffered(std::size_t position) const {
    switch (configuration_.removeRule) {
    case RemoveRule::neverEmpty:
        return rows_.size() >= 2;
    case RemoveRule::onlyWhileBlank:
        return trimmingBlanks(items_[position].text).empty();
    case RemoveRule::always:
        return true;
    }
    // Reached just by a value outside the enumeration.
    return true;
}

// Returns items_.size() for a key no longer in the list; callers must test for that before
// indexing.
std::size_t ListEditor::positionOf(const UUID& id) const {
    std::size_t position = 0;
    while (position < items_.size() && !(items_[position].id == id)) {
        ++position;
    }
    return position;
}

} // namespace pallinor
