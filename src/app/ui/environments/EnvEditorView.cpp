/*
 * Builds an editor of four columns over a shared list model and turns the user's clicks and typing
 * into changes of that model. The selection is held as a row identifier, and setSelectedItemID is
 * the hub: a click in the edited list, a copy, an add and a removal pass through it, and it brings
 * list, fields and pane into line. An edit in a field runs the other way, from the field into the
 * selected row, then through rowChanged to the model and the callback. The system list shows keys
 * alone; a copy takes the value from the vector behind it.
 */
#include "app/ui/environments/EnvEditorView.h"

#include "app/model/EnvVarItem.h"
#include "app/ui/environments/EnvVarListModel.h"
#include "app/ui/environments/EnvVarRowDelegate.h"
#include "app/ui/environments/StyledLabel.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pallinor {

namespace {

constexpr int headerHorizontalMargin = 12;
constexpr int headerVerticalMargin = 8;
constexpr int paneMargin = 12;
constexpr int paneSpacing = 12;
constexpr int editorGroupSpacing = 8;
constexpr int largeSymbolSize = 24;

// A header strip over a divider, the headline at its leading edge.
QWidget* makeColumnHeader(const QString& title, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(headerHorizontalMargin, headerVerticalMargin, headerHorizontalMargin, headerVerticalMargin);
    row->addWidget(makeStyledLabel(title, TextStyle::headline, header));
    row->addStretch(1);
    // Callers must lay out the returned widget, which carries the strip together with its divider.
    return borderBottom(header);
}

// The identifier names the button for tests; assistive technology reads the label.
QToolButton* makeSymbolButton(std::string_view symbol, std::string_view identifier, const QString& label,
                              const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    setSymbol(button, symbol);
    setAccessibilityIdentifier(button, identifier);
    button->setIconSize({largeSymbolSize, largeSymbolSize});
    button->setAutoRaise(true);
    button->setAccessibleName(label);
    button->setToolTip(tooltip);
    return button;
}

// A headline strip over a divider, and the inset list under it.
QWidget* makeListColumn(const QString& title, QAbstractItemView* list) {
    // The list must already have a parent: the column takes that parent, and adding the list to
    // the layout below moves it into the column.
    auto* column = new QWidget(list->parentWidget());
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(makeColumnHeader(title, column));
    layout->addWidget(list, 1);
    return column;
}

} // namespace

// The order of the steps matters. Selecting a system key touches copy_, and syncPane touches
// pane_, its pages and remove_, so all four columns stand before the model is connected and before
// rebuildSystemList and syncPane run. The model is held by reference and must outlive its use
// here.
EnvEditorView::EnvEditorView(std::vector<SystemEnvVar> systemEnvVars, EnvVarListModel& rightPanelItems,
                             std::function<void()> onVariablesChanged, QWidget* parent)
    : QWidget(parent)
    , systemEnvVars_(std::move(systemEnvVars))
    , rows_(rightPanelItems)
    , onVariablesChanged_(std::move(onVariablesChanged)) {
    // Made in the order they stand, so Tab walks them from left to right.
    QWidget* systemColumn = makeSystemColumn();
    QWidget* copyColumn = makeCopyColumn();
    QWidget* editedColumn = makeEditedColumn();
    QWidget* paneColumn = makePane();
    editedColumn->setMaximumWidth(columnMaximumWidth);
    // The divider of a bordered column stands beside its 300 points, not inside them.
    QWidget* systemFrame = borderRight(systemColumn);
    QWidget* paneFrame = borderRight(paneColumn);
    // With the fixed copy column, the widths add up to at most 301 + 70 + 300 + 301 = 972;
    // anything wider goes to the stretch at the end.
    for (QWidget* frame : {systemFrame, paneFrame}) {
        frame->setMaximumWidth(columnMaximumWidth + 1);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(systemFrame, 1);
    layout->addWidget(copyColumn);
    layout->addWidget(editedColumn, 1);
    layout->addWidget(paneFrame, 1);
    // Space beyond the columns' widths stays at the trailing end.
    layout->addStretch();

    // These connections choose the pane page again but leave selectedItemID_ and the fields alone.
    // On a model reset the view drops its selection without emitting selectionChanged, so whoever
    // replaces the rows must also call setSelectedItemID.
    connect(&rows_, &QAbstractItemModel::rowsInserted, this, &EnvEditorView::syncPane);
    connect(&rows_, &QAbstractItemModel::rowsRemoved, this, &EnvEditorView::syncPane);
    connect(&rows_, &QAbstractItemModel::modelReset, this, &EnvEditorView::syncPane);
    rebuildSystemList();
    syncPane();
}

QWidget* EnvEditorView::makeSystemColumn() {
    systemList_ = new QListWidget(this);
    systemList_->setFont(textStyleFont(TextStyle::body, {.monospaced = true}));
    setAccessibilityIdentifier(systemList_, "env.system.list");
    // The key is kept as text, not as an item pointer, because rebuildSystemList destroys the
    // items. The handler also runs when that method clears the list or restores the selection, so
    // the copy button follows along.
    connect(systemList_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = systemList_->selectedItems();
        selectedSystemEnvKey_ = chosen.isEmpty() ? std::nullopt : std::optional(chosen.front()->text().toStdString());
        copy_->setEnabled(selectedSystemEnvKey_.has_value());
    });
    return makeListColumn(QStringLiteral("System Environment"), systemList_);
}

