// The Env Manager page over a real AppState (its sets saved in the in-memory defaults, sealed with the in-memory
// key): the working copy, the saves per keystroke, picking, creating from pasted text and deleting sets, and a
// screenshot of the page as the resources fixture fills it.
#include "EnvironmentsTestSupport.h"

#include "app/model/AccessibilityDisplayOptions.h"
#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/state/AppStateTestSupport.h"
#include "app/ui/environments/EnvEditorView.h"
#include "app/ui/environments/EnvVarListModel.h"
#include "app/ui/environments/EnvView.h"
#include "app/ui/environments/NewEnvironmentSheet.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"
#include "support/ui/Screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pallinor::test {
namespace {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Drives the environment page over a real AppState and checks both sides after each step: the
// widgets and working rows on the page, and the sets the state holds. Tests seed sets through the
// state, build the page, act on its widgets, and let events run before reading what follows a
// change of the current set. The state can be replaced in mid-test, which reads the same defaults
// again as a restart would. The two tests at the end take a filled harness state instead and end
// in painted output.
class EnvViewTest : public AppStateTest {
protected:
    void SetUp() override { state = makeState(); }
    // The page was built on a reference to the state, so it goes first; the state is drained once
    // no page is attached to it.
    void TearDown() override {
        page.reset();
        drain(*state);
    }

    // Sets have to be seeded before this call if the first load is to show them. The reference
    // lasts until the page is replaced or reset. EXPECT is used for the wait because a fatal
    // ASSERT cannot stand in a function that returns a value.
    EnvView& showPage() {
        page = std::make_unique<EnvView>(*state);
        page->resize(1100, 600);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }

    // Lets the load that follows a change of the current set run.
    static void settle() { QCoreApplication::processEvents(); }

    // Creating a set also makes it the current one, and the update that follows fills whichever
    // set is current, so the two calls belong together. After several calls the set made last is
    // current, which the deletion tests rely on.
    UUID makeSet(const std::string& name, const std::vector<EnvVarItemData>& variables) const {
        state->createNewEnvironment(name);
        // The rows own the items and the pointers only borrow them. Each item sits in its own
        // allocation, so its address survives the growth of the vector, and both vectors live
        // until the update has returned.
        std::vector<std::unique_ptr<EnvVarItem>> rows;
        std::vector<const EnvVarItem*> pointers;
        for (const EnvVarItemData& variable : variables) {
            rows.push_back(std::make_unique<EnvVarItem>(variable.key, variable.value, variable.keyOnly));
            pointers.push_back(rows.back().get());
        }
        state->updateCurrentEnvironment(name, pointers);
        return *state->currentEnvironmentID();
    }

    // Reads the page's working copy, to be set against savedRows, which reads the state. The
    // key-only flag is not part of the pairs, so tests that care about it check it separately.
    KeyValues shownRows() const {
        KeyValues rows;
        for (const auto& row : page->rows().rows()) {
            rows.emplace_back(row->key(), row->value());
        }
        return rows;
    }

    // Needs a current set, as the optional is read without a check. Order and repeated keys are
    // kept, so a comparison also proves the stored order.
    KeyValues savedRows() const {
        KeyValues rows;
        const std::optional<Environment> current = state->currentEnvironment();
        for (const EnvVarItemData& variable : current->variables) {
            rows.emplace_back(variable.key, variable.value);
        }
        return rows;
    }

    // Each save of the sets publishes them anew.
    static long environmentChanges(const QSignalSpy& changes) {
        // The signal's first argument names the field that changed; changes of other fields, such
        // as the current set, are left out of the count.
        return std::count_if(changes.begin(), changes.end(), [](const QList<QVariant>& arguments) {
            return arguments.at(0).value<AppStateField>() == AppStateField::environments;
        });
    }

