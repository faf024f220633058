// The Docker network and volume create sheets without an engine: the drivers the picker offers, the list editors'
// texts, the request captured exactly as the sheet stands, when Create is offered, and the notes for settings the
// engine drops without an error.
#include "app/ui/docker/DockerDriverPicker.h"
#include "app/ui/docker/DockerNetworkCreateView.h"
#include "app/ui/docker/DockerOptionRows.h"
#include "app/ui/docker/DockerVolumeCreateView.h"

#include "app/state/AppStateTestSupport.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/ValuePicker.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

using Texts = std::vector<std::string>;

// The plug-ins as the engine lists them, the driver now selected, and the exact list the picker
// should offer, order included.
struct DriversCase {
    std::string name;
    Texts plugins;
    std::string current;
    Texts offered;
};

class AvailableDockerDriversTest : public ::testing::TestWithParam<DriversCase> {};

TEST_P(AvailableDockerDriversTest, OffersThePluginsAndTheCurrentDriverSorted) {
    EXPECT_EQ(availableDockerDrivers(GetParam().plugins, GetParam().current), GetParam().offered);
}

// The current driver is added only when the plug-ins lack it: "overlay, host" with "bridge" gives
// three entries, while a list that already has "bridge" doesn't grow. Sorting is by character
// code, so "Zfs" comes before "local" because capital Z precedes small l. Equal names are not
// merged, so "local" twice stays twice.
INSTANTIATE_TEST_SUITE_P(
    Table, AvailableDockerDriversTest,
    ::testing::Values(DriversCase{"none loaded", {}, "bridge", {"bridge"}},
                      DriversCase{"sorted", {"overlay", "host", "bridge"}, "bridge", {"bridge", "host", "overlay"}},
                      DriversCase{"current added", {"overlay", "host"}, "bridge", {"bridge", "host", "overlay"}},
                      DriversCase{"plain text order", {"local", "Zfs"}, "local", {"Zfs", "local"}},
                      DriversCase{"duplicates kept", {"local", "local"}, "local", {"local", "local"}}),
    CaseName());

Texts pickerTexts(const ValuePicker* picker) {
    Texts texts;
    for (int index = 0; index < picker->count(); ++index) {
        texts.push_back(picker->itemText(index).toStdString());
    }
    return texts;
}

// A snapshot with names for one plug-in type only, keyed by the engine's name for that type; a
// sheet that looks up another type finds no entry.
DockerPluginSnapshot plugins(DockerPluginType type, Texts names) {
    return DockerPluginSnapshot({{std::string(engineTypeName(type)), std::move(names)}});
}

QLineEdit* rowField(DockerOptionRows* rows, std::size_t position) {
    return static_cast<LineEditListField*>(rows->editor()->fields().at(position))->lineEdit();
}

// A new row goes to the end, so its position is the count of values less one. This holds because
// values() counts blank rows too, unlike the sheets' options(), which leaves them out.
void addRows(DockerOptionRows* rows, const Texts& texts) {
    for (const std::string& text : texts) {
        rows->editor()->addButton()->click();
        QTest::keyClicks(rowField(rows, rows->editor()->values().size() - 1), QString::fromStdString(text));
    }
}

class DockerCreateSheetsTest : public AppStateTest {
protected:
    // The defaults are stored before makeState, so the new state finds them set. The window must
    // be shown as well: isVisible() on a child is true only while its ancestors are visible, and
    // the tests check notes that way.
    void SetUp() override {
        defaults->setBool("containerEnabled", false);
        defaults->setBool("firstRunPreviewEnabled", false);
        state_ = makeState();
        window_.resize(900, 800);
        window_.show();
    }

    // Lets outstanding screen tasks and the state's own work end while the state and the window
    // still exist; members are destroyed after TearDown.
    void TearDown() override {
        BackgroundTasks::drain(screenTaskCounter());
        drain(*state_);
    }