QWidget* EnvEditorView::makeCopyColumn() {
    auto* column = new QWidget(this);
    column->setFixedWidth(copyColumnWidth);
    auto* layout = new QVBoxLayout(column);
    copy_ = makeSymbolButton("arrow.right", "env.copy", QStringLiteral("Copy selected system environment variable"), {},
                             column);
    copy_->setText(QStringLiteral("copy"));
    copy_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Nothing is selected at first; from here on the system list's selection handler switches the
    // button.
    copy_->setEnabled(false);
    connect(copy_, &QToolButton::clicked, this, &EnvEditorView::copySelectedEnvVar);
    layout->addStretch(1);
    layout->addWidget(copy_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return column;
}

QWidget* EnvEditorView::makeEditedColumn() {
    editedList_ = new QListView(this);
    // setModel gives the view a new selection model, so it must come before the connection below,
    // which would otherwise listen to the wrong one.
    editedList_->setModel(&rows_);
    editedList_->setItemDelegate(new EnvVarRowDelegate(editedList_));
    // Holds because EnvVarRowDelegate gives each row the same height, key-only or not. A delegate
    // with varying heights would need this off.
    editedList_->setUniformItemSizes(true);
    setAccessibilityIdentifier(editedList_, "env.edited.list");
    connect(editedList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList chosen = editedList_->selectionModel()->selectedIndexes();
        // The row count stands for "no selection": with 3 rows, an empty selection gives 3, which
        // fails the test below and clears the identifier.
        const auto at = chosen.isEmpty() ? rows_.rows().size() : static_cast<std::size_t>(chosen.front().row());
        setSelectedItemID(at < rows_.rows().size() ? std::optional(rows_.rows()[at]->id()) : std::nullopt);
    });
    return makeListColumn(QStringLiteral("Edited Environment"), editedList_);
}

QWidget* EnvEditorView::makePane() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(paneMargin, paneMargin, paneMargin, paneMargin);
    // Must exist before makeEditingForm runs, which makes the form a child of it.
    pane_ = new QStackedWidget(column);

    form_ = makeEditingForm();

    hint_ = new QWidget(pane_);
    auto* hintLayout = new QVBoxLayout(hint_);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->addWidget(makeStyledLabel(QStringLiteral("Select an item from the list to edit"), TextStyle::body,
                                          hint_, {.secondary = true}));
    hintLayout->addStretch(1);

    empty_ = new QWidget(pane_);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(paneSpacing);
    addVariable_ = new QPushButton(QStringLiteral("Add Variable"), empty_);
    setSymbol(addVariable_, "plus.circle");
    setAccessibilityIdentifier(addVariable_, "env.addVariable");
    // The same slot as the form's add button: the new row becomes the selection, which swaps this
    // page for the form.
    connect(addVariable_, &QPushButton::clicked, this, &EnvEditorView::addNewItem);
    emptyLayout->addWidget(makeStyledLabel(QStringLiteral("No environment variables added yet"), TextStyle::body,
                                           empty_, {.secondary = true}),
                           0, Qt::AlignHCenter);
    emptyLayout->addWidget(addVariable_, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);

    pane_->addWidget(form_);
    pane_->addWidget(hint_);
    pane_->addWidget(empty_);
    layout->addWidget(pane_, 1);
    return column;
}

