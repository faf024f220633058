// The variable editor on its own, over a model of shared rows and a counting callback: what each action changes,
// when the callback runs, and what the pane and the rows show.
#include "EnvironmentsTestSupport.h"

#include "app/model/EnvVarItem.h"
#include "app/ui/environments/EnvEditorView.h"
#include "app/ui/environments/EnvVarListModel.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "support/ui/FindById.h"

#include <QCheckBox>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

class EnvEditorViewTest : public ::testing::Test {
protected:
    // Called first in each test, as there is no editor before it. The assertion at its end leaves
    // only this function, so a window that never appears is reported but does not stop the test.
    void show(std::vector<std::shared_ptr<EnvVarItem>> rows) {
        model.setRows(std::move(rows));
        // HOME is row 0 and PATH row 1 of the system list, the positions that selectSystemVariable
        // takes.
        editor = std::make_unique<EnvEditorView>(
            std::vector<SystemEnvVar>{{UUID::random(), "HOME", "/home/tester"}, {UUID::random(), "PATH", "/bin"}},
            model, [this] { ++callbacks; });
        editor->resize(1000, 500);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }

    static std::shared_ptr<EnvVarItem> row(const std::string& key, const std::string& value) {
        return std::make_shared<EnvVarItem>(key, value, false);
    }

    // Keys in the model's order, repeats and empty ones included, so one comparison checks the
    // number and order of rows too.
    std::vector<std::string> keys() const {
        std::vector<std::string> found;
        for (const auto& each : model.rows()) {
            found.push_back(each->key());
        }
        return found;
    }

    void selectSystemVariable(int at) const { clickRow(editor->systemList(), at); }

    // The model outlives the editor, as the page's does.
    EnvVarListModel model;
    std::unique_ptr<EnvEditorView> editor;
    int callbacks = 0;
};

TEST_F(EnvEditorViewTest, CopyAppendsTheSelectedSystemVariableOnceComparingKeysExactly) {
    show({row("home", "lower")});
    // Nothing is selected in the system list yet, so there is nothing to copy.
    EXPECT_FALSE(editor->copyButton()->isEnabled());
    selectSystemVariable(0);
    ASSERT_TRUE(editor->copyButton()->isEnabled());
    editor->copyButton()->click();

    EXPECT_EQ(keys(), (std::vector<std::string>{"home", "HOME"})) << "a row keyed home does not block HOME";
    // The copied row is appended and becomes the selected one, so the fields checked next show it
    // ready for editing.
    EXPECT_EQ(editor->selectedItemID(), model.rows().back()->id());
    EXPECT_EQ(editor->keyField()->text(), "HOME");
    EXPECT_EQ(editor->valueField()->text(), "/home/tester");
    EXPECT_EQ(editor->paneContent(), editor->editingForm());
    EXPECT_EQ(callbacks, 1);

    // The system variable is still selected, so the button can be pressed again. This time the
    // exact key exists: no row is added and the callback does not run.
    editor->copyButton()->click();
    EXPECT_EQ(model.rows().size(), 2U) << "HOME is there already";
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(editor->systemList()->selectedItems().size(), 1) << "the system list keeps its selection";
}

TEST_F(EnvEditorViewTest, AddVariableThenAddGiveTwoEmptyRowsWithTheSecondSelected) {
    show({});
    EXPECT_EQ(editor->paneContent(), editor->emptyState());
    editor->addVariableButton()->click();
    // One character, and so one edit; the count of callbacks below relies on it.
    type(editor->keyField(), "X");
    editor->addButton()->click();

    EXPECT_EQ(keys(), (std::vector<std::string>{"X", ""}));
    EXPECT_EQ(editor->selectedItemID(), model.rows().back()->id());
    EXPECT_EQ(editor->keyField()->text(), "");
    EXPECT_EQ(editor->valueField()->text(), "");
    // One for the first added row, one for typing X and one for the second added row.
    EXPECT_EQ(callbacks, 3);
    // An empty row is there already. The rule against repeated keys does not hold for empty ones,
    // or a second blank row could not be added.
    editor->addButton()->click();
    EXPECT_EQ(keys(), (std::vector<std::string>{"X", "", ""})) << "empty keys may repeat";
}

