// The text-style table, the section box and the list editor: keyed rows that survive the removal of others, the
// two remove rules, messages in row order (also on rows made since the last ones) and edits for rows that are gone.
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/SectionBox.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "support/CaseName.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Drives the form widgets through their public accessors and through synthetic mouse and key
// events, often without showing a window. The list editor cases share three helpers that read the
// widgets themselves: which remove buttons are offered, the line edit behind a field, and the
// message under each row. A case fills its own editor with setValues, changes it by click, key or
// row id, and then compares values(), the helpers' results and the count of the edited signal. The
// helpers answer with one entry per row in row order, so rows in the wrong order fail too.
TEST(TextStylesTest, SizesComeFromTheBodyFontAndVariantsChangeOnlyWhatTheyName) {
    QFont body = QApplication::font();
    body.setPointSizeF(20);
    // The caption factor is 0.85, so 20 points give 17; 16 points for caption2 are 0.8 of the
    // body.
    EXPECT_DOUBLE_EQ(textStyleFont(TextStyle::caption, {}, body).pointSizeF(), 17);
    EXPECT_DOUBLE_EQ(textStyleFont(TextStyle::caption2, {}, body).pointSizeF(), 16);
    EXPECT_GT(textStyleFont(TextStyle::title2, {}, body).pointSizeF(),
              textStyleFont(TextStyle::title3, {}, body).pointSizeF());
    EXPECT_EQ(textStyleFont(TextStyle::headline, {}, body).weight(), QFont::DemiBold);
    EXPECT_EQ(textStyleFont(TextStyle::body, {}, body).weight(), QFont::Normal);
    // An override replaces the style's own weight; the empty braces above leave each style as it
    // is defined.
    EXPECT_EQ(textStyleFont(TextStyle::title2, {.weight = QFont::Bold}, body).weight(), QFont::Bold);

    const QFont code = textStyleFont(TextStyle::body, {.monospaced = true}, body);
    // QFontInfo describes the font the system really matched, while QFont only repeats the
    // request, so this needs an installed fixed-pitch font.
    EXPECT_TRUE(QFontInfo(code).fixedPitch());
    EXPECT_DOUBLE_EQ(code.pointSizeF(), 20);

    // A style applied twice does not shrink the text again.
    QLabel label;
    // No body font is passed here. If the style scaled the label's current font, the second call
    // would give 0.85 * 0.85 = 0.7225 of the body size.
    applyTextStyle(&label, TextStyle::caption);
    const double once = label.font().pointSizeF();
    applyTextStyle(&label, TextStyle::caption);
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), once);
    // QApplication::font(&label) is the default for the label's class and is untouched by the font
    // set on this label, so it still gives the unscaled size.
    EXPECT_DOUBLE_EQ(once, QApplication::font(&label).pointSizeF() * 0.85);
}

