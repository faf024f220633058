// The Docker network and volume create sheets against the real engine, opened from their pages: what the engine
// holds after a Create, the plug-ins a shown sheet loads, and refusals that reach the alert with the engine's text
// once the sheet has closed.
#include "DockerScreensTest.h"

#include "app/base/Json.h"
#include "app/ui/docker/DockerDriverPicker.h"
#include "app/ui/docker/DockerNetworkCreateView.h"
#include "app/ui/docker/DockerNetworkView.h"
#include "app/ui/docker/DockerOptionRows.h"
#include "app/ui/docker/DockerVolumeCreateView.h"
#include "app/ui/docker/DockerVolumeListView.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/ValuePicker.h"
#include "support/CaseName.h"
#include "support/ui/FindById.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

namespace pallinor::test {
namespace {

using Texts = std::vector<std::string>;

// Each text gets a new row, and the last field is the one just added. Typing by key events follows
// the path a user's input takes. An empty or blank text still leaves a row behind, which is how
// the tests below make blank rows. The cast relies on these editors building LineEditListField
// rows.
void typeRows(DockerOptionRows* rows, const Texts& texts) {
    for (const std::string& text : texts) {
        rows->editor()->addButton()->click();
        auto* field = static_cast<LineEditListField*>(rows->editor()->fields().back());
        QTest::keyClicks(field->lineEdit(), QString::fromStdString(text));
    }
}

class DockerCreateSheetsDockerTest : public DockerScreensTest {
protected:
    // Opens the sheet by the page's own Create button, so the page's wiring is tested too. The
    // settle lets work begun on show, such as loading the plug-ins, finish before the caller reads
    // the picker. The returned reference is good only until the sheet closes, so the tests leave
    // it alone after clicking the sheet's Create and settling.
    template<class Sheet, class Page>
    Sheet& openSheet(SidebarItem item) {
        show<Page>(item);
        page_->createButton()->click();
        auto* sheet = qobject_cast<Sheet*>(page_->createSheet());
        EXPECT_NE(sheet, nullptr);
        settle();
        return *sheet;
    }