TEST_F(EnvEditorViewTest, AKeyThatRepeatsAnotherRowsIsShownButNotStored) {
    show({row("A", "1"), row("B", "2")});
    clickRow(editor->editedList(), 0);
    ASSERT_EQ(editor->keyField()->text(), "A");
    editor->keyField()->setFocus();
    // With the old text selected, typing B replaces A in one edit, without passing through an
    // empty key.
    editor->keyField()->selectAll();
    QTest::keyClicks(editor->keyField(), "B");

    // B belongs to the second row, so the first keeps A and the callback stays silent, while the
    // field still shows what was typed and keeps the focus so that typing can go on.
    EXPECT_EQ(model.rows()[0]->key(), "A");
    EXPECT_EQ(editor->keyField()->text(), "B");
    EXPECT_TRUE(editor->keyField()->hasFocus());
    EXPECT_EQ(callbacks, 0);

    // The text is now B2, which no other row has, so it is stored at once, with a single callback
    // for the two characters typed.
    QTest::keyClicks(editor->keyField(), "2");
    EXPECT_EQ(model.rows()[0]->key(), "B2");
    EXPECT_EQ(editor->keyField()->text(), "B2");
    // Storing the key must not put the cursor elsewhere, or the next character would land in the
    // wrong place.
    EXPECT_EQ(editor->keyField()->cursorPosition(), 2);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(EnvEditorViewTest, EachValueKeystrokeChangesTheSharedRowInPlace) {
    show({row("A", ""), row("B", "")});
    // Holds on to the row object itself, so the checks below can tell a change in place from a
    // replacement by a new object with equal contents.
    const std::shared_ptr<EnvVarItem> first = model.rows()[0];
    clickRow(editor->editedList(), 0);
    // The spies are attached after the row is selected, so they count only what typing causes.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    type(editor->valueField(), "xy");

    EXPECT_EQ(first->value(), "xy");
    EXPECT_EQ(model.rows()[0], first);
    EXPECT_EQ(model.data(model.index(0), EnvVarListModel::valueLineRole).toString(), "xy");
    EXPECT_EQ(callbacks, 2);
    // A reset would make the list view drop its selection in the middle of typing, so each edit
    // must be announced as a data change instead.
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 2) << "once per keystroke";
    for (const QList<QVariant>& change : changes) {
        EXPECT_EQ(change.at(0).toModelIndex().row(), 0) << "the edited row alone";
        EXPECT_EQ(change.at(1).toModelIndex().row(), 0);
    }
    EXPECT_EQ(editor->selectedItemID(), first->id());
    EXPECT_TRUE(editor->valueField()->hasFocus());
}

TEST_F(EnvEditorViewTest, KeyOnlyWritesTheMarkerAndSwitchedOffLeavesTheValueEmpty) {
    show({row("PATH", "x")});
    clickRow(editor->editedList(), 0);
    // Kept through the whole test. That works because the steps below change the row's data only;
    // a plain index must not be kept across added or removed rows.
    const QModelIndex index = model.index(0);
    EXPECT_EQ(index.data(accessibilityIdentifierRole).toString(), "env.edited.row.PATH");
    EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), "PATH, environment variable");
    EXPECT_EQ(index.data(EnvVarListModel::valueLineRole).toString(), "x");
    ASSERT_TRUE(findById(QStringLiteral("env.edited.row.PATH"), editor.get()));

    editor->keyOnlyBox()->click();
    // A reference to the shared row and not a copy, so it also shows the result of the second
    // click.
    const EnvVarItem& path = *model.rows()[0];
    EXPECT_TRUE(path.keyOnly());
    EXPECT_EQ(path.value(), keyOnlyPlaceholder);
    EXPECT_EQ(editor->valueField()->text(), "<KeyOnly>");
    // The marker fills the value field, which is locked so that it cannot be edited as if it were
    // a value.
    EXPECT_FALSE(editor->valueField()->isEnabled());
    EXPECT_EQ(index.data(symbolNameRole).toString(), "key.fill");
    // An invalid value means that the row has no second line at all, which differs from an empty
    // one.
    EXPECT_FALSE(index.data(EnvVarListModel::valueLineRole).isValid()) << "no value line";
    EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), "PATH, key only environment variable");
    EXPECT_EQ(callbacks, 1);

    // The marker took the place of "x" in the row, so switching back has no earlier value to
    // return to: the field is emptied and unlocked.
    editor->keyOnlyBox()->click();
    EXPECT_FALSE(path.keyOnly());
    EXPECT_EQ(path.value(), "") << "not the old x";
    EXPECT_EQ(editor->valueField()->text(), "");
    EXPECT_TRUE(editor->valueField()->isEnabled());
    EXPECT_FALSE(index.data(symbolNameRole).isValid());
    EXPECT_EQ(callbacks, 2);
}

TEST_F(EnvEditorViewTest, RemoveDropsTheSelectedRowAndThePaneFollowsWhatIsLeft) {
    show({row("A", "1"), row("B", "2")});
    // The pane has three faces: the form for a selected row, this hint when there are rows but no
    // selection, and the empty state when there are no rows.
    EXPECT_EQ(editor->paneContent(), editor->selectionHint()) << "rows, but none selected";
    clickRow(editor->editedList(), 0);
    editor->removeButton()->click();

    EXPECT_EQ(keys(), std::vector<std::string>{"B"});
    // The selection does not pass to the neighbouring row, so a second press of Remove cannot
    // delete a row the user did not choose.
    EXPECT_EQ(editor->selectedItemID(), std::nullopt);
    EXPECT_EQ(editor->keyField()->text(), "");
    EXPECT_EQ(editor->paneContent(), editor->selectionHint());
    EXPECT_EQ(callbacks, 1);

    // B has moved up, so position 0 now means the remaining row.
    clickRow(editor->editedList(), 0);
    EXPECT_EQ(editor->valueField()->text(), "2");
    EXPECT_EQ(callbacks, 1) << "selecting saves nothing";
    editor->removeButton()->click();
    EXPECT_TRUE(model.rows().empty());
    // With the last row gone the pane shows the empty state and not the hint, as there is nothing
    // left to select.
    EXPECT_EQ(editor->paneContent(), editor->emptyState());
    EXPECT_EQ(callbacks, 2);
}

} // namespace
} // namespace pallinor::test