TEST(SectionBoxTest, DrawsItsTitleInTheHeadlineAboveItsRows) {
    SectionBox box("Resource Options");
    auto* row = new QLabel("--cpus");
    box.addRow(row);
    box.resize(400, 120);
    // Showing the box runs its layout; before that the positions compared below are not settled.
    box.show();
    EXPECT_EQ(box.titleLabel()->text(), "Resource Options");
    EXPECT_EQ(box.titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(row->parentWidget(), &box);
    EXPECT_GT(row->y(), box.titleLabel()->y());
    EXPECT_EQ(box.titleLabel()->x(), 14);
}

// Asks isHidden and not isVisible, because several cases never show the editor: a button in an
// unshown window is not visible even when its rule offers it.
std::vector<bool> offeredRemovals(const ListEditor& editor) {
    std::vector<bool> offered;
    for (const QToolButton* button : editor.removeButtons()) {
        offered.push_back(!button->isHidden());
    }
    return offered;
}

// The static_cast checks nothing, so call this only on editors whose rows are line edits; another
// field type would be undefined behaviour.
QLineEdit* lineEditOf(ListEditorField* field) {
    return static_cast<LineEditListField*>(field)->lineEdit();
}

// Finds each label through the field's parent, so a field and its label must share a parent that
// holds no other row's label. A hidden label counts as an empty string, whatever text it still
// carries.
std::vector<std::string> shownMessages(const ListEditor& editor) {
    std::vector<std::string> shown;
    for (ListEditorField* field : editor.fields()) {
        const auto* label = field->parentWidget()->findChild<InlineErrorLabel*>();
        shown.push_back(label->isHidden() ? "" : label->text().toStdString());
    }
    return shown;
}

TEST(ListEditorTest, RemovingARowKeepsTheOthersWidgetsTextFocusAndCursor) {
    QWidget window;
    auto* editor =
        new ListEditor({.placeholder = "app:latest", .addTitle = "Add Tag", .removeLabel = "Remove --tag"}, &window);
    editor->setValues({"a"});
    window.show();
    // A widget has the focus only while its window is the active one, so the hasFocus check
    // further down depends on this.
    QApplication::setActiveWindow(&window);
    // Under the default rule a lone row cannot be removed. A second row makes both removable, and
    // the offer goes away again when one row is left.
    EXPECT_EQ(offeredRemovals(*editor), std::vector<bool>{false});
    EXPECT_EQ(editor->addButton()->text(), "Add Tag");
    EXPECT_EQ(symbolName(editor->addButton()), "plus.circle");

    // The spy starts after setValues, so filling the editor is not part of the count at the end.
    QSignalSpy edited(editor, &ListEditor::edited);
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    EXPECT_EQ(offeredRemovals(*editor), (std::vector<bool>{true, true}));
    EXPECT_EQ(editor->removeButtons()[1]->toolTip(), "Remove --tag");
    EXPECT_EQ(editor->removeButtons()[1]->accessibleName(), "Remove --tag");
    // The pointer is kept to tell a surviving widget from a rebuilt one that shows the same text.
    QLineEdit* second = lineEditOf(editor->fields()[1]);
    EXPECT_EQ(second->placeholderText(), "app:latest");
    second->setFocus();
    QTest::keyClicks(second, "bcd");
    // Position 1 lies inside "bcd"; setting the text anew would put the cursor at the end, at 3.
    second->setCursorPosition(1);
    EXPECT_EQ(editor->values(), (std::vector<std::string>{"a", "bcd"}));

    // Removing the first row shifts the second from index 1 to 0, so a widget tied to its index
    // would show up here.
    QTest::mouseClick(editor->removeButtons()[0], Qt::LeftButton);
    // No event loop runs here to carry out deleteLater, so the deferred deletions are delivered by
    // hand; otherwise the removed row's line edit could still be found below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(editor->fields().size(), 1u);
    EXPECT_EQ(lineEditOf(editor->fields()[0]), second);
    EXPECT_EQ(second->text(), "bcd");
    EXPECT_EQ(second->cursorPosition(), 1);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(editor->values(), std::vector<std::string>{"bcd"});
    EXPECT_EQ(offeredRemovals(*editor), std::vector<bool>{false});
    EXPECT_EQ(edited.count(), 5); // the add, three keystrokes, the removal
    EXPECT_EQ(editor->findChildren<QLineEdit*>().size(), 1);
}

TEST(ListEditorTest, MessagesFollowRowOrderAndEditsForAGoneRowAreIgnored) {
    ListEditor editor({});
    editor.setValues({"x", "y", "z"});
    // Messages match rows by position. This list is shorter than the rows, so the third row simply
    // gets no message.
    editor.setMessages({std::nullopt, std::string("Use key=value.")});
    EXPECT_EQ(shownMessages(editor), (std::vector<std::string>{"", "Use key=value.", ""}));

    // The id is copied before the removal, as a late signal from a dead row would still carry it.
    const UUID gone = editor.items()[1].id;
    editor.removeRow(gone);
    // Created after the real removal, so the count of zero covers just the two calls for the
    // missing id.
    QSignalSpy edited(&editor, &ListEditor::edited);
    editor.editRow(gone, "late");
    editor.removeRow(gone);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(editor.values(), (std::vector<std::string>{"x", "z"}));
}

// The form hands the same messages again after every keystroke and the editor then leaves its labels alone; rows
// made since the last messages must get them all the same.
TEST(ListEditorTest, TheSameMessagesAgainReachRowsMadeSinceTheLastOnes) {
    const std::vector<std::optional<std::string>> message{std::string("Use key=value.")};
    ListEditor editor({});
    editor.setValues({"x"});
    editor.setMessages(message);
    // The row for "y" has a fresh label, so finding the messages equal to the last ones is not
    // reason enough to skip it.
    editor.setValues({"y"});
    editor.setMessages(message);
    EXPECT_EQ(shownMessages(editor), std::vector<std::string>{"Use key=value."});

    editor.addRow();
    // There is one row again, as at the last setMessages, but it is a different one; comparing row
    // counts would miss that.
    editor.removeRow(editor.items()[0].id);
    editor.setMessages(message);
    EXPECT_EQ(shownMessages(editor), std::vector<std::string>{"Use key=value."});
    editor.setMessages({std::nullopt});
    EXPECT_EQ(shownMessages(editor), std::vector<std::string>{""});
}

// The offered vector holds one flag per value, in the same order.
struct BlankRuleCase {
    const char* name;
    std::vector<std::string> values;
    std::vector<bool> offered;
};

class ListEditorBlankRuleTest : public ::testing::TestWithParam<BlankRuleCase> {};

TEST_P(ListEditorBlankRuleTest, OffersRemovalOnlyOnBlankRows) {
    ListEditor editor({.placeholder = "key=value",
                       .addTitle = "Add Label",
                       .removeLabel = "Remove label",
                       .removeRule = ListEditor::RemoveRule::onlyWhileBlank});
    editor.setValues(GetParam().values);
    EXPECT_EQ(offeredRemovals(editor), GetParam().offered);
}

// Blank means nothing but spaces and tabs: " \t " qualifies, " a " holds a letter, and "\n" counts
// as text.
INSTANTIATE_TEST_SUITE_P(Table, ListEditorBlankRuleTest,
                         ::testing::Values(BlankRuleCase{"one empty row", {""}, {true}},
                                           BlankRuleCase{"spaces and tabs are blank", {" \t ", "k=v"}, {true, false}},
                                           BlankRuleCase{"a text is never removable", {"k=v", " a "}, {false, false}},
                                           BlankRuleCase{"a line break is not a blank", {"\n"}, {false}},
                                           BlankRuleCase{
                                               "every blank row", {"", "x", "", "y"}, {true, false, true, false}}),
                         test::CaseName());

TEST(ListEditorTest, TheBlankRuleMayEmptyTheListAndTypingHidesTheRedButton) {
    ListEditor editor({.removeLabel = "Remove label", .removeRule = ListEditor::RemoveRule::onlyWhileBlank});
    editor.setValues({""});
    EXPECT_EQ(symbolName(editor.removeButtons()[0]), "minus.circle");
    QTest::keyClicks(lineEditOf(editor.fields()[0]), "k");
    EXPECT_EQ(offeredRemovals(editor), std::vector<bool>{false});
    QTest::keyClick(lineEditOf(editor.fields()[0]), Qt::Key_Backspace);
    EXPECT_EQ(offeredRemovals(editor), std::vector<bool>{true});
    // Unlike the default rule, this one has no exception for the last row, so the list may become
    // empty and addRow has to work from there.
    editor.removeRow(editor.items()[0].id);
    EXPECT_TRUE(editor.values().empty());
    editor.addRow();
    EXPECT_EQ(editor.values(), std::vector<std::string>{""});
    EXPECT_EQ(offeredRemovals(editor), std::vector<bool>{true});
}

TEST(ListEditorTest, TheAlwaysRuleOffersRemovalOnEveryRowDownToNone) {
    ListEditor editor({.removeLabel = "Remove Subnet", .removeRule = ListEditor::RemoveRule::always});
    editor.setValues({"10.1.0.0/16", " ", ""});
    EXPECT_EQ(offeredRemovals(editor), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(symbolName(editor.removeButtons()[0]), "minus.circle");
    EXPECT_EQ(editor.removeButtons()[0]->accessibleName(), "Remove Subnet");
    editor.removeRow(editor.items()[1].id);
    EXPECT_EQ(editor.values(), (std::vector<std::string>{"10.1.0.0/16", ""}));
    // The same expression names a different row each time: after the first removal the remaining
    // row moves to index 0, so its id must be read again.
    editor.removeRow(editor.items()[0].id);
    editor.removeRow(editor.items()[0].id);
    EXPECT_TRUE(editor.values().empty());
    editor.addRow();
    EXPECT_EQ(offeredRemovals(editor), std::vector<bool>{true});
}

} // namespace
} // namespace pallinor
