// EnvView: the Env Manager page. A header with the picker of the saved sets, Create (the new-environment sheet)
// and, while a set is current, Delete (after a confirmation) and the set's name field; under it, while a set is
// current, the variable editor. The page keeps a working copy of the current set (its name and shared rows) and
// saves every change of it at once through AppState, which saves all sets; nothing is unsaved. The working copy
// is loaded when the page is made and again after each change of the current set's identifier, once the action
// that changed it has run to its end; a change of the sets alone only renames the picker's entries, so a keystroke
// keeps the rows, the focus and the cursor. While the saved sets cannot be used, a banner above the header says why
// (the state's text) with Try Again and, when the index cannot be opened, Start New Store, and nothing can be
// edited, created or deleted; a set that cannot be opened is marked "(damaged)" in the picker, says why under the
// header, and can only be deleted. Main thread only.
//   QWidget* page = new EnvView(state, centre);
#pragma once

#include "app/base/UUID.h"

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pallinor {

class AppState;
class EnvEditorView;
class EnvVarListModel;
class Sheet;
class SheetBinding;
class ValuePicker;

class EnvView : public QWidget {
    Q_OBJECT

public:
    static constexpr int pickerMaximumWidth = 200;

    explicit EnvView(AppState& state, QWidget* parent = nullptr);
    ~EnvView() override;

    // Fills the working copy from the current set; without one, everything stays as it is.
    void loadEnvironment();
    void deleteCurrentEnvironment();

    ValuePicker* picker() const { return picker_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* deleteButton() const { return delete_; }
    QLineEdit* nameField() const { return name_; }
    QWidget* storeProblem() const { return problem_; }
    QLabel* storeProblemText() const { return problemText_; }
    QPushButton* startNewStoreButton() const { return startNewStore_; }
    QLabel* damageText() const { return damage_; }
    // Null while no set is current.
    EnvEditorView* editor() const { return editor_; }
    EnvVarListModel& rows() const { return *rightPanelItems_; }
    Sheet* newEnvironmentSheet() const;
    Sheet* deleteConfirmation() const;

private:
    void sync();
    void syncPicker();
    void syncEditor(bool hasCurrent);
    void syncEditability();
    void scheduleLoad();
    void saveWorkingCopy();
    Sheet* makeDeleteConfirmation(QWidget* window);

    AppState& state_;
    EnvVarListModel* rightPanelItems_;
    std::string envName_;
    bool showDeleteEnvironmentConfirmation_ = false;
    bool showNewEnvDialog_ = false;
    std::string newEnvName_;
    std::string exportText_;
    // Between a change of the current set and its load: edits of the old working copy are not saved into the new.
    bool loadPending_ = false;

    ValuePicker* picker_;
    QPushButton* create_;
    QPushButton* delete_;
    QWidget* nameGroup_;
    QLineEdit* name_;
    QWidget* problem_;
    QLabel* problemText_;
    QPushButton* retryStore_;
    QPushButton* startNewStore_;
    QLabel* damage_;
    EnvEditorView* editor_ = nullptr;
    SheetBinding* newEnvironmentSheet_;
    SheetBinding* deleteSheet_;
};

} // namespace pallinor