    // Asks the engine through the command line, not the page's state, so a wrong request can't be
    // hidden by what the page shows. Docker's inspect prints an array even for one name, hence the
    // first element.
    Json inspect(const std::string& noun, const std::string& name) const {
        const CLICommandResult result = docker({noun, "inspect", name});
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        return Json::parse(result.stdout).at(0);
    }
};

TEST_F(DockerCreateSheetsDockerTest, ANetworkWithItsAddressesLabelsAndOptionsIsCreatedAndDeletedThroughThePage) {
    auto& sheet = openSheet<DockerNetworkCreateView, DockerNetworkView>(SidebarItem::dockerNetwork);
    // The count is exact, so an engine with more or fewer network plug-ins fails here. No hint may
    // show once plug-ins have been loaded.
    EXPECT_EQ(sheet.driverPicker()->picker()->count(), 6) << "the engine's network plug-ins, loaded on show";
    EXPECT_EQ(sheet.driverPicker()->picker()->itemText(0), "bridge");
    EXPECT_EQ(sheet.driverPicker()->hint(), nullptr);

    const std::string name = networkName("full");
    QTest::keyClicks(sheet.nameField(), QString::fromStdString(name));
    typeRows(sheet.subnetRows(), {"10.231.0.0/16"});
    typeRows(sheet.gatewayRows(), {"10.231.0.1"});
    typeRows(sheet.ipRangeRows(), {"10.231.8.0/24"});
    typeRows(sheet.auxiliaryAddressRows(), {"router=10.231.0.2"});
    // The second label row holds only spaces and must not reach the engine. The Labels check below
    // compares the whole object, so one stray entry would fail it.
    typeRows(sheet.labelRows(), {"team=pallinor", "   "});
    typeRows(sheet.driverOptionRows(), {"com.docker.network.driver.mtu=1400"});
    sheet.createButton()->click();
    settle();
    EXPECT_EQ(page_->createSheet(), nullptr) << "the sheet closes when the create returns";
    // Stops with the engine's own message when the create was refused; the inspect below would
    // otherwise fail with a less useful one.
    ASSERT_FALSE(state_->activeError()) << state_->activeError()->message;
    ASSERT_NE(findWidgetById<QWidget>(QString::fromStdString("dockerNetwork.row." + name), page_.get()), nullptr);

    const Json network = inspect("network", name);
    const Json& config = network.at("IPAM").at("Config").at(0);
    EXPECT_EQ(config.at("Subnet"), "10.231.0.0/16");
    EXPECT_EQ(config.at("Gateway"), "10.231.0.1");
    EXPECT_EQ(config.at("IPRange"), "10.231.8.0/24");
    EXPECT_EQ(config.at("AuxiliaryAddresses").at("router"), "10.231.0.2");
    EXPECT_EQ(network.at("Labels"), Json({{"team", "pallinor"}}));
    EXPECT_EQ(network.at("Options").at("com.docker.network.driver.mtu"), "1400");

    // Deleting through the page also removes what the test made. The two checks after it cover
    // both sides: the engine no longer finds the network, and the page no longer has its row.
    deleteThroughPage("dockerNetwork.row." + name);
    EXPECT_FALSE(state_->activeError());
    EXPECT_NE(docker({"network", "inspect", name}).exitCode, 0);
    EXPECT_EQ(findWidgetById<QWidget>(QString::fromStdString("dockerNetwork.row." + name), page_.get()), nullptr);
}

// One way to make the engine refuse a network. The fill step runs on an open sheet that already
// has a usable name and also gets the name of a network that exists; engineText need only be part
// of the alert's message.
struct RefusalCase {
    std::string name;
    std::function<void(DockerNetworkCreateView&, const std::string& existing)> fill;
    std::string engineText;
};

// The base is already a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DockerNetworkRefusalDockerTest : public DockerCreateSheetsDockerTest,
                                       public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DockerNetworkRefusalDockerTest, ReachesTheAlertWithTheEnginesTextAfterTheSheetClosed) {
    const std::string existing = networkName("taken");
    // Made before the sheet opens, so the duplicate name case has something to collide with. The
    // other cases ignore it.
    ASSERT_EQ(docker({"network", "create", existing}).exitCode, 0);
    auto& sheet = openSheet<DockerNetworkCreateView, DockerNetworkView>(SidebarItem::dockerNetwork);
    // A valid, unused name enables Create, so each case is refused for its own reason and not for
    // a missing name.
    QTest::keyClicks(sheet.nameField(), QString::fromStdString(networkName("refused")));
    GetParam().fill(sheet, existing);
    sheet.createButton()->click();
    settle();
    // The sheet closes although the create failed, so the error is read from the state, which
    // outlives it.
    EXPECT_EQ(page_->createSheet(), nullptr);
    ASSERT_TRUE(state_->activeError());
    EXPECT_EQ(state_->activeError()->title, "Network Creation Failed");
    EXPECT_THAT(state_->activeError()->message, ::testing::HasSubstr(GetParam().engineText));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DockerNetworkRefusalDockerTest,
    ::testing::Values(RefusalCase{"bad subnet",
                                  [](DockerNetworkCreateView& sheet, const std::string&) {
                                      // 300 is beyond the 255 an IPv4 octet can hold. The sheet
                                      // passes the text on unchecked, and the engine quotes it
                                      // back.
                                      typeRows(sheet.subnetRows(), {"10.300.0.0/24"});
                                  },
                                  "Invalid subnet 10.300.0.0/24 : invalid CIDR address: 10.300.0.0/24"},
                      RefusalCase{"duplicate name",
                                  [](DockerNetworkCreateView& sheet, const std::string& existing) {
                                      // setText replaces the name typed earlier; key clicks would
                                      // have added to it.
                                      sheet.nameField()->setText(QString::fromStdString(existing));
                                  },
                                  "already exists"},
                      RefusalCase{
                          "ingress without global scope",
                          [](DockerNetworkCreateView& sheet, const std::string&) { sheet.ingressToggle()->click(); },
                          "Ingress network can only be global scope network"}),
    CaseName());

TEST_F(DockerCreateSheetsDockerTest, AVolumeWithLabelsAndDriverOptionsIsCreatedListedAndDeleted) {
    auto& sheet = openSheet<DockerVolumeCreateView, DockerVolumeListView>(SidebarItem::dockerVolume);
    EXPECT_EQ(sheet.driverPicker()->picker()->itemText(0), "local");
    const std::string name = volumeName("full");
    // Typed with a space on each side, yet the row and the inspect below use the bare name: the
    // outer spaces are gone by the time the engine creates the volume.
    QTest::keyClicks(sheet.nameField(), QString::fromStdString(" " + name + " "));
    typeRows(sheet.labelRows(), {"purpose=cache", ""});
    // Only the first equals sign divides key from value, so "o=size=1m" must arrive as key "o"
    // with value "size=1m". The size check below shows that no option was lost or added.
    typeRows(sheet.driverOptionRows(), {"type=tmpfs", "device=tmpfs", "o=size=1m"});
    sheet.createButton()->click();
    settle();
    EXPECT_EQ(page_->createSheet(), nullptr);
    ASSERT_FALSE(state_->activeError()) << state_->activeError()->message;
    ASSERT_NE(findWidgetById<QWidget>(QString::fromStdString("dockerVolume.row." + name), page_.get()), nullptr);

    const Json volume = inspect("volume", name);
    EXPECT_EQ(volume.at("Labels"), Json({{"purpose", "cache"}}));
    EXPECT_EQ(volume.at("Options").size(), 3U);
    EXPECT_EQ(volume.at("Options").at("type"), "tmpfs");
    EXPECT_EQ(volume.at("Options").at("device"), "tmpfs");
    EXPECT_EQ(volume.at("Options").at("o"), "size=1m");

    deleteThroughPage("dockerVolume.row." + name);
    EXPECT_FALSE(state_->activeError());
    EXPECT_NE(docker({"volume", "inspect", name}).exitCode, 0);
}

TEST_F(DockerCreateSheetsDockerTest, ADriverOptionTheLocalDriverRefusesReachesTheAlert) {
    auto& sheet = openSheet<DockerVolumeCreateView, DockerVolumeListView>(SidebarItem::dockerVolume);
    const std::string name = volumeName("refused");
    QTest::keyClicks(sheet.nameField(), QString::fromStdString(name));
    // The sheet doesn't check option keys, so the refusal comes from the local driver. Only the
    // key is looked for in the message, which leaves the engine free to word the rest.
    typeRows(sheet.driverOptionRows(), {"bogus=1"});
    sheet.createButton()->click();
    settle();
    EXPECT_EQ(page_->createSheet(), nullptr);
    ASSERT_TRUE(state_->activeError());
    EXPECT_EQ(state_->activeError()->title, "Volume Creation Failed");
    EXPECT_THAT(state_->activeError()->message, ::testing::HasSubstr("bogus"));
}

} // namespace
} // namespace pallinor::test