QWidget* EnvEditorView::makeEditingForm() {
    auto* form = new QWidget(pane_);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(paneSpacing);
    layout->addWidget(makeStyledLabel(QStringLiteral("Edit Environment Variable"), TextStyle::headline, form));

    key_ = new QLineEdit(form);
    key_->setPlaceholderText(QStringLiteral("Key"));
    setAccessibilityIdentifier(key_, "env.key");
    auto* keyGroup = new QVBoxLayout;
    keyGroup->setSpacing(editorGroupSpacing);
    keyGroup->addWidget(makeStyledLabel(QStringLiteral("Key"), TextStyle::caption, form, {.secondary = true}));
    keyGroup->addWidget(key_);
    layout->addLayout(keyGroup);

    // Made before value_, so Tab goes from the key to this box and then to the value.
    keyOnly_ = new QCheckBox(QStringLiteral("Key Only"), form);
    setAccessibilityIdentifier(keyOnly_, "env.keyOnly");
    value_ = new QLineEdit(form);
    value_->setPlaceholderText(QStringLiteral("Value"));
    setAccessibilityIdentifier(value_, "env.value");
    auto* valueCaption = new QHBoxLayout;
    valueCaption->addWidget(makeStyledLabel(QStringLiteral("Value"), TextStyle::caption, form, {.secondary = true}));
    valueCaption->addStretch(1);
    valueCaption->addWidget(keyOnly_);
    auto* valueGroup = new QVBoxLayout;
    valueGroup->setSpacing(editorGroupSpacing);
    valueGroup->addLayout(valueCaption);
    valueGroup->addWidget(value_);
    layout->addLayout(valueGroup);
    layout->addStretch(1);

    add_ = makeSymbolButton("plus.circle", "env.add", QStringLiteral("Add environment variable"),
                            QStringLiteral("Add new environment variable"), form);
    remove_ = makeSymbolButton("minus.circle", "env.remove", QStringLiteral("Remove selected environment variable"),
                               QStringLiteral("Remove selected environment variable"), form);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(paneSpacing);
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // User edits only: textEdited and clicked never fire for the fields' own loading.
    connect(key_, &QLineEdit::textEdited, this, &EnvEditorView::keyEdited);
    connect(value_, &QLineEdit::textEdited, this, &EnvEditorView::valueEdited);
    connect(keyOnly_, &QCheckBox::clicked, this, &EnvEditorView::keyOnlyClicked);
    connect(add_, &QToolButton::clicked, this, &EnvEditorView::addNewItem);
    connect(remove_, &QToolButton::clicked, this, &EnvEditorView::removeItem);
    return form;
}

// The vector is replaced even when the keys are the same and the list stays as it is, so the next
// copy takes the new value.
void EnvEditorView::setSystemEnvVars(std::vector<SystemEnvVar> systemEnvVars) {
    systemEnvVars_ = std::move(systemEnvVars);
    rebuildSystemList();
}