    // The sheet belongs to window_, so a test may open two and delete neither. The callback handed
    // to the sheet only counts its calls.
    template<class Sheet>
    Sheet& open() {
        auto* sheet = new Sheet(
            *state_, [this] { ++closes_; }, &window_);
        sheet->open();
        return *sheet;
    }

    std::unique_ptr<AppState> state_;
    // Declared after state_ so that it is destroyed first, taking the sheets with it before the
    // state they refer to goes.
    QWidget window_;
    int closes_ = 0;
};

// No socket location and no plug-ins are set here, so the picker falls back to its current driver
// alone and the hint asks for the location.
TEST_F(DockerCreateSheetsTest, AFreshNetworkSheetOffersBridgeAndDefaultsAndNoCreate) {
    DockerNetworkCreateView& sheet = open<DockerNetworkCreateView>();
    EXPECT_EQ(pickerTexts(sheet.driverPicker()->picker()), Texts{"bridge"});
    EXPECT_EQ(sheet.ipamDriverField()->text(), "default");
    EXPECT_TRUE(sheet.ipv4Toggle()->isChecked());
    EXPECT_FALSE(sheet.ipv4Note()->isVisible());
    EXPECT_TRUE(sheet.subnetRows()->editor()->values().empty());
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    ASSERT_NE(sheet.driverPicker()->hint(), nullptr);
    EXPECT_EQ(sheet.driverPicker()->hint()->text(),
              "Configure a Docker socket location in Preferences to load network drivers from Docker plugins.");
    EXPECT_GE(sheet.minimumWidth(), 600);
    EXPECT_GE(sheet.minimumHeight(), 450);
    EXPECT_EQ(sheet.sizeHint().height(), 700);

    // IPv4 starts checked, so this click turns it off, and only then does the note appear.
    sheet.ipv4Toggle()->click();
    EXPECT_TRUE(sheet.ipv4Note()->isVisible());
    EXPECT_EQ(sheet.ipv4Note()->text(), "Docker Engine API 1.40 ignores this setting.");
    saveScreenshot(sheet, "docker-network-create-sheet");
}

TEST_F(DockerCreateSheetsTest, TheListEditorsReadAddAndRemoveWithTheirTitles) {
    DockerNetworkCreateView& sheet = open<DockerNetworkCreateView>();
    // Each entry pairs a list with the text of its add button and the accessible name of its
    // remove buttons.
    const std::vector<std::pair<DockerOptionRows*, std::pair<std::string, std::string>>> lists{
        {sheet.subnetRows(), {"Add Subnet", "Remove Subnets"}},
        {sheet.gatewayRows(), {"Add Gateway", "Remove Gateways"}},
        {sheet.ipRangeRows(), {"Add IP range", "Remove IP ranges"}},
        {sheet.auxiliaryAddressRows(), {"Add Auxiliary addresse", "Remove Auxiliary addresses"}},
        {sheet.ipamOptionRows(), {"Add IPAM option", "Remove IPAM options"}},
        {sheet.labelRows(), {"Add Label", "Remove Labels"}},
        {sheet.driverOptionRows(), {"Add Driver option", "Remove Driver options"}},
    };
    for (const auto& [rows, texts] : lists) {
        EXPECT_EQ(rows->editor()->addButton()->text().toStdString(), texts.first);
        rows->editor()->addButton()->click();
        // The lists start empty, so one click must give exactly one remove button. The ASSERT
        // guards the indexing that follows.
        ASSERT_EQ(rows->editor()->removeButtons().size(), 1U);
        EXPECT_EQ(rows->editor()->removeButtons()[0]->accessibleName().toStdString(), texts.second);
        EXPECT_TRUE(rows->editor()->removeButtons()[0]->isVisible());
    }

    DockerVolumeCreateView& volume = open<DockerVolumeCreateView>();
    EXPECT_EQ(volume.labelRows()->editor()->addButton()->text(), "Add Label");
    EXPECT_EQ(volume.driverOptionRows()->editor()->addButton()->text(), "Add Driver option");
}

