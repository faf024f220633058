// EnvEditorView: the variable editor of the environment page, four columns side by side: the system environment
// (keys only), the copy button, the edited rows and the editing pane. The rows belong to the page (the shared
// model); the editor appends, removes and changes them and calls onVariablesChanged right after every accepted
// change, which the page saves at once. It keeps only the selection of both lists and its editing fields, which
// handlers fill from the selected row; the handlers run for the user's edits only, and nothing the editor does
// writes into a field while the user types in it (a refused key stays visible as typed). Main thread only.
//   auto* editor = new EnvEditorView(state.systemEnvVars(), *rows, [this] { save(); }, page);
//   editor->setSelectedItemID(std::nullopt);   // after the page loaded another set
#pragma once

#include "app/base/UUID.h"
#include "app/model/SystemEnvVar.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace pallinor {

class EnvVarItem;
class EnvVarListModel;

class EnvEditorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnMaximumWidth = 300;
    static constexpr int copyColumnWidth = 70;

    EnvEditorView(std::vector<SystemEnvVar> systemEnvVars, EnvVarListModel& rightPanelItems,
                  std::function<void()> onVariablesChanged, QWidget* parent = nullptr);

    void setSystemEnvVars(std::vector<SystemEnvVar> systemEnvVars);

    const std::optional<UUID>& selectedItemID() const { return selectedItemID_; }
    // Selects the row (none: no row) and fills the editing fields from it, or empties them.
    void setSelectedItemID(std::optional<UUID> id);

    // The user's actions.
    void copySelectedEnvVar();
    void addNewItem();
    void removeItem();

    QListWidget* systemList() const { return systemList_; }
    QToolButton* copyButton() const { return copy_; }
    QListView* editedList() const { return editedList_; }
    // The editing pane shows one of these: the form, the hint, or the empty state with "Add Variable".
    QWidget* paneContent() const;
    QWidget* editingForm() const { return form_; }
    QWidget* selectionHint() const { return hint_; }
    QWidget* emptyState() const { return empty_; }
    QLineEdit* keyField() const { return key_; }
    QLineEdit* valueField() const { return value_; }
    QCheckBox* keyOnlyBox() const { return keyOnly_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* removeButton() const { return remove_; }
    QPushButton* addVariableButton() const { return addVariable_; }

private:
    QWidget* makeSystemColumn();
    QWidget* makeCopyColumn();
    QWidget* makeEditedColumn();
    QWidget* makePane();
    QWidget* makeEditingForm();

    std::shared_ptr<EnvVarItem> selectedRow() const;
    void rebuildSystemList();
    void updateEditingFields();
    void syncPane();
    void showSelectionInList();

    void keyEdited(const QString& text);
    void valueEdited(const QString& text);
    void keyOnlyClicked(bool on);
    // The row changed in place: the list redraws it and the page saves.
    void rowChanged(const EnvVarItem& row);

    std::vector<SystemEnvVar> systemEnvVars_;
    EnvVarListModel& rows_;
    std::function<void()> onVariablesChanged_;
    std::optional<std::string> selectedSystemEnvKey_;
    std::optional<UUID> selectedItemID_;

    QListWidget* systemList_ = nullptr;
    QToolButton* copy_ = nullptr;
    QListView* editedList_ = nullptr;
    QStackedWidget* pane_ = nullptr;
    QWidget* form_ = nullptr;
    QWidget* hint_ = nullptr;
    QWidget* empty_ = nullptr;
    QLineEdit* key_ = nullptr;
    QLineEdit* value_ = nullptr;
    QCheckBox* keyOnly_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* remove_ = nullptr;
    QPushButton* addVariable_ = nullptr;
};

} // namespace pallinor
