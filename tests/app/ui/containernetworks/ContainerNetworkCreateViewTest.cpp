// The network create sheet opened from the networks page over the fake `container`: its checks as typed, the
// exact command a Create sends, and how a refused, a slow and an unavailable creation end.
#include "ContainerScreensTest.h"

#include "app/container/ContainerBackend.h"
#include "app/ui/containernetworks/ContainerNetworkCreateView.h"
#include "app/ui/containernetworks/ContainerNetworkView.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <algorithm>

namespace pallinor::test {
namespace {

using Words = std::vector<std::string>;

// Opens the sheet through its page, as the tests need both: page_->createSheet() is how they see
// that the sheet closed, since the reference from openSheet must not be used after that.
class ContainerNetworkCreateViewTest : public ContainerScreensTest {
protected:
    ContainerNetworkCreateView& openSheet() {
        ContainerNetworkView& page = showPage<ContainerNetworkView>(SidebarItem::network);
        return openCreateSheet<ContainerNetworkCreateView>(page);
    }

    // Looks in the rows the state holds, so it turns true after the new network has reached the
    // state, not when the command was sent.
    bool listsNetwork(const std::string& name) const {
        const std::vector<NetworkRow>& rows = state->networks();
        return std::any_of(rows.begin(), rows.end(), [&](const NetworkRow& row) { return row.name == name; });
    }

