/*
 * Keeps the page in step with AppState and writes edits back to it. State observers call the sync
 * methods, which decide what is shown, enabled and present, while loadEnvironment fills the name
 * field and the rows from the current set. Edits travel the other way through saveWorkingCopy,
 * which hands over the name and all rows together. A change of the current set updates the
 * controls in its observer but loads the rows on a later turn of the event loop, and loadPending_
 * holds back saves in between. Each sheet follows a flag: a button raises it, then syncs the
 * binding that reads it.
 */
#include "app/ui/environments/EnvView.h"

#include "app/state/AppState.h"
#include "app/ui/environments/EnvEditorView.h"
#include "app/ui/environments/EnvVarListModel.h"
#include "app/ui/environments/NewEnvironmentSheet.h"
#include "app/ui/environments/StyledLabel.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/kit/DestructiveButton.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ValuePicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace pallinor {

namespace {

constexpr int headerMargin = 12;
constexpr int headerSpacing = 8;

} // namespace

EnvView::EnvView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , rightPanelItems_(new EnvVarListModel(this))
    , picker_(new ValuePicker)
    , create_(new QPushButton(QStringLiteral("Create")))
    , delete_(new QPushButton(QStringLiteral("Delete")))
    , nameGroup_(new QWidget)
    , name_(new QLineEdit(nameGroup_))
    , problem_(new QWidget)
    , problemText_(new QLabel(problem_))
    , retryStore_(new QPushButton(QStringLiteral("Try Again"), problem_))
    , startNewStore_(new QPushButton(QStringLiteral("Start New Store"), problem_))
    , damage_(new QLabel) {
    // The header becomes the parent of the picker, the name group, the problem banner and the
    // damage text, which were made without one. The Create and Delete buttons get theirs when the
    // controls layout joins the header's layout below.
    auto* header = new QWidget(this);
    picker_->setParent(header);
    picker_->setMaximumWidth(pickerMaximumWidth);
    picker_->setToolTip(QStringLiteral("Select Environment"));
    setAccessibilityIdentifier(picker_, "env.picker");
    picker_->setAccessibleName(QStringLiteral("Select Environment"));
    setSymbol(create_, "plus.circle");
    setAccessibilityIdentifier(create_, "env.create");
    setSymbol(delete_, "trash");
    styleAsDestructive(delete_);
    setAccessibilityIdentifier(delete_, "env.delete");
    // The picker's visible title, which also names it to a screen reader.
    auto* pickerTitle = new QLabel(QStringLiteral("Select Environment"), header);
    pickerTitle->setBuddy(picker_);
    setAccessibilityIdentifier(pickerTitle, "env.pickerTitle");
    auto* controls = new QHBoxLayout;
    controls->addWidget(pickerTitle);
    controls->addWidget(picker_);
    controls->addWidget(create_);
    controls->addStretch(1);
    controls->addWidget(delete_);

    QLabel* caption = makeStyledLabel(QStringLiteral("Env name"), TextStyle::caption, nameGroup_, {.secondary = true});
    name_->setPlaceholderText(QStringLiteral("Environment name"));
    setAccessibilityIdentifier(name_, "env.name");
    auto* nameLayout = new QVBoxLayout(nameGroup_);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(headerSpacing);
    nameLayout->addWidget(caption);
    nameLayout->addWidget(name_);
    nameGroup_->setParent(header);

    // The store's problem, and the one way out of an index that cannot be opened.
    problemText_->setWordWrap(true);
    setAccessibilityIdentifier(problemText_, "env.storeProblem");
    setAccessibilityIdentifier(retryStore_, "env.retryStore");
    setAccessibilityIdentifier(startNewStore_, "env.startNewStore");
    auto* problemButtons = new QHBoxLayout;
    problemButtons->addStretch(1);
    problemButtons->addWidget(retryStore_);
    problemButtons->addWidget(startNewStore_);
    auto* problemLayout = new QVBoxLayout(problem_);
    problemLayout->setContentsMargins(0, 0, 0, 0);
    problemLayout->setSpacing(headerSpacing);
    problemLayout->addWidget(problemText_);
    problemLayout->addLayout(problemButtons);
    problem_->setParent(header);
    damage_->setWordWrap(true);
    setAccessibilityIdentifier(damage_, "env.damaged");
    damage_->setParent(header);

    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(headerMargin, headerMargin, headerMargin, headerMargin);
    headerLayout->setSpacing(headerSpacing);
    headerLayout->addWidget(problem_);
    headerLayout->addLayout(controls);
    headerLayout->addWidget(damage_);
    headerLayout->addWidget(nameGroup_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header takes index 0, and syncEditor() inserts the editor at index 1. A widget added
    // between the two would need that index changed as well.
    layout->addWidget(borderBottom(header));
    // The editor, when there is one, takes the rest before this; without one the header stays at the top.
    layout->addStretch();

    // The sheet keeps references to newEnvName_ and exportText_, so both strings must outlive it.
    // The third argument lowers the flag, so that a closed sheet is not still wanted at the next
    // sync.
    newEnvironmentSheet_ = new SheetBinding(
        this, [this] { return showNewEnvDialog_; }, [this] { showNewEnvDialog_ = false; },
        [this](QWidget* window) { return new NewEnvironmentSheet(state_, newEnvName_, exportText_, window); });
    deleteSheet_ = new SheetBinding(
        this, [this] { return showDeleteEnvironmentConfirmation_; },
        [this] { showDeleteEnvironmentConfirmation_ = false; },
        [this](QWidget* window) { return makeDeleteConfirmation(window); });

    // A picker value is the identifier's text, not the name, so sets with equal names stay
    // distinct. Text that does not parse as a UUID leaves the selection alone. The load is not
    // started here but by the currentEnvironmentID observer.
    connect(picker_, &ValuePicker::valueChosen, this, [this](const QString& value) {
        if (const std::optional<UUID> id = UUID::parse(value.toStdString())) {
            state_.setCurrentEnvironmentID(*id);
        }
    });
    // The flag goes up before sync(), because the binding asks the flag whether the sheet is
    // wanted.
    connect(create_, &QPushButton::clicked, this, [this] {
        showNewEnvDialog_ = true;
        newEnvironmentSheet_->sync();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        showDeleteEnvironmentConfirmation_ = true;
        deleteSheet_->sync();
    });
    connect(retryStore_, &QPushButton::clicked, this, [this] { state_.loadEnvironments(); });
    connect(startNewStore_, &QPushButton::clicked, this, [this] { state_.startNewEnvironmentStore(); });
    // textEdited fires for typing only, not for setText() or clear(), so loading a set or emptying
    // the field after a delete does not save anything.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        envName_ = text.toStdString();
        saveWorkingCopy();
    });
    // Every save publishes the sets anew: that only renames the picker's entries. A delete drops the current set
    // just before it makes another current, so the page's look follows the identifier alone, and the editor
    // stays through the delete of one of several sets.
    observeState(state_, this, {AppStateField::environments}, [this] {
        syncPicker();
        syncEditability();
    });
    // A change that was refused or not saved shows again as the set is kept.
    observeState(state_, this, {AppStateField::environmentStoreProblem}, [this] {
        sync();
        loadEnvironment();
    });
    // The controls change now and the contents later: sync() creates or removes the editor, and
    // scheduleLoad() fills the rows once the running action is over.
    observeState(state_, this, {AppStateField::currentEnvironmentID}, [this] {
        sync();
        scheduleLoad();
    });
    // Without an editor there is nothing to tell; syncEditor() passes the state's present list to
    // the next one it makes.
    observeState(state_, this, {AppStateField::systemEnvVars}, [this] {
        if (editor_) {
            editor_->setSystemEnvVars(state_.systemEnvVars());
        }
    });
    // sync() goes first so that the editor exists when loadEnvironment() sets the rows and clears
    // the selection. No action is under way here, so the load need not be put off.
    sync();
    loadEnvironment();
}

