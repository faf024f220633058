// The option rows on a bare set of options: the volume row's picker and suffix as two views of one entry, an
// empty list, and messages of a switched-off option.
#include "app/ui/runforms/OptionRows.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/ValuePicker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// The third text is the prompt that the picker shows as its entry 0.
const OptionRowText volumeText{"--volume", "Repeatable container volumes.", "Select volume"};

// Holds a volume row together with the options it edits. The row writes into options directly, so
// options is declared first and is destroyed last, and an object of this type should stay where it
// was built.
struct VolumeRow {
    explicit VolumeRow(std::vector<std::string> entries) {
        options.volumeEnabled = true;
        options.volumeValues = std::move(entries);
        row = std::make_unique<MultiValueVolumeOptionRow>(options, volumeText, nullptr);
        row->setChoices({"cache"});
        row->sync({});
        row->show();
    }
    ValuePicker* picker(std::size_t position) const {
        // The position must be that of an existing field; it is not checked here.
        return row->editor()->fields()[position]->findChild<ValuePicker*>();
    }
    QLineEdit* suffix(std::size_t position) const { return row->editor()->fields()[position]->findChild<QLineEdit*>(); }

    ContainerRunOptions options;
    std::unique_ptr<MultiValueVolumeOptionRow> row;
};

// The picker edits only the part before the first colon. From "data:/mnt:ro", choosing "cache"
// gives "cache:/mnt:ro", and the prompt at 0 then empties the name and leaves ":/mnt:ro".
TEST(VolumeOptionRowTest, ThePickerWritesTheNameAndKeepsTheSuffix) {
    VolumeRow volumes({"data:/mnt:ro"});
    // "data" is not among the choices: no entry is chosen, the entry keeps the name.
    EXPECT_EQ(volumes.picker(0)->currentIndex(), -1);
    EXPECT_EQ(volumes.picker(0)->itemText(0), "Select volume");
    EXPECT_EQ(volumes.suffix(0)->text(), ":/mnt:ro");
    EXPECT_EQ(volumes.suffix(0)->placeholderText(), ":/container/path[:ro|rw]");
    EXPECT_EQ(volumes.options.volumeValues, std::vector<std::string>{"data:/mnt:ro"});

    volumes.picker(0)->activated(1);
    EXPECT_EQ(volumes.options.volumeValues, std::vector<std::string>{"cache:/mnt:ro"});
    EXPECT_EQ(volumes.picker(0)->currentText(), "cache");
    volumes.picker(0)->activated(0);
    EXPECT_EQ(volumes.options.volumeValues, std::vector<std::string>{":/mnt:ro"});
}

TEST(VolumeOptionRowTest, TheSuffixFieldKeepsItsLeadingColonUntilEmptied) {
    VolumeRow volumes({"data"});
    QLineEdit* suffix = volumes.suffix(0);
    // The first character typed is "/", not a colon; the field puts the colon in front itself, so
    // "data" grows into "data:/mnt".
    QTest::keyClicks(suffix, "/mnt");
    EXPECT_EQ(volumes.options.volumeValues, std::vector<std::string>{"data:/mnt"});
    EXPECT_EQ(suffix->text(), ":/mnt");

    suffix->setCursorPosition(0);
    // What remains is "/mnt", which is not empty, so the colon comes back and the entry is
    // unchanged.
    QTest::keyClick(suffix, Qt::Key_Delete); // only the colon
    EXPECT_EQ(suffix->text(), ":/mnt");
    EXPECT_EQ(volumes.options.volumeValues, std::vector<std::string>{"data:/mnt"});

    suffix->selectAll();
    QTest::keyClick(suffix, Qt::Key_Backspace);
    EXPECT_EQ(suffix->text(), "");
    // With the suffix gone the colon goes too; no "data:" is left behind.
    EXPECT_EQ(volumes.options.volumeValues, std::vector<std::string>{"data"});
}

const OptionRowText envText{"--env", "Repeatable environment values.", "KEY=value"};

// The same message is synced twice, first with the option off and then with it on, so the switch
// alone decides whether it shows.
TEST(MultiValueOptionRowTest, AMessageShowsOnlyWhileTheOptionIsOn) {
    ContainerRunOptions options;
    MultiValueOptionRow row(options.envEnabled, options.envValues, envText, nullptr);
    row.show();
    row.sync({std::string("Value required")});
    // The label is found while the option is still off: it exists all along and is only hidden.
    const auto* message = row.findChild<InlineErrorLabel*>();
    EXPECT_FALSE(message->isVisible());
    row.toggle()->click();
    // The row was given envEnabled itself, so the click is seen in options without a further call.
    EXPECT_TRUE(options.envEnabled);
    row.sync({std::string("Value required")});
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), "Value required");
}

TEST(MultiValueOptionRowTest, AnEmptyListShowsOnlyTheAddButton) {
    ContainerRunOptions options;
    options.envEnabled = true;
    // Cleared before the row is made, so that it starts without a single field.
    options.envValues.clear();
    MultiValueOptionRow row(options.envEnabled, options.envValues, envText, nullptr);
    row.show();
    EXPECT_TRUE(row.editor()->fields().empty());
    EXPECT_TRUE(row.editor()->addButton()->isVisible());
    EXPECT_EQ(row.editor()->addButton()->text(), "Add Value");
    QTest::mouseClick(row.editor()->addButton(), Qt::LeftButton);
    // Add appends a blank entry to the options along with its field, which keeps the two lists the
    // same length.
    EXPECT_EQ(options.envValues, std::vector<std::string>{""});
    EXPECT_EQ(row.editor()->fields().size(), 1u);
}

} // namespace
} // namespace pallinor