TEST_F(DockerCreateSheetsTest, TheNetworkRequestIsCapturedAsTheSheetStands) {
    DockerNetworkCreateView& sheet = open<DockerNetworkCreateView>();
    // The leading space must come back unchanged: options() reports the text as typed.
    QTest::keyClicks(sheet.nameField(), " appnet");
    // Blank input is treated differently by field: a scope of spaces becomes no value at all,
    // while the cleared IPAM driver stays an empty string.
    QTest::keyClicks(sheet.scopeField(), "   ");
    sheet.ipamDriverField()->clear();
    addRows(sheet.subnetRows(), {"   ", " 10.5.0.0/16 "});
    addRows(sheet.gatewayRows(), {"10.5.0.1"});
    addRows(sheet.labelRows(), {"a=1", "", "a=2"});
    // The middle of three rows goes; the others keep their order and texts.
    sheet.labelRows()->editor()->removeRow(sheet.labelRows()->editor()->items()[1].id);
    // Both clicks move a toggle off its default, ingress to on and IPv4 to off; the untouched IPv6
    // and attachable toggles are then expected off.
    sheet.ingressToggle()->click();
    sheet.ipv4Toggle()->click();

    const DockerNetworkCreateOptions options = sheet.options();
    EXPECT_EQ(options.name, " appnet");
    EXPECT_EQ(options.driver, "bridge");
    EXPECT_EQ(options.scope, std::nullopt);
    EXPECT_EQ(options.configFrom, std::nullopt);
    EXPECT_EQ(options.ipamDriver, "");
    EXPECT_EQ(options.subnets, Texts{" 10.5.0.0/16 "});
    EXPECT_EQ(options.gateways, Texts{"10.5.0.1"});
    // Two labels share the key "a" and both stay: the sheet neither merges keys nor lets the later
    // value win.
    EXPECT_EQ(options.labels, (Texts{"a=1", "a=2"}));
    EXPECT_TRUE(options.ingress);
    EXPECT_FALSE(options.ipv4);
    EXPECT_FALSE(options.ipv6);
    EXPECT_FALSE(options.attachable);
    EXPECT_TRUE(options.ipRanges.empty());
    EXPECT_TRUE(sheet.createButton()->isEnabled());
}

TEST_F(DockerCreateSheetsTest, CreateWaitsForANameThatIsNotBlankAndForNoLoad) {
    DockerNetworkCreateView& network = open<DockerNetworkCreateView>();
    DockerVolumeCreateView& volume = open<DockerVolumeCreateView>();
    for (QLineEdit* name : {network.nameField(), volume.nameField()}) {
        QTest::keyClicks(name, "   ");
    }
    EXPECT_FALSE(network.createButton()->isEnabled());
    EXPECT_FALSE(volume.createButton()->isEnabled());
    QTest::keyClick(network.nameField(), Qt::Key_Return);
    EXPECT_EQ(closes_, 0) << "Return does nothing while Create is off";

    QTest::keyClicks(network.nameField(), "n");
    QTest::keyClicks(volume.nameField(), "v");
    EXPECT_TRUE(network.createButton()->isEnabled());
    EXPECT_TRUE(volume.createButton()->isEnabled());
    // Both sheets follow the loading flag at once; no event loop runs between the change and the
    // checks. When it clears, the name already typed is enough to enable Create again.
    state_->setIsLoading(true);
    EXPECT_FALSE(network.createButton()->isEnabled());
    EXPECT_FALSE(volume.createButton()->isEnabled());
    state_->setIsLoading(false);
    EXPECT_TRUE(volume.createButton()->isEnabled());
}

