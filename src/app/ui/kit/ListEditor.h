// ListEditor: the one editor of a repeatable list of texts (option values, tags, build arguments, labels): one
// row per entry with its field, its remove button and its message beneath, then the add button. Rows are keyed
// (ListEditorItem): a removal drops that row's widgets alone, so the other rows keep their text, focus and
// cursor; values and messages are read and given in row order. An edit that arrives for a row already removed
// is ignored. Three remove rules: neverEmpty offers remove buttons only while two or more rows exist, so one
// always stays; onlyWhileBlank offers a red one on each row whose text is blank (spaces and tabs); always offers
// a red one on every row. Under the last two the list may become empty. The field is a line edit unless a factory makes
// another (a picker with a suffix field). Main thread only.
//   ListEditor::Configuration tags{.placeholder = "app:latest", .addTitle = "Add Tag", .removeLabel = "Remove --tag"};
//   auto* editor = new ListEditor(tags, row);
//   connect(editor, &ListEditor::edited, row, [=] { tagsChanged(editor->values()); });
#pragma once

#include "app/base/UUID.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pallinor {

class InlineErrorLabel;

struct ListEditorItem {
    UUID id;
    std::string text;
};

// What a row edits its entry with. The field shows the entry it is given and emits the whole new entry after
// each edit by the user; the editor then shows the stored entry again, which lets a field tidy what it shows.
class ListEditorField : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Must leave the field, its cursor and focus untouched when it already shows `text`.
    virtual void showText(const std::string& text) = 0;

signals:
    void edited(const QString& text);
};

class ListEditor : public QWidget {
    Q_OBJECT

public:
    enum class RemoveRule { neverEmpty, onlyWhileBlank, always };
    using FieldFactory = std::function<ListEditorField*(QWidget* parent)>;

    struct Configuration {
        QString placeholder{};
        QString addTitle = QStringLiteral("Add Value");
        // The remove buttons' accessible name and tooltip.
        QString removeLabel = QStringLiteral("Remove value");
        RemoveRule removeRule = RemoveRule::neverEmpty;
        // Absent: a line edit with the placeholder.
        FieldFactory makeField{};
    };

    explicit ListEditor(Configuration configuration, QWidget* parent = nullptr);

    // Replaces every row (new keys) with these entries.
    void setValues(const std::vector<std::string>& values);
    std::vector<std::string> values() const;
    const std::vector<ListEditorItem>& items() const { return items_; }
    // One message per row in row order; a shorter list leaves the rows beyond its end without one. The same
    // messages for the same rows again touch no widget.
    void setMessages(const std::vector<std::optional<std::string>>& messages);

    // What the add and remove buttons and the fields do; each emits edited().
    void addRow();
    void removeRow(const UUID& id);
    void editRow(const UUID& id, const std::string& text);

    // The rows' fields and remove buttons in row order, for the owner that feeds its fields (picker choices).
    std::vector<ListEditorField*> fields() const;
    std::vector<QToolButton*> removeButtons() const;
    QPushButton* addButton() const { return addButton_; }

signals:
    void edited();

private:
    struct RowWidgets {
        QWidget* row = nullptr;
        ListEditorField* field = nullptr;
        QToolButton* remove = nullptr;
        InlineErrorLabel* message = nullptr;
    };

    RowWidgets makeRow(const ListEditorItem& item);
    void showRemoveButtons();
    bool isRemoveOffered(std::size_t position) const;
    std::size_t positionOf(const UUID& id) const;

    Configuration configuration_;
    std::vector<ListEditorItem> items_;
    std::vector<RowWidgets> rows_;
    // What setMessages last showed on these rows; forgotten when a row comes or goes.
    std::optional<std::vector<std::optional<std::string>>> shownMessages_;
    QVBoxLayout* rowsLayout_;
    QPushButton* addButton_;
};

// The default field: one line edit.
class LineEditListField : public ListEditorField {
    Q_OBJECT

public:
    LineEditListField(const QString& placeholder, QWidget* parent);

    void showText(const std::string& text) override;
    QLineEdit* lineEdit() const { return edit_; }

private:
    QLineEdit* edit_;
};

} // namespace pallinor