    // Opening the page may already list, so tests compare this count with one taken before the
    // step under test.
    std::size_t listCalls() const { return callsStartingWith({"network", "ls"}).size(); }
};

TEST_F(ContainerNetworkCreateViewTest, AFreshSheetShowsNoMessagesOneBlankLabelRowAndNoCreate) {
    ContainerNetworkCreateView& sheet = openSheet();
    EXPECT_FALSE(sheet.nameMessage()->isVisible());
    EXPECT_FALSE(sheet.ipv4Message()->isVisible());
    EXPECT_FALSE(sheet.ipv6Message()->isVisible());
    EXPECT_FALSE(sheet.internalCheckBox()->isChecked());
    ASSERT_EQ(sheet.pluginPicker()->count(), 1);
    EXPECT_EQ(sheet.pluginPicker()->currentText(), "container-network-vmnet");
    EXPECT_EQ(sheet.labelEditor()->values(), std::vector<std::string>{""});
    EXPECT_TRUE(sheet.labelEditor()->removeButtons().at(0)->isVisible());
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    EXPECT_GE(sheet.width(), ResourceCreateSheet::defaultSize.minimumWidth);
    EXPECT_GE(sheet.height(), ResourceCreateSheet::defaultSize.minimumHeight);
    // Fills the fields for the screenshot alone; no check follows.
    type(sheet.nameField(), "mynet");
    type(sheet.ipv4Field(), "10.1.0.0/24");
    saveScreenshot(sheet, "container-network-create-sheet");
}

// One field's input and its expected message. The enumerator is name_ because an unscoped enum
// puts its names in the struct's own scope, where the member name already stands.
struct FieldCase {
    std::string name;
    enum Field { name_, ipv4, ipv6 } field;
    QString typed;
    std::string message; // empty: none, and Create offered with the name "ok"
};

class NetworkSheetFieldTest : public ContainerNetworkCreateViewTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(NetworkSheetFieldTest, ShowsTheFieldsMessageAndOffersCreateOnlyWithoutOne) {
    const FieldCase& row = GetParam();
    ContainerNetworkCreateView& sheet = openSheet();
    QLineEdit* field = row.field == FieldCase::name_  ? sheet.nameField()
                       : row.field == FieldCase::ipv4 ? sheet.ipv4Field()
                                                      : sheet.ipv6Field();
    InlineErrorLabel* message = row.field == FieldCase::name_  ? sheet.nameMessage()
                                : row.field == FieldCase::ipv4 ? sheet.ipv4Message()
                                                               : sheet.ipv6Message();
    // A subnet case needs an acceptable name first: with the name empty, Create would stay
    // disabled even for a correct subnet such as fd00::/64.
    if (row.field != FieldCase::name_) {
        type(sheet.nameField(), "ok");
    }
    type(field, row.typed);
    // A hidden label may still hold text, so its text counts only while it is visible.
    EXPECT_EQ(message->isVisible() ? message->text().toStdString() : "", row.message);
    EXPECT_EQ(sheet.createButton()->isEnabled(), row.message.empty());
}

// These stand above the table because objects in one source file are initialized in order of
// definition and the rows copy them.
const std::string spaces = "Network name cannot contain spaces";
const std::string ipv4Format = "Invalid IPv4 subnet format (e.g., 192.168.1.0/24)";
const std::string ipv6Format = "Invalid IPv6 subnet format (e.g., fd00::/64)";

const std::vector<FieldCase> fieldCases{
    {"leading_space", FieldCase::name_, " web", spaces},
    {"inner_space", FieldCase::name_, "my net", spaces},
    {"only_spaces", FieldCase::name_, "   ", spaces},
    {"listed_name", FieldCase::name_, "default", "Network name already exists"},
    {"listed_name_in_another_case", FieldCase::name_, "Default", ""},
    {"ipv4_accepted", FieldCase::ipv4, "192.168.1.0/24", ""},
    {"ipv4_prefix_above_32", FieldCase::ipv4, "10.0.0.0/33", ipv4Format},
    {"ipv4_number_above_255", FieldCase::ipv4, "10.0.256.0/24", ipv4Format},
    {"ipv4_leading_zero", FieldCase::ipv4, "10.01.0.0/24", ipv4Format},
    {"ipv4_without_prefix", FieldCase::ipv4, "10.0.0.0", ipv4Format},
    {"ipv4_leading_blank", FieldCase::ipv4, " 10.0.0.0/24", ipv4Format},
    {"ipv4_blank", FieldCase::ipv4, "  ", ""},
    {"ipv6_accepted", FieldCase::ipv6, "fd00::/64", ""},
    {"ipv6_prefix_above_128", FieldCase::ipv6, "fd00::/129", ipv6Format},
    {"ipv6_without_prefix", FieldCase::ipv6, "fd00::", ipv6Format},
    {"ipv6_address_without_colon", FieldCase::ipv6, "fd00/64", ipv6Format},
    {"ipv6_address_with_space", FieldCase::ipv6, "fd00 ::/64", ipv6Format},
    {"ipv6_trailing_blank", FieldCase::ipv6, "fd00::/64 ", ipv6Format},
};

INSTANTIATE_TEST_SUITE_P(Table, NetworkSheetFieldTest, ::testing::ValuesIn(fieldCases), CaseName());

// The bad subnet is typed first so that the later, valid edit of the name shows that editing one
// field leaves another's message and its hold on Create in place.
TEST_F(ContainerNetworkCreateViewTest, AMessageStaysUntilItsFieldIsEditedAndClearingRemovesIt) {
    ContainerNetworkCreateView& sheet = openSheet();
    type(sheet.ipv4Field(), "10.0.0.0/33");
    type(sheet.nameField(), "lab");
    EXPECT_TRUE(sheet.ipv4Message()->isVisible());
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    clearByKeys(sheet.ipv4Field());
    EXPECT_FALSE(sheet.ipv4Message()->isVisible());
    EXPECT_TRUE(sheet.createButton()->isEnabled());

    // A network listed after the name was typed disables Create without a message.
    addNetwork("lab", "10.9.0.0/24");
    // Create is judged against the current list, while the name's message is worked out on an
    // edit, so the refresh changes the first and not the second.
    QCoro::waitFor(state->refreshCurrentMenu(true));
    EXPECT_FALSE(sheet.nameMessage()->isVisible());
    EXPECT_FALSE(sheet.createButton()->isEnabled());
}

TEST_F(ContainerNetworkCreateViewTest, CreateSendsTheTrimmedValuesThenListsAndRecordsTheNetwork) {
    ContainerNetworkCreateView& sheet = openSheet();
    type(sheet.nameField(), "mynet");
    sheet.internalCheckBox()->click();
    type(sheet.ipv4Field(), "10.1.0.0/24");
    type(sheet.ipv6Field(), "   ");
    ListEditor& labels = *sheet.labelEditor();
    // One row exists already, so four clicks make five; the four texts below fill rows 0 to 3 and
    // row 4 stays blank.
    for (int added = 0; added < 4; ++added) {
        labels.addButton()->click();
    }
    const std::vector<QString> texts{"env=prod", "tier = web", "env=test", "bad"};
    for (std::size_t row = 0; row < texts.size(); ++row) {
        type(static_cast<LineEditListField*>(labels.fields()[row])->lineEdit(), texts[row]);
    }
    EXPECT_FALSE(labels.removeButtons()[0]->isVisible()) << "a row with text offers no remove button";
    EXPECT_TRUE(labels.removeButtons()[4]->isVisible());
    const std::size_t listsBefore = listCalls();

    QTest::keyClick(&sheet, Qt::Key_Return);
    settle();
    // Of the five rows two labels remain: env=test replaces env=prod because the later value of a
    // key wins, "tier = web" loses the blanks around its equals sign, and "bad" and the blank row
    // are dropped. The blank IPv6 field adds no option.
    EXPECT_THAT(
        callsStartingWith({"network", "create"}),
        ::testing::ElementsAre(Words{"network", "create", "--label", "env=test", "--label", "tier=web", "--internal",
                                     "--subnet", "10.1.0.0/24", "--plugin", "container-network-vmnet", "mynet"}));
    EXPECT_GT(listCalls(), listsBefore);
    ASSERT_TRUE(listsNetwork("mynet"));
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(page_->createSheet(), nullptr) << "the sheet closes after the creation";
}

TEST_F(ContainerNetworkCreateViewTest, ANamePastedWithATabIsSentAndRecordedWithoutIt) {
    ContainerNetworkCreateView& sheet = openSheet();
    // Pasted because a typed Tab would move the focus. The name check objects to spaces but not to
    // this tab, so trimming has to happen on the way to the command.
    QApplication::clipboard()->setText("tabbed\t");
    sheet.nameField()->setFocus();
    sheet.nameField()->paste();
    EXPECT_FALSE(sheet.nameMessage()->isVisible());
    ASSERT_TRUE(sheet.createButton()->isEnabled());
    sheet.createButton()->click();
    settle();
    ASSERT_EQ(callsStartingWith({"network", "create"}).size(), 1u);
    EXPECT_EQ(callsStartingWith({"network", "create"})[0].back(), "tabbed");
    const std::vector<NetworkRow>& rows = state->networks();
    const auto created =
        std::find_if(rows.begin(), rows.end(), [](const NetworkRow& row) { return row.name == "tabbed"; });
    // Checks the record as well as the command: the creator must appear on the row with the
    // trimmed name.
    ASSERT_NE(created, rows.end());
    EXPECT_EQ(created->creatorCommand, ObjectCreatorCommand::container);
}

TEST_F(ContainerNetworkCreateViewTest, RemovingEveryLabelRowSendsNoLabelAndAddLabelBringsABlankRow) {
    ContainerNetworkCreateView& sheet = openSheet();
    ListEditor& labels = *sheet.labelEditor();
    QLineEdit* first = static_cast<LineEditListField*>(labels.fields()[0])->lineEdit();
    type(first, "a");
    EXPECT_FALSE(labels.removeButtons()[0]->isVisible());
    QTest::keyClick(first, Qt::Key_Backspace);
    EXPECT_TRUE(labels.removeButtons()[0]->isVisible()) << "empty again";
    type(first, " ");
    EXPECT_TRUE(labels.removeButtons()[0]->isVisible()) << "blank again";
    labels.removeButtons()[0]->click();
    // No rows at all gives an empty list, unlike a single blank row, whose value is one empty
    // string.
    EXPECT_TRUE(labels.values().empty());
    labels.addButton()->click();
    EXPECT_EQ(labels.values(), std::vector<std::string>{""});
    labels.removeButtons()[0]->click();

    type(sheet.nameField(), "bare");
    sheet.createButton()->click();
    settle();
    EXPECT_THAT(callsStartingWith({"network", "create"}),
                ::testing::ElementsAre(Words{"network", "create", "--plugin", "container-network-vmnet", "bare"}));
}

// The sheet accepts the capitals in "MyNet" and the runtime refuses them, so the error comes from
// the command. A failure closes the sheet too, and the unchanged `network ls` count shows that no
// reload followed.
TEST_F(ContainerNetworkCreateViewTest, ARefusedNameAlertsWithoutARefreshAndCloses) {
    ContainerNetworkCreateView& sheet = openSheet();
    type(sheet.nameField(), "MyNet");
    const std::size_t listsBefore = listCalls();
    sheet.createButton()->click();
    settle();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Network Creation Failed");
    EXPECT_EQ(state->activeError()->message, "Error: invalid network name: MyNet");
    EXPECT_EQ(listCalls(), listsBefore);
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(page_->createSheet(), nullptr);
}

TEST_F(ContainerNetworkCreateViewTest, ReturnWithCreateDisabledSendsNothingAndEscapeCloses) {
    ContainerNetworkCreateView& sheet = openSheet();
    type(sheet.nameField(), "default");
    QTest::keyClick(&sheet, Qt::Key_Return);
    // Lets anything Return might have started finish, so that an unwanted command would be
    // recorded before the check.
    settle();
    EXPECT_TRUE(callsStartingWith({"network", "create"}).empty());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(page_->createSheet(), nullptr);
}

TEST_F(ContainerNetworkCreateViewTest, CancelDuringASlowCreationClosesAtOnceAndTheNetworkStillArrives) {
    // Holds back the one `network create` by 1500 ms so that the busy state can be seen between
    // the click and its end.
    setFaults(Json::array({{{"argvPrefix", {"network", "create"}}, {"delayMs", 1500}, {"once", true}}}));
    ContainerNetworkCreateView& sheet = openSheet();
    type(sheet.nameField(), "slow");
    sheet.createButton()->click();
    EXPECT_TRUE(state->isLoading());
    EXPECT_FALSE(sheet.createButton()->isEnabled()) << "disabled while the creation runs";
    EXPECT_TRUE(sheet.cancelButton()->isEnabled());
    sheet.cancelButton()->click();
    EXPECT_EQ(page_->createSheet(), nullptr);
    // The creation belongs to the state, not to the sheet, so it runs on after the sheet has
    // closed and its network is still listed.
    settle();
    EXPECT_TRUE(listsNetwork("slow"));
    EXPECT_FALSE(state->isLoading());
}

// The services backend's failure is the alert: with nothing listening in the test's service folder, the
// connect failure, as a direct call of the backend meets it.
TEST_F(ContainerNetworkCreateViewTest, InApiModeTheBackendsErrorIsTheAlert) {
    // The sheet opens while the fake command line still answers; the switch comes afterwards, so
    // it affects the creation.
    ContainerNetworkCreateView& sheet = openSheet();
    state->setContainerBackendMode(ContainerBackendMode::api);
    type(sheet.nameField(), "viaapi");
    sheet.createButton()->click();
    settle();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Network Creation Failed");
    // The expected text comes from the backend itself rather than a literal, because the connect
    // error's wording is the backend's. Were nothing thrown, expected would stay empty and the
    // check after the call would fail.
    std::string expected;
    try {
        makeContainerBackend(ContainerBackendMode::api)
            ->createNetwork("viaapi", {}, false, std::nullopt, std::nullopt, "");
    } catch (const std::exception& error) {
        expected = error.what();
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(state->activeError()->message, expected);
    // A failed service call does not fall back to the command line.
    EXPECT_TRUE(callsStartingWith({"network", "create"}).empty());
    EXPECT_EQ(page_->createSheet(), nullptr);
}

} // namespace
} // namespace pallinor::test