TEST_F(DockerCreateSheetsTest, APickedDriverThatVanishesStaysOfferedAndSelected) {
    // A location that is set replaces the hint about Preferences. Nothing has to answer at this
    // path, because the plug-ins are put into the state by hand.
    state_->setDockerSocketLocation("unix:///nonexistent/docker.sock");
    state_->setDockerPlugins(plugins(DockerPluginType::volume, {"local", "nfs"}));
    DockerVolumeCreateView& sheet = open<DockerVolumeCreateView>();
    ValuePicker* picker = sheet.driverPicker()->picker();
    EXPECT_EQ(pickerTexts(picker), (Texts{"local", "nfs"}));
    EXPECT_EQ(sheet.driverPicker()->hint(), nullptr);
    picker->setCurrentIndex(1);
    // A Qt combo box sends activated for a user's choice but not for setCurrentIndex, so the test
    // emits it to make the pick count.
    emit picker->activated(1);
    // "nfs" is missing from the new list but is the current driver, so it is added and sorted in:
    // "btrfs, local, nfs". Its index moves from 1 to 2, so the selection has to follow the text
    // and not the position.
    state_->setDockerPlugins(plugins(DockerPluginType::volume, {"local", "btrfs"}));
    EXPECT_EQ(pickerTexts(picker), (Texts{"btrfs", "local", "nfs"}));
    EXPECT_EQ(picker->currentText(), "nfs");
    EXPECT_EQ(sheet.options().driver, "nfs");

    // With a location set but no snapshot, the hint changes to the one about plug-ins that haven't
    // loaded.
    state_->setDockerPlugins(std::nullopt);
    ASSERT_NE(sheet.driverPicker()->hint(), nullptr);
    EXPECT_EQ(sheet.driverPicker()->hint()->text(), "No Docker volume plugins loaded yet. The local driver remains "
                                                    "available until plugin data is refreshed.");
}

TEST_F(DockerCreateSheetsTest, TheVolumeSheetNotesANameThatIsListedAndSendsItsRowsAsTyped) {
    state_->setDockerVolumes({{"logs", "logs", "local", "", "", std::nullopt}});
    DockerVolumeCreateView& sheet = open<DockerVolumeCreateView>();
    EXPECT_GE(sheet.minimumWidth(), 560);
    EXPECT_GE(sheet.minimumHeight(), 380);
    EXPECT_EQ(sheet.sizeHint().height(), 520);
    // The note compares the trimmed name with the listed ones. " log" trims to "log", which isn't
    // listed; the next keys make " logs ", which trims to "logs" and matches.
    QTest::keyClicks(sheet.nameField(), " log");
    EXPECT_FALSE(sheet.existsNote()->isVisible());
    QTest::keyClicks(sheet.nameField(), "s ");
    EXPECT_TRUE(sheet.existsNote()->isVisible());
    EXPECT_EQ(sheet.existsNote()->text(),
              "A Docker volume with this name exists; creating it keeps that volume unchanged.");
    EXPECT_TRUE(sheet.createButton()->isEnabled()) << "a note, not a refusal";
    saveScreenshot(sheet, "docker-volume-create-sheet");

    // The blank row is dropped, while "novalue" is kept although it has no equals sign.
    addRows(sheet.labelRows(), {"a=1", " ", "novalue"});
    addRows(sheet.driverOptionRows(), {"type=tmpfs", "type=tmpfs"});
    // Both rows hold the same text, so removal must go by row id; removing by value could take
    // both.
    sheet.driverOptionRows()->editor()->removeRow(sheet.driverOptionRows()->editor()->items()[0].id);
    const DockerVolumeCreateOptions options = sheet.options();
    EXPECT_EQ(options.name, " logs ");
    EXPECT_EQ(options.driver, "local");
    EXPECT_EQ(options.labels, (Texts{"a=1", "novalue"}));
    EXPECT_EQ(options.driverOptions, Texts{"type=tmpfs"});

    // The note follows the volume list while the sheet is open, not just the typed name.
    state_->setDockerVolumes({});
    EXPECT_FALSE(sheet.existsNote()->isVisible());
}

TEST_F(DockerCreateSheetsTest, EscapeClosesWithoutACreate) {
    DockerVolumeCreateView& sheet = open<DockerVolumeCreateView>();
    // With a name typed, Create would be possible, so the untouched close count shows that Escape
    // leaves by another path than the callback.
    QTest::keyClicks(sheet.nameField(), "kept-out");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(closes_, 0);
}

} // namespace
} // namespace pallinor::test