// Fills the list only if the keys or their order differ, so an update that changes values alone
// keeps selection and scroll position. With PATH selected in HOME, PATH, a new set PATH, USER
// rebuilds the list and selects PATH again; a new set HOME leaves nothing selected.
void EnvEditorView::rebuildSystemList() {
    std::vector<QString> keys;
    keys.reserve(systemEnvVars_.size());
    for (const SystemEnvVar& variable : systemEnvVars_) {
        keys.push_back(toQString(variable.key));
    }
    // The counts are compared first, so the loop below can index both sides with the same row; it
    // stops at the first difference.
    bool unchanged = static_cast<int>(keys.size()) == systemList_->count();
    for (int row = 0; unchanged && row < systemList_->count(); ++row) {
        unchanged = systemList_->item(row)->text() == keys[static_cast<std::size_t>(row)];
    }
    if (unchanged) {
        return;
    }
    // The selection goes with its key: kept while the key is still listed.
    const std::optional<std::string> kept = selectedSystemEnvKey_;
    // Clearing drops the selection, and the handler then resets selectedSystemEnvKey_; the copy
    // taken above is what survives.
    systemList_->clear();
    for (const QString& key : keys) {
        systemList_->addItem(key);
    }
    if (kept) {
        const QList<QListWidgetItem*> found = systemList_->findItems(toQString(*kept), Qt::MatchExactly);
        if (!found.isEmpty()) {
            // Runs the selection handler again, which restores the key and enables the copy
            // button. If the key is gone, the button stays disabled. Among equal keys the first is
            // taken.
            found.front()->setSelected(true);
        }
    }
}

// Looks the row up anew on each call, so it gives null both without a selection and when the
// identifier is no longer in the model, as after a reset.
std::shared_ptr<EnvVarItem> EnvEditorView::selectedRow() const {
    return selectedItemID_ ? rows_.row(*selectedItemID_) : nullptr;
}

// The identifier is stored first because the three steps after it read it. An identifier the model
// doesn't hold is kept, but shows as no selection: empty fields, and the hint or the empty state.
void EnvEditorView::setSelectedItemID(std::optional<UUID> id) {
    selectedItemID_ = std::move(id);
    showSelectionInList();
    updateEditingFields();
    syncPane();
}

void EnvEditorView::showSelectionInList() {
    const std::optional<int> at = selectedItemID_ ? rows_.position(*selectedItemID_) : std::nullopt;
    QItemSelectionModel* selection = editedList_->selectionModel();
    const QModelIndex wanted = at ? rows_.index(*at) : QModelIndex();
    const QModelIndexList shown = selection->selectedIndexes();
    // Already in line, as when the call comes from a click in the list itself; the selection and
    // scroll position are then left untouched.
    if (shown.size() == (wanted.isValid() ? 1 : 0) && (shown.isEmpty() || shown.front() == wanted)) {
        return;
    }
    // Without this, the change would fire the selection handler, which calls setSelectedItemID and
    // so comes back here.
    const QSignalBlocker quiet(selection);
    if (wanted.isValid()) {
        selection->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
        editedList_->scrollTo(wanted);
    } else {
        selection->clearSelection();
    }
    // The blocked signals are also the ones the view repaints on, so the repaint is requested by
    // hand.
    editedList_->viewport()->update();
}

// Loads the fields from the model, dropping whatever a refused key left in the key field. keyOnly_
// is set before value_ is enabled or disabled, since that line reads the box.
void EnvEditorView::updateEditingFields() {
    const std::shared_ptr<EnvVarItem> row = selectedRow();
    key_->setText(row ? toQString(row->key()) : QString());
    value_->setText(row ? toQString(row->value()) : QString());
    keyOnly_->setChecked(row && row->keyOnly());
    value_->setEnabled(!keyOnly_->isChecked());
}

// A selected row shows the form; without one, an empty model shows the empty state and a filled
// one the hint. Run it after any change of the selection or of the number of rows.
void EnvEditorView::syncPane() {
    if (selectedRow()) {
        pane_->setCurrentWidget(form_);
    } else {
        pane_->setCurrentWidget(rows_.rows().empty() ? empty_ : hint_);
    }
    remove_->setEnabled(!rows_.rows().empty());
}

QWidget* EnvEditorView::paneContent() const {
    return pane_->currentWidget();
}