// Deleting a child also takes it off its parent's list, so the base destructor does not delete the
// editor a second time. Without an editor the pointer is null and the delete does nothing.
EnvView::~EnvView() {
    // The editor works on the rows and is told of their changes; it goes first.
    delete editor_;
}

// The order matters at the end: syncEditor() may have just made an editor, and syncEditability()
// then gives it the right enabled state.
void EnvView::sync() {
    syncPicker();
    const bool hasCurrent = state_.currentEnvironment().has_value();
    delete_->setVisible(hasCurrent);
    nameGroup_->setVisible(hasCurrent);
    syncEditor(hasCurrent);
    syncEditability();
}

// Two separate conditions lock the page. A store problem blocks every change, including Create and
// Delete; damage to the current set blocks only its name and its variables.
void EnvView::syncEditability() {
    const std::optional<std::string>& problem = state_.environmentStoreProblem();
    problem_->setVisible(problem.has_value());
    startNewStore_->setVisible(state_.canStartNewEnvironmentStore());
    if (problem) {
        problemText_->setText(toQString(*problem) +
                              (state_.canStartNewEnvironmentStore()
                                   ? QStringLiteral("\nStarting a new store keeps the unreadable data in a file "
                                                    "beside the settings.")
                                   : QString()));
    }
    const std::optional<Environment> current = state_.currentEnvironment();
    // Without a current set nothing counts as damaged, so the damage text hides and its last
    // wording stays unused.
    const bool damaged = current && current->damage;
    damage_->setVisible(damaged);
    if (damaged) {
        damage_->setText(QStringLiteral("This environment cannot be opened. ") + toQString(*current->damage) +
                         QStringLiteral(" It is kept as it was saved until you delete it."));
    }
    // Damage is left out of these two conditions on purpose: with a damaged set and a working
    // store, Delete stays enabled while the name field and the editor do not.
    create_->setEnabled(!problem);
    delete_->setEnabled(!problem);
    const bool editable = !problem && !damaged;
    name_->setEnabled(editable);
    if (editor_) {
        editor_->setEnabled(editable);
    }
}