    // Without a current set the editor does not exist at all, while the delete button and the name
    // field exist but are hidden.
    bool showsOnlyTheHeader() const {
        return page->editor() == nullptr && !page->deleteButton()->isVisible() && !page->nameField()->isVisible();
    }

    // The sheet has to be open by the time the click returns, without events being run. The page
    // must be shown first and its create button enabled, since a click on a disabled button does
    // nothing.
    NewEnvironmentSheet& openNewSheet() const {
        page->createButton()->click();
        auto* sheet = qobject_cast<NewEnvironmentSheet*>(page->newEnvironmentSheet());
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }

    // Works only while the delete button is enabled. Open a new dialog for each attempt: after
    // either of its buttons the page reports no dialog, so the old reference must not be used
    // again.
    ConfirmationDialog& openDeleteConfirmation() const {
        page->deleteButton()->click();
        auto* dialog = qobject_cast<ConfirmationDialog*>(page->deleteConfirmation());
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    // Declared before the page, so that by the reverse order of destruction the page would go
    // first even without TearDown.
    std::unique_ptr<AppState> state;
    std::unique_ptr<EnvView> page;
};

TEST_F(EnvViewTest, WithoutSetsOnlyThePickerAndCreateShow) {
    EnvView& shown = showPage();
    EXPECT_TRUE(showsOnlyTheHeader());
    EXPECT_EQ(shown.picker()->count(), 0);
    EXPECT_TRUE(shown.createButton()->isVisible());
    // The picker's title stands visibly before it, whether or not there are sets.
    const QList<QLabel*> labels = shown.findChildren<QLabel*>();
    // The buddy link is checked as well as the text, since it is what ties the label to the picker
    // for keyboard and assistive use.
    const auto title = std::find_if(labels.begin(), labels.end(), [&shown](const QLabel* label) {
        return label->text() == "Select Environment" && label->isVisible() && label->buddy() == shown.picker();
    });
    ASSERT_NE(title, labels.end());
    // Both points are mapped into the page's coordinates, because the label and the picker may
    // have different parents. A label at x 16 that is 120 wide ends at 136, and the picker may
    // begin no further left than that.
    EXPECT_LE((*title)->mapTo(&shown, QPoint((*title)->width(), 0)).x(), shown.picker()->mapTo(&shown, QPoint()).x());
}

TEST_F(EnvViewTest, TheLoaderShowsBothFormsOfAKeyOnlyVariableAsKeyOnly) {
    const UUID id = UUID::random();
    // Stored as an older version may have left them: the flag off with the marker, the flag on with a value.
    state->setEnvironments({{id, "stored", {{"A", "<KeyOnly>", false}, {"B", "other", true}, {"C", "c", false}}}});
    state->setCurrentEnvironmentID(id);
    EnvView& shown = showPage();
    // Either sign is enough to make a row key-only: A has just the marker text and B just the
    // flag. The value B was stored with, "other", gives way to the marker in the working row, and
    // C has neither sign and stays plain.
    EXPECT_EQ(shownRows(), (KeyValues{{"A", "<KeyOnly>"}, {"B", "<KeyOnly>"}, {"C", "c"}}));
    const auto& rows = shown.rows().rows();
    EXPECT_TRUE(rows[0]->keyOnly());
    EXPECT_TRUE(rows[1]->keyOnly());
    EXPECT_FALSE(rows[2]->keyOnly());
    EXPECT_EQ(shown.nameField()->text(), "stored");
}

TEST_F(EnvViewTest, EachTypedCharacterOfTheNameSavesWithTheRowsAsTheyStand) {
    makeSet("dev", {{"A", "1", false}});
    EnvView& shown = showPage();
    // The spy starts only after seeding and the first load, so it counts nothing but what the
    // typing causes.
    QSignalSpy saves(state.get(), &AppState::changed);
    // Holding the row keeps it alive, so the later comparison is one of identity: a newly made row
    // could not turn up at the same address.
    const std::shared_ptr<EnvVarItem> row = shown.rows().rows().at(0);
    type(shown.nameField(), "XY");

    // One save for each key, "devX" and then "devXY", not a single one when the field loses focus.
    EXPECT_EQ(environmentChanges(saves), 2);
    EXPECT_EQ(state->currentEnvironment()->name, "devXY");
    EXPECT_EQ(savedRows(), (KeyValues{{"A", "1"}}));
    EXPECT_EQ(shown.picker()->currentText(), "devXY") << "the picker shows the name at once";
    EXPECT_EQ(shown.rows().rows().at(0), row) << "a keystroke keeps the rows";
    EXPECT_TRUE(shown.nameField()->hasFocus());
    EXPECT_EQ(shown.nameField()->cursorPosition(), 5);

    // Selecting all and pressing Backspace is a single edit, which takes the name from "devXY"
    // straight to empty.
    clearByKeys(shown.nameField());
    EXPECT_EQ(state->currentEnvironment()->name, "") << "saved as typed, empty too";
    EXPECT_EQ(shown.picker()->currentText(), "");
}

TEST_F(EnvViewTest, EditorChangesSaveTheWholeSetAndCopyTakesTheShellsValue) {
    makeSet("dev", {{"A", "1", false}});
    // Selecting this menu item is what gets the shell's variables listed, and draining waits until
    // they are there. Both come before the page is used, as the copy button takes its value from
    // that list.
    state->selectMenu(SidebarItem::env, true);
    drain(*state);
    std::string home;
    for (const SystemEnvVar& variable : state->systemEnvVars()) {
        home = variable.key == "HOME" ? variable.value : home;
    }
    ASSERT_FALSE(home.empty()) << "the real shell's environment is listed";
    EnvView& shown = showPage();
    EnvEditorView& editor = *shown.editor();
    // An exact match is needed, because a shell may well have other variables whose names merely
    // contain HOME.
    const QList<QListWidgetItem*> listed = editor.systemList()->findItems("HOME", Qt::MatchExactly);
    ASSERT_EQ(listed.size(), 1);
    editor.systemList()->setCurrentItem(listed.front());
    editor.copyButton()->click();
    // The copy goes to the end of the set and is saved by the click itself, with no further step.
    EXPECT_EQ(savedRows(), (KeyValues{{"A", "1"}, {"HOME", home}}));

    // Copying has selected the new row, so the value field already edits HOME, and typing at its
    // end gives the shell's value followed by "/x".
    type(editor.valueField(), "/x");
    // The added row becomes the selected one, so the key field and the box now act on it and HOME
    // keeps its edited value. Ticking the box puts the marker in as the value and sets the flag.
    editor.addButton()->click();
    type(editor.keyField(), "NEW");
    editor.keyOnlyBox()->click();
    EXPECT_EQ(savedRows(), (KeyValues{{"A", "1"}, {"HOME", home + "/x"}, {"NEW", "<KeyOnly>"}}));
    EXPECT_TRUE(state->currentEnvironment()->variables.back().keyOnly);
    // Removes the selected row, which is still NEW; the rows before it stay as they were.
    editor.removeButton()->click();
    EXPECT_EQ(savedRows(), (KeyValues{{"A", "1"}, {"HOME", home + "/x"}}));
}

TEST_F(EnvViewTest, APickedSetGivesNewRowsInStoredOrderWithNoneSelected) {
    // The two sets share a name on purpose, so that only the identifier can tell which of them was
    // picked.
    const UUID first = makeSet("same", {{"A", "1", false}});
    const UUID second = makeSet("same", {{"Z", "26", false}, {"B", "2", false}});
    state->setCurrentEnvironmentID(first);
    EnvView& shown = showPage();
    ASSERT_EQ(shown.picker()->count(), 2) << "two sets of one name are both listed";
    EXPECT_EQ(shown.picker()->itemText(1), "same");
    // Selects a row in the first set, so that the check for no selection after the switch has
    // something to lose.
    clickRow(shown.editor()->editedList(), 0);
    ASSERT_TRUE(shown.editor()->selectedItemID());

    shown.picker()->setFocus();
    // The first set is at index 0, so one Down key moves to index 1, the second set, and picks it
    // as a user would from the keyboard.
    QTest::keyClick(shown.picker(), Qt::Key_Down);
    settle();
    EXPECT_EQ(state->currentEnvironmentID(), second) << "picked by its identifier";
    // Z comes before B, as stored: the rows are not sorted by key.
    EXPECT_EQ(shownRows(), (KeyValues{{"Z", "26"}, {"B", "2"}}));
    EXPECT_EQ(shown.editor()->selectedItemID(), std::nullopt);
    EXPECT_EQ(shown.editor()->paneContent(), shown.editor()->selectionHint());
    EXPECT_TRUE(shown.editor()->editedList()->selectionModel()->selectedIndexes().isEmpty());

    // The copied pointers keep the old rows alive, so an unequal pointer later proves a new row
    // and not merely a different address after a release.
    const std::vector<std::shared_ptr<EnvVarItem>> before = shown.rows().rows();
    state->setCurrentEnvironmentID(first);
    // Events run between the two changes so that the first set is really loaded before the second
    // is asked for again.
    settle();
    state->setCurrentEnvironmentID(second);
    settle();
    EXPECT_NE(shown.rows().rows().at(0), before.at(0)) << "rows never keep their identity across loads";
}

TEST_F(EnvViewTest, DeletingTheOnlySetLeavesTheHeaderAndCancelChangesNothing) {
    makeSet("only", {{"A", "1", false}});
    showPage();
    openDeleteConfirmation().cancelButton()->click();
    EXPECT_EQ(state->environments().size(), 1U);
    EXPECT_EQ(page->deleteConfirmation(), nullptr);

    // The cancelled dialog is gone, so a second one is opened; its texts are checked before
    // confirming, which closes it.
    ConfirmationDialog& dialog = openDeleteConfirmation();
    EXPECT_EQ(dialog.titleLabel()->text(), "Delete Environment?");
    EXPECT_EQ(dialog.messageLabel()->text(), "This removes the selected environment and its saved variables.");
    dialog.confirmButton()->click();
    settle();
    EXPECT_TRUE(state->environments().empty());
    EXPECT_EQ(state->currentEnvironmentID(), std::nullopt);
    EXPECT_EQ(page->deleteConfirmation(), nullptr);
    EXPECT_TRUE(showsOnlyTheHeader());
}

TEST_F(EnvViewTest, DeletingOneOfSeveralShowsTheFirstRemainingSetUnchanged) {
    makeSet("first", {{"F", "1", false}});
    makeSet("second", {{"S", "2", false}});
    showPage();
    const EnvEditorView* editor = page->editor();
    // The set made last, "second", is the current one and so the one deleted. The state then makes
    // the remaining set current.
    openDeleteConfirmation().confirmButton()->click();
    settle();
    EXPECT_EQ(page->editor(), editor) << "the editor stays with its own state";
    ASSERT_EQ(state->environments().size(), 1U);
    EXPECT_EQ(state->currentEnvironment()->name, "first");
    EXPECT_EQ(page->nameField()->text(), "first");
    EXPECT_EQ(shownRows(), (KeyValues{{"F", "1"}}));
    // The saved rows are checked besides the shown ones: had the deleted set's working rows been
    // written after the switch, "first" would now hold S instead of F.
    EXPECT_EQ(savedRows(), (KeyValues{{"F", "1"}}));
    EXPECT_EQ(page->picker()->currentText(), "first");
}

TEST_F(EnvViewTest, ADamagedSetSaysWhyCanOnlyBeDeletedAndKeepsItsBytesWhileOthersAreMadeAndEdited) {
    const UUID good = makeSet("good", {{"A", "1", false}});
    const UUID damaged = makeSet("damaged", {{"TOKEN", "s3cret", false}});
    // The set's saved bytes lie under a key that ends in its identifier, which lets the test
    // damage this one set and leave the other readable.
    const std::string key = "savedEnvironment.damaged::" + damaged.text();
    UserDefaults::Data bytes = *defaults->getData(key);
    // Flips one bit of the middle byte; with 100 bytes that is the one at index 50. An exclusive
    // or with 1 changes the byte whatever it held, and a single changed bit is enough for the
    // sealed data not to open.
    bytes[bytes.size() / 2] ^= 0x01;
    defaults->setData(key, bytes);
    // The old state finishes its work before it is replaced, and the new one then meets the
    // damaged bytes while loading. No page exists yet that could still refer to the old state.
    drain(*state);
    state = makeState();
    state->setCurrentEnvironmentID(damaged);

    EnvView& shown = showPage();
    // The suffix in brackets is added by the page; the first word is the set's own name, which can
    // still be listed though its content does not open.
    EXPECT_EQ(shown.picker()->itemText(1), "damaged (damaged)");
    EXPECT_TRUE(shown.damageText()->isVisible());
    EXPECT_EQ(shown.damageText()->text(),
              "This environment cannot be opened. The saved data does not open with the stored key: the key was "
              "replaced or the data is damaged. It is kept as it was saved until you delete it.");
    EXPECT_FALSE(shown.nameField()->isEnabled());
    EXPECT_FALSE(shown.editor()->isEnabled());
    EXPECT_TRUE(shown.deleteButton()->isEnabled());
    // This notice is about the whole store. One damaged set does not raise it, so the other sets
    // stay editable.
    EXPECT_FALSE(shown.storeProblem()->isVisible());

    state->setCurrentEnvironmentID(good);
    settle();
    EXPECT_FALSE(shown.damageText()->isVisible());
    ASSERT_TRUE(shown.nameField()->isEnabled());
    // Renaming the good set and creating a third both save while the damaged set is in the list,
    // which is what could overwrite its bytes.
    type(shown.nameField(), "!");
    NewEnvironmentSheet& sheet = openNewSheet();
    type(sheet.nameField(), "third");
    sheet.exportField()->insertPlainText("export C=3");
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    settle();

    ASSERT_EQ(state->environments().size(), 3U);
    EXPECT_EQ(state->environments()[0].name, "good!");
    // The new set is current after its creation, so these are the rows of "third" and not those of
    // the renamed set.
    EXPECT_EQ(savedRows(), (KeyValues{{"C", "3"}}));
    // Compared with the bytes as they were after the flip: neither save has resealed, repaired or
    // dropped them.
    EXPECT_EQ(defaults->getData(key), bytes);
}

TEST_F(EnvViewTest, AnUnopenableStoreShowsWhyRefusesEditsAndStartsANewStoreOnRequest) {
    makeSet("kept", {{"A", "1", false}});
    drain(*state);
    keyStore = std::make_shared<InMemorySymmetricKeyStore>(); // the keyring's key was replaced
    // The key store has to be exchanged before this call, since the new state reads the saved sets
    // with the key it is given.
    state = makeState();

    EnvView& shown = showPage();
    ASSERT_TRUE(shown.storeProblem()->isVisible());
    EXPECT_EQ(shown.storeProblemText()->text(),
              "The saved environments cannot be opened. The saved data does not open with the stored key: the key "
              "was replaced or the data is damaged.\nStarting a new store keeps the unreadable data in a file "
              "beside the settings.");
    // While the store cannot be opened no set may be created; the only way on is the button for a
    // new store.
    EXPECT_FALSE(shown.createButton()->isEnabled());
    ASSERT_TRUE(shown.startNewStoreButton()->isVisible());

    shown.startNewStoreButton()->click();
    EXPECT_FALSE(shown.storeProblem()->isVisible());
    EXPECT_TRUE(shown.createButton()->isEnabled());
    // One file now lies in the settings folder: the unreadable data, set aside and not thrown
    // away.
    EXPECT_EQ(fileNamesIn(folder.path() / "settings").size(), 1U);
    NewEnvironmentSheet& sheet = openNewSheet();
    type(sheet.nameField(), "fresh");
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    settle();
    // A further state made from the same defaults has to read the set back, which proves it was
    // saved under the new key and not only kept in memory.
    ASSERT_EQ(makeState()->environments().size(), 1U);
    EXPECT_EQ(makeState()->environments().front().name, "fresh");
}

TEST_F(EnvViewTest, CreateMakesTheSetAsNamedAndFillsItFromThePastedText) {
    showPage();
    NewEnvironmentSheet& sheet = openNewSheet();
    type(sheet.nameField(), "   ");
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    EXPECT_TRUE(state->environments().empty()) << "Return does nothing for a blank name";

    // Typing continues at the end of the field, which still holds the three blanks of the refused
    // attempt, so the name becomes three blanks, "web" and one more blank.
    type(sheet.nameField(), "web ");
    // Pasted, as the user does.
    sheet.exportField()->setFocus();
    // Four lines give three rows: both prefixes and the quotes are dropped, "nothing here" has no
    // equals sign and is skipped, and the second B becomes a row of its own instead of replacing
    // the first.
    sheet.exportField()->insertPlainText("declare -x B=\"2\"\nexport A='1'\nnothing here\nB=3");
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    settle();

    EXPECT_EQ(page->newEnvironmentSheet(), nullptr);
    ASSERT_EQ(state->environments().size(), 1U);
    EXPECT_EQ(state->currentEnvironment()->name, "   web ") << "stored with its blanks";
    EXPECT_EQ(savedRows(), (KeyValues{{"B", "2"}, {"A", "1"}, {"B", "3"}}));
    EXPECT_EQ(shownRows(), savedRows()) << "the page shows the filled set, not the empty one it saw first";
    EXPECT_EQ(page->picker()->currentText(), "   web ");
    for (const auto& row : page->rows().rows()) {
        EXPECT_FALSE(row->keyOnly());
    }
    EXPECT_TRUE(openNewSheet().nameField()->text().isEmpty()) << "Create clears both texts";
}

TEST_F(EnvViewTest, PastedTextWithoutAUsableLineMakesAnEmptySetSavedOnce) {
    showPage();
    NewEnvironmentSheet& sheet = openNewSheet();
    type(sheet.nameField(), "empty");
    // None of the four lines yields a row: one is only blanks, one is empty, one begins with a
    // hash sign and one has no equals sign.
    sheet.exportField()->setPlainText("  \n\n# A=1\nno equals");
    QSignalSpy changes(state.get(), &AppState::changed);
    sheet.createButton()->click();
    settle();
    // Creating the set is the single save; with no rows to fill in, no second one follows.
    EXPECT_EQ(environmentChanges(changes), 1);
    EXPECT_TRUE(state->currentEnvironment()->variables.empty());
    EXPECT_EQ(page->editor()->paneContent(), page->editor()->emptyState());
}

TEST_F(EnvViewTest, EscapeClosesTheSheetAndClearsBothTexts) {
    showPage();
    NewEnvironmentSheet& sheet = openNewSheet();
    type(sheet.nameField(), "draft");
    sheet.exportField()->setPlainText("A=1");
    QTest::keyClick(sheet.nameField(), Qt::Key_Escape);
    EXPECT_EQ(page->newEnvironmentSheet(), nullptr);
    EXPECT_TRUE(state->environments().empty());
    // Escape has to clear the texts as Create does, or the abandoned draft would return here.
    NewEnvironmentSheet& again = openNewSheet();
    EXPECT_TRUE(again.nameField()->text().isEmpty());
    EXPECT_TRUE(again.exportField()->toPlainText().isEmpty());
}

TEST(EnvViewFixtureTest, ThePageOfTheResourcesFixture) {
    AppStateHarness harness;
    const std::unique_ptr<AppState> fixtureState = harness.makeState(UITestFixture::phase5bResources);
    AppState& state = *fixtureState;
    {
        // The inner block ends the page's life before the state is drained, the same order the
        // fixture's TearDown keeps.
        EnvView page(state);
        page.resize(1100, 560);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        EXPECT_EQ(page.nameField()->text(), "fixture-env");
        ASSERT_EQ(page.rows().rows().size(), 2U);
        EXPECT_TRUE(page.rows().rows()[1]->keyOnly());
        // A row is selected in each list, so that the screenshot shows the detail pane filled and
        // both selections.
        clickRow(page.editor()->editedList(), 0);
        page.editor()->systemList()->setCurrentRow(0);
        saveScreenshot(page, "env-manager-page");
    }
    AppStateHarness::drain(state);
}

// The key-only row's tint, read from the painted list: the success green at 0.32 under increased contrast, else
// at 0.2, over the list's base; none on a plain row.
TEST(EnvViewFixtureTest, AKeyOnlyRowIsTintedMoreUnderIncreasedContrast) {
    struct Options final : AccessibilityDisplayOptionsSource {
        explicit Options(bool increaseContrast)
            : increaseContrast_(increaseContrast) {}
        AccessibilityDisplayOptions read() const override { return {increaseContrast_, false, false}; }
        bool increaseContrast_;
    };
    AppStateHarness harness;
    const std::unique_ptr<AppState> fixtureState = harness.makeState(UITestFixture::phase5bResources);
    AppState& state = *fixtureState;
    {
        EnvView page(state);
        page.resize(1100, 560);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QListView* list = page.editor()->editedList();
        // A selected row is painted with the highlight, which would hide the tint that is to be
        // measured.
        list->clearSelection();
        // The right end of a row holds no text or symbol: only the row's background.
        const auto rowBackground = [list](int row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            // Each call paints the list anew, so the pixel follows the display options in force at
            // that moment. It lies four pixels in from the right edge, halfway down the row.
            return list->viewport()->grab().toImage().pixelColor(rect.right() - 4, rect.center().y());
        };
        const QColor base = list->palette().base().color();
        for (const auto& [contrast, opacity] : {std::pair{false, 0.2}, std::pair{true, 0.32}}) {
            SCOPED_TRACE(contrast ? "increased contrast" : "standard contrast");
            // The options are replaced first, since both the status colour read next and the
            // painting may depend on them.
            setAccessibilityDisplayOptionsSource(std::make_shared<Options>(contrast));
            const QColor green = statusColor(list, AccessibleStatus::success);
            EXPECT_EQ(rowBackground(0), base);
            const QColor keyOnly = rowBackground(1);
            // The tint is a plain blend. With a base of 1.0 and a green whose red part is 0.2,
            // opacity 0.2 gives 0.8 + 0.04 = 0.84 and 0.32 gives 0.68 + 0.064 = 0.744. The
            // tolerance of 0.01 covers rounding to 8-bit colour, where one step is about 0.004.
            EXPECT_NEAR(keyOnly.redF(), base.redF() * (1 - opacity) + green.redF() * opacity, 0.01);
            EXPECT_NEAR(keyOnly.blueF(), base.blueF() * (1 - opacity) + green.blueF() * opacity, 0.01);
        }
        // The source is shared by the whole process, so it is put back; otherwise later tests
        // would paint with increased contrast.
        setAccessibilityDisplayOptionsSource(std::make_shared<NoAccessibilityDisplayOptions>());
    }
    AppStateHarness::drain(state);
}

} // namespace
} // namespace pallinor::test