// Copies the first system variable with the selected key into a new row and selects it. If a row
// already has exactly that key, nothing is added and the callback doesn't run: copying PATH twice
// gives one row.
void EnvEditorView::copySelectedEnvVar() {
    if (!selectedSystemEnvKey_) {
        return;
    }
    const auto variable = std::find_if(systemEnvVars_.begin(), systemEnvVars_.end(),
                                       [&](const SystemEnvVar& each) { return each.key == *selectedSystemEnvKey_; });
    if (variable == systemEnvVars_.end()) {
        return;
    }
    const auto& rows = rows_.rows();
    if (std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row->key() == variable->key; })) {
        return;
    }
    auto row = std::make_shared<EnvVarItem>(variable->key, variable->value, false);
    // Read before the move below, which leaves the local pointer null.
    const UUID id = row->id();
    rows_.append(std::move(row));
    // Comes after the append, as the list can only select a row the model already holds, and
    // before the callback, which then finds the editor up to date.
    setSelectedItemID(id);
    onVariablesChanged_();
}

// The empty key isn't compared with the other rows, so two new rows may both have it until they
// are edited. The callback runs at once, with the row still blank.
void EnvEditorView::addNewItem() {
    auto row = std::make_shared<EnvVarItem>("", "", false);
    const UUID id = row->id();
    rows_.append(std::move(row));
    setSelectedItemID(id);
    onVariablesChanged_();
}

void EnvEditorView::removeItem() {
    if (!selectedItemID_) {
        return;
    }
    // A copy: the list's selection (and with it selectedItemID_) moves while the row goes.
    const UUID id = *selectedItemID_;
    rows_.remove(id);
    // The list may have moved its selection to a neighbour while the row went; this drops it, so
    // the pane ends at the hint, or at the empty state after the last row.
    setSelectedItemID(std::nullopt);
    onVariablesChanged_();
}

// Runs on each keystroke. With another row named PATH, typing PATH stores P, PA and PAT, refuses
// PATH so the row stays PAT, and typing on to PATHS is accepted again.
void EnvEditorView::keyEdited(const QString& text) {
    const std::shared_ptr<EnvVarItem> row = selectedRow();
    if (!row) {
        return;
    }
    std::string key = text.toStdString();
    const auto& rows = rows_.rows();
    // Compares pointers to leave out the row being edited, then keys, so that the row doesn't
    // count as its own duplicate.
    const bool repeatsAnother =
        std::any_of(rows.begin(), rows.end(), [&](const auto& other) { return other != row && other->key() == key; });
    // Text equal to the row's present key passes even if another row shares it, since nothing
    // would change.
    if (repeatsAnother && key != row->key()) {
        // Refused: the row keeps its key while the field goes on showing what was typed.
        return;
    }
    row->setKey(std::move(key));
    rowChanged(*row);
}

// Takes any text, the empty one included, and reports each keystroke through rowChanged.
void EnvEditorView::valueEdited(const QString& text) {
    if (const std::shared_ptr<EnvVarItem> row = selectedRow()) {
        row->setValue(text.toStdString());
        rowChanged(*row);
    }
}

// Switching on replaces the value with keyOnlyPlaceholder: a row with "abc" loses it, and
// switching off then leaves an empty value. A key-only row that holds some other value keeps it
// when switched off.
void EnvEditorView::keyOnlyClicked(bool on) {
    const std::shared_ptr<EnvVarItem> row = selectedRow();
    if (!row) {
        return;
    }
    row->setKeyOnly(on);
    // Switching off never brings back the value the row had before: the marker only gives way to nothing.
    if (on || row->value() == keyOnlyPlaceholder) {
        row->setValue(on ? std::string(keyOnlyPlaceholder) : std::string());
        // setText doesn't emit textEdited, so this doesn't run valueEdited.
        value_->setText(toQString(row->value()));
    }
    value_->setEnabled(!on);
    rowChanged(*row);
}

// The row must already hold its new content: the model makes the list read it again, and then the
// callback runs.
void EnvEditorView::rowChanged(const EnvVarItem& row) {
    rows_.rowChanged(row.id());
    onVariablesChanged_();
}

} // namespace pallinor