// Rebuilds the whole list each time, in the state's order, and then sets the value again so that
// the choice matches the new entries. Without a current set the value is an empty string.
void EnvView::syncPicker() {
    std::vector<ValuePicker::Entry> entries;
    for (const Environment& environment : state_.environments()) {
        const QString name = toQString(environment.name);
        entries.push_back(
            {environment.damage ? name + QStringLiteral(" (damaged)") : name, toQString(environment.id.text())});
    }
    picker_->setEntries(std::move(entries));
    const std::optional<UUID>& current = state_.currentEnvironmentID();
    picker_->setValue(current ? toQString(current->text()) : QString());
}

// Makes the editor when a set becomes current and deletes it when none is. If neither has changed,
// the existing editor stays, along with its focus and cursor.
void EnvView::syncEditor(bool hasCurrent) {
    if (hasCurrent && !editor_) {
        editor_ = new EnvEditorView(
            state_.systemEnvVars(), *rightPanelItems_, [this] { saveWorkingCopy(); }, this);
        auto* column = static_cast<QVBoxLayout*>(layout());
        // Index 1 lies between the header and the closing stretch. The editor's factor of 1 beats
        // the stretch's 0, so the editor gets the spare height.
        column->insertWidget(1, editor_, 1);
    } else if (!hasCurrent && editor_) {
        // Shown again later, the editor starts afresh: empty fields, nothing selected.
        delete editor_;
        editor_ = nullptr;
    }
}

// Joins several changes into one load. If the selection goes from A to B to C before the event
// loop runs again, one timer fires, and loadEnvironment() reads the current set at that moment,
// which is C.
void EnvView::scheduleLoad() {
    if (loadPending_) {
        return;
    }
    loadPending_ = true;
    // After the action that changed the selection has finished: the new-environment sheet fills the set it has
    // just made current, and the load must see those variables.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the load, so that saves work again from then on. The timer has this view
        // as its context, so it does not fire after the view is destroyed.
        loadPending_ = false;
        loadEnvironment();
    });
}

// Works on a copy of the current set and builds new row objects from it, so an edit of a row
// reaches the state only through saveWorkingCopy().
void EnvView::loadEnvironment() {
    const std::optional<Environment> environment = state_.currentEnvironment();
    if (!environment) {
        return;
    }
    envName_ = environment->name;
    name_->setText(toQString(envName_));
    EnvVarListModel::Rows rows;
    rows.reserve(environment->variables.size());
    for (const EnvVarItemData& variable : environment->variables) {
        const EnvVarItemData shown = variable.normalized();
        rows.push_back(std::make_shared<EnvVarItem>(shown.key, shown.value, shown.keyOnly));
    }
    rightPanelItems_->setRows(std::move(rows));
    // The selection was made among the rows just replaced, so it is dropped with them.
    if (editor_) {
        editor_->setSelectedItemID(std::nullopt);
    }
}

// The state writes to whichever set is current, not to one named here. After a move from A to B
// the working copy still holds A's name and rows until the load, and a save then would put them
// into B.
void EnvView::saveWorkingCopy() {
    if (loadPending_) {
        return;
    }
    state_.updateCurrentEnvironment(envName_, rightPanelItems_->rowPointers());
}

// Deletes the set and empties the working copy. The identifier is copied first, because the
// deletion itself changes which set is current.
void EnvView::deleteCurrentEnvironment() {
    const std::optional<UUID> id = state_.currentEnvironmentID();
    if (!id) {
        return;
    }
    state_.deleteEnvironment(*id);
    // Not an edit: nothing is saved, and the set that became current is loaded after this.
    envName_.clear();
    name_->clear();
    rightPanelItems_->setRows({});
    // The editor exists only while a set is current, so it may be gone after the last set is
    // deleted.
    if (editor_) {
        editor_->setSelectedItemID(std::nullopt);
    }
}

Sheet* EnvView::newEnvironmentSheet() const {
    return newEnvironmentSheet_->sheet();
}

Sheet* EnvView::deleteConfirmation() const {
    return deleteSheet_->sheet();
}

// Builds the dialog for deleteSheet_. Only its confirmed signal leads to a deletion; closing it
// any other way just lowers the flag.
Sheet* EnvView::makeDeleteConfirmation(QWidget* window) {
    auto* dialog =
        new ConfirmationDialog("Delete Environment?", "This removes the selected environment and its saved variables.",
                               "Delete", "trash", window);
    setAccessibilityIdentifier(dialog, "env.deleteConfirmation");
    connect(dialog, &ConfirmationDialog::confirmed, this, [this] {
        // The flag is lowered and the binding synced before the deletion, so the request is
        // already settled when the state starts to change.
        showDeleteEnvironmentConfirmation_ = false;
        deleteSheet_->sync();
        deleteCurrentEnvironment();
    });
    return dialog;
}

} // namespace pallinor
