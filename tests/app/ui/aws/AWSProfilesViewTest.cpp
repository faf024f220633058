/*
 * Tests the AWS Profiles page: its list and summary, the profile test with its error or identity,
 * SSO login, the running credential helpers and the two sheets. The page mirrors the application
 * state in both directions: picking a row sets the selected profile, and changes to the state or a
 * refresh of the files redraw the page. Profile tests run in the background and are tracked in the
 * state, so they survive a switch of profile or even the deletion of the page. The tests start
 * work through the buttons, call drainScreens() to let it end, and then check the page, the state
 * or the recorded commands.
 */
#include "AWSScreensTest.h"

#include "app/log/Logger.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/ui/aws/AWSProfileRowDelegate.h"
#include "app/ui/aws/AWSProfilesView.h"
#include "app/ui/aws/LabeledValueGrid.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuPresentationState.h"
#include "app/ui/shell/SidebarView.h"
#include "support/TestPeers.h"
#include "support/ui/Screenshot.h"

#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace pallinor::test {
namespace {

// Collects the region of every paint of the watched widget.
class PaintedRegion : public QObject {
public:
    // The filter sees the events of this one widget. For a list that has to be the viewport, since
    // a scroll area paints its rows there and not on itself.
    explicit PaintedRegion(QWidget* watched) { watched->installEventFilter(this); }
    // Regions are united over all paints, so the result covers whatever was drawn since the filter
    // was installed. Returning false passes the event on; true would swallow it and the widget
    // would not be painted.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
    QRegion region;
};

class AWSProfilesViewTest : public AWSScreensTest {
protected:
    AWSProfilesView* openPage() {
        auto* page = new AWSProfilesView(*state);
        show(page);
        return page;
    }
    // Making the row current is what changes the selected profile in the state. A failed ASSERT
    // here leaves only this helper, so the calling test goes on and reports its own failures after
    // it.
    void select(AWSProfilesView* page, const QString& name) const {
        const QList<QListWidgetItem*> rows = page->profileList()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        page->profileList()->setCurrentItem(rows.first());
    }
};

TEST_F(AWSProfilesViewTest, ListSummaryAndButtonsFollowTheProfilesAndTheProxySwitch) {
    // The three profiles cover the cases of the summary: ops has a region of its own, plain has
    // none and falls back to the default, and sso-dev signs in through SSO.
    writeAWSFile("config", "[profile ops]\nregion = us-west-2\n[profile sso-dev]\nsso_start_url = https://x\n"
                           "sso_region = eu-west-1\n");
    writeAWSFile("credentials", "[plain]\naws_access_key_id = A\naws_secret_access_key = S\n");
    // The blanks around the default belong to the case: the summary for plain has to show
    // "eu-central-1" without them.
    defaults->setString("awsDefaultRegion", "  eu-central-1 ");
    makeAWSState();
    AWSProfilesView* page = openPage();
    ASSERT_EQ(page->profileList()->count(), 3);
    QListWidgetItem* plain = page->profileList()->findItems("plain", Qt::MatchExactly).first();
    // The caption describes the profile as written in the files, so it says "no region" even
    // though the summary finds one through the default.
    EXPECT_EQ(plain->data(AWSProfileRowDelegate::captionRole).toString(), "static \u00B7 no region");
    EXPECT_FALSE(page->proxyNotice()->isVisible());

    // An empty resolvedRegion skips the region check for that row; the sso flag says whether the
    // login button has to show.
    struct SummaryCase {
        const char* profile;
        QString resolvedRegion;
        bool sso;
    };
    const SummaryCase cases[] = {{"ops", "us-west-2", false}, {"plain", "eu-central-1", false}, {"sso-dev", "", true}};
    for (const SummaryCase& row : cases) {
        SCOPED_TRACE(row.profile);
        select(page, row.profile);
        EXPECT_EQ(state->selectedAWSProfileName(), row.profile);
        EXPECT_EQ(page->summaryGrid()->value(0), row.profile);
        if (!row.resolvedRegion.isEmpty()) {
            EXPECT_EQ(page->summaryGrid()->value(2), row.resolvedRegion);
        }
        EXPECT_TRUE(page->testProfileButton()->isVisible());
        EXPECT_EQ(page->ssoLoginButton()->isVisible(), row.sso);
    }

    // A default of only blanks counts as unset. sso-dev was selected last, so picking plain again
    // is a real change of row; with neither region left, the summary asks for one.
    state->setAWSDefaultRegion(" ");
    select(page, "plain");
    EXPECT_EQ(page->summaryGrid()->value(2), "Choose before launch");

    state->setAWSCredentialProxyEnabled(false);
    EXPECT_TRUE(page->proxyNotice()->isVisible());
    EXPECT_EQ(page->proxyNotice()->text(), "AWS Credential Proxy is disabled in Preferences.");
    // The switch takes away testing, which needs the proxy to be enabled, but both ways of adding
    // a profile stay open.
    EXPECT_FALSE(page->testProfileButton()->isEnabled());
    EXPECT_TRUE(page->addProfileButton()->isEnabled());
    EXPECT_TRUE(page->addCredentialsButton()->isEnabled());

    // Clearing goes the same way as picking: the list loses its row, and the state's selected
    // profile becomes empty.
    page->profileList()->clearSelection();
    EXPECT_FALSE(state->selectedAWSProfileName());
    EXPECT_TRUE(page->noProfilesText()->isVisible());
    EXPECT_EQ(page->noProfilesText()->text(), "No AWS profiles found in ~/.aws/config or ~/.aws/credentials.");
    saveScreenshot(*window, "aws-profiles-page");
}

TEST_F(AWSProfilesViewTest, ARefreshThatChangesOneProfileRetitlesAndRepaintsItsRowAlone) {
    const std::string longName = "production-account-with-a-name-far-wider-than-the-list";
    writeAWSFile("config", "[profile alpha]\nregion = eu-west-1\n[profile beta]\nregion = eu-west-1\n[profile " +
                               longName + "]\n");
    makeAWSState();
    AWSProfilesView* page = openPage();
    QListWidget* list = page->profileList();
    ASSERT_EQ(list->count(), 3);
    // Rows take the list's width whatever their texts: a long name is cut short, never scrolled to.
    for (int row = 0; row < list->count(); ++row) {
        EXPECT_EQ(list->visualItemRect(list->item(row)).width(), list->viewport()->width());
    }
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());

    // The filter is installed once the list is on screen, so the region starts empty and gathers
    // only paints from here on.
    PaintedRegion painted(list->viewport());
    // Compared with the first text only the region of beta differs, eu-west-1 to us-east-2, and
    // beta is row 1 of the list.
    writeAWSFile("config", "[profile alpha]\nregion = eu-west-1\n[profile beta]\nregion = us-east-2\n[profile " +
                               longName + "]\n");
    state->awsOperations().refreshAWSProfiles();
    // Qt queues repaints instead of drawing at once, so events have to run before the painted
    // region is read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->item(1)->data(AWSProfileRowDelegate::captionRole).toString(), "profile \u00B7 us-east-2");
    // The comparison is exact: a rebuilt list or a repainted neighbour would make the region
    // larger than the rectangle of row 1.
    EXPECT_EQ(painted.region, QRegion(list->visualItemRect(list->item(1))));

    // Removed profiles must leave the list as well; of the three rows only alpha remains.
    writeAWSFile("config", "[profile alpha]\nregion = eu-west-1\n");
    state->awsOperations().refreshAWSProfiles();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "alpha");
}

TEST_F(AWSProfilesViewTest, AFailedTestShowsUnderItsProfileOnlyAndASuccessShowsTheIdentity) {
    writeAWSFile("config", "[profile slow]\nregion = eu-west-1\n[profile fast]\nregion = eu-west-1\n"
                           "[profile nowhere]\n");
    // Replies are matched by the profile argument, which lets one profile fail with text on its
    // error output while the other succeeds.
    fakeAWS.reply({"sts", "get-caller-identity", "--profile", "slow"}, "", 255, "slow failure\n", 600);
    fakeAWS.reply({"sts", "get-caller-identity", "--profile", "fast"},
                  R"({"Account":"123456789012","Arn":"arn:aws:iam::123456789012:role/Dev"})");
    makeAWSState(fakeAWS.path());
    AWSProfilesView* page = openPage();

    // A slow failure of one profile must not land under the next one, whose own test passed.
    select(page, "slow");
    page->testProfileButton()->click();
    // The selection moves on while the test of slow is still running, so its failure comes in with
    // fast on show.
    select(page, "fast");
    page->testProfileButton()->click();
    drainScreens();
    // Both tests have ended by now. The failure of slow must not appear here, and it must not push
    // out the identity found for fast.
    EXPECT_FALSE(page->testErrorLine()->isVisible());
    ASSERT_TRUE(page->identitySection()->isVisible());
    EXPECT_EQ(page->identityGrid()->value(0), "123456789012");
    EXPECT_EQ(page->identityGrid()->value(1), "Unlabeled");
    EXPECT_EQ(page->identityGrid()->value(3), "eu-west-1");

    // The identity belongs to fast, so it is hidden for slow; testing slow again while it stays
    // selected brings its error line, without the final line break of the output.
    select(page, "slow");
    EXPECT_FALSE(page->identitySection()->isVisible());
    page->testProfileButton()->click();
    drainScreens();
    EXPECT_EQ(page->testErrorLine()->text(), "slow failure");
    // Moving to another profile hides the error of the one before. The profile nowhere has no
    // region, so its own test ends with a request to choose one.
    select(page, "nowhere");
    EXPECT_FALSE(page->testErrorLine()->isVisible());
    page->testProfileButton()->click();
    drainScreens();
    EXPECT_EQ(page->testErrorLine()->text(), "Choose a region before enabling AWS credentials for profile 'nowhere'.");
    select(page, "fast");
    EXPECT_TRUE(page->identitySection()->isVisible()); // the earlier result, still the last success
}

TEST_F(AWSProfilesViewTest, ARunningTestShowsItselfAndTakesNoSecondPressOfItsProfile) {
    writeAWSFile("config", "[profile ops]\nregion = eu-west-1\n[profile dev]\nregion = eu-west-1\n");
    const std::string identity = R"({"Account":"123456789012","Arn":"arn:aws:iam::123456789012:role/Dev"})";
    fakeAWS.reply({"sts", "get-caller-identity"}, identity);
    makeAWSState(fakeAWS.path());
    AWSProfilesView* page = openPage();
    // Counts the recorded commands that have the profile name among their arguments. A command
    // that does not name the profile leaves the count alone, so it measures the tests of that
    // profile.
    const auto testsOf = [this](const std::string& profile) {
        int count = 0;
        for (const FakeAWSCommand::Call& call : fakeAWS.calls()) {
            count += std::ranges::find(call.arguments, profile) != call.arguments.end() ? 1 : 0;
        }
        return count;
    };

    select(page, "ops");
    EXPECT_FALSE(page->testRunningIndicator()->isVisible());
    // Mouse clicks are sent to the button as a user would; once it is disabled the second one has
    // no effect, and the count below confirms that.
    QTest::mouseClick(page->testProfileButton(), Qt::LeftButton);
    EXPECT_FALSE(page->testProfileButton()->isEnabled());
    EXPECT_TRUE(page->testRunningIndicator()->isVisible());
    QTest::mouseClick(page->testProfileButton(), Qt::LeftButton);
    // Another profile is not held up by the one under test, and shows its own state.
    select(page, "dev");
    EXPECT_TRUE(page->testProfileButton()->isEnabled());
    EXPECT_FALSE(page->testRunningIndicator()->isVisible());
    // Going back shows the running state again, so it is kept for each profile and not as a single
    // flag of the page.
    select(page, "ops");
    EXPECT_FALSE(page->testProfileButton()->isEnabled());

    drainScreens();
    // One command after two presses: the second was dropped, not queued for later.
    EXPECT_EQ(testsOf("ops"), 1);
    EXPECT_TRUE(page->testProfileButton()->isEnabled());
    EXPECT_FALSE(page->testRunningIndicator()->isVisible());
    EXPECT_TRUE(page->identitySection()->isVisible());
    // Once the first test is over the button works again, which brings the count to 2.
    QTest::mouseClick(page->testProfileButton(), Qt::LeftButton);
    drainScreens();
    EXPECT_EQ(testsOf("ops"), 2);
}

TEST_F(AWSProfilesViewTest, ATestStartedBeforeAPageSwitchHoldsOffThePageBuiltAfterIt) {
    writeAWSFile("config", "[profile ops]\nregion = eu-west-1\n");
    fakeAWS.reply({"sts", "get-caller-identity"}, R"({"Account":"123456789012","Arn":"arn:aws:iam::1:role/Ops"})");
    makeAWSState(fakeAWS.path());
    AWSProfilesView* before = openPage();
    select(before, "ops");
    QTest::mouseClick(before->testProfileButton(), Qt::LeftButton);
    // The running test has to outlive this page: its result is delivered after the widget that
    // started it is gone.
    delete before; // another page was picked while the test runs, then AWS Profiles again

    AWSProfilesView* after = openPage();
    // The new page never saw the press, so it can know of the running test only from the state.
    EXPECT_FALSE(after->testProfileButton()->isEnabled());
    // isVisibleTo() asks whether the indicator would show if the page did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(after->testRunningIndicator()->isVisibleTo(after));
    QTest::mouseClick(after->testProfileButton(), Qt::LeftButton);
    // The state holds off a second test of its own, whoever asks.
    const auto second = state->testAWSProfile(state->awsProfiles().front());
    drainScreens();
    // Only commands with the argument ops count. Three attempts were made, on the old page, on the
    // new page and on the state directly, and just the first may have reached the command.
    const auto tests = std::ranges::count_if(fakeAWS.calls(), [](const FakeAWSCommand::Call& call) {
        return std::ranges::find(call.arguments, "ops") != call.arguments.end();
    });
    EXPECT_EQ(tests, 1);
    EXPECT_TRUE(after->testProfileButton()->isEnabled());
    EXPECT_FALSE(after->testRunningIndicator()->isVisibleTo(after));
    // The profile has to leave this collection when its test ends; an entry left behind would keep
    // the button disabled on later pages as well.
    EXPECT_TRUE(state->awsProfilesUnderTest().empty());
}

TEST_F(AWSProfilesViewTest, ARealTestFailureAndASuccessfulSSOLoginReachTheirLines) {
    writeAWSFile("config", "[profile dev]\nregion = eu-west-1\nsso_start_url = https://x\nsso_region = eu-west-1\n");
    makeAWSState();
    AWSProfilesView* page = openPage();
    // With a single profile in the config, dev is already selected when the page opens. The
    // failure comes from the real command, so only the presence of a text is checked, not its
    // wording.
    page->testProfileButton()->click();
    drainScreens();
    EXPECT_TRUE(page->testErrorLine()->isVisible());
    EXPECT_FALSE(page->testErrorLine()->text().isEmpty());

    fakeAWS.reply({"sso", "login"}, "");
    // The command path is changed while the page is open, and the login that follows already uses
    // the new one.
    state->setAWSCLIBinaryPath(fakeAWS.path());
    page->ssoLoginButton()->click();
    drainScreens();
    // A successful login is also reported through activeError(), so a value there does not by
    // itself mean failure; the title tells the two apart.
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "AWS SSO Login Complete");
    EXPECT_EQ(state->activeError()->message, "AWS CLI completed SSO login for dev.");
}

TEST_F(AWSProfilesViewTest, ActiveHelpersListTheRunningCredentialServers) {
    makeAWSState();
    AWSProfilesView* page = openPage();
    EXPECT_TRUE(page->noProfilesText()->isVisible());
    EXPECT_FALSE(page->activeHelpersSection()->isVisible());
    const AWSCLIResolver resolver{awsCLIPath, std::make_shared<RealCLIProcessRunner>()};
    // The helper is started directly on the manager. The page has to notice it without any press,
    // even with no profiles listed.
    const AWSCredentialProxyRecord record =
        state->awsProxyManager().startHelper("dev", "eu-west-1", resolver, std::nullopt).record;
    // The page follows the manager with some delay, so the test waits for the section to appear,
    // and later to vanish, instead of checking once.
    ASSERT_TRUE(waitUntil([&] { return page->activeHelpersSection()->isVisible(); }));
    ASSERT_EQ(page->activeHelperEntries().size(), 1u);
    EXPECT_EQ(page->activeHelperEntries()[0].first, "dev \u00B7 eu-west-1");
    EXPECT_EQ(page->activeHelperEntries()[0].second.toStdString(),
              "Container " + record.containerID + " \u00B7 127.0.0.1:" + std::to_string(record.port));
    // The record's container id begins with "pending-" at this point, and the page shows it just
    // as it stands.
    EXPECT_EQ(record.containerID.rfind("pending-", 0), 0u);
    // Stopping by the id in the record ends the only helper, and an empty list hides the whole
    // section again.
    state->awsProxyManager().stopHelper(record.id);
    ASSERT_TRUE(waitUntil([&] { return !page->activeHelpersSection()->isVisible(); }));
}

TEST_F(AWSProfilesViewTest, TheHeaderButtonsOpenTheirSheetsAndTheSheetsClearTheirFlags) {
    makeAWSState();
    AWSProfilesView* page = openPage();
    page->addProfileButton()->click();
    ASSERT_NE(page->addProfileSheet()->sheet(), nullptr);
    // One sheet is closed by Escape and the other by reject(). Either way sheet() has to return to
    // null, as a binding that still held the closed sheet would not match the page.
    QTest::keyClick(page->addProfileSheet()->sheet(), Qt::Key_Escape);
    EXPECT_EQ(page->addProfileSheet()->sheet(), nullptr);
    page->addCredentialsButton()->click();
    ASSERT_NE(page->addCredentialsSheet()->sheet(), nullptr);
    page->addCredentialsSheet()->sheet()->reject();
    EXPECT_EQ(page->addCredentialsSheet()->sheet(), nullptr);
}

TEST_F(AWSProfilesViewTest, SwitchingTheProxyOffOnThePageLandsOnPreferencesAndTheSidebarDropsIt) {
    makeAWSState();
    MenuPresentationState menuState;
    HelpSearchNavigation navigation;
    // The window gets a separate defaults object, while the state keeps using the fixture's own;
    // the saved switch is therefore looked up in the latter at the end.
    MainWindow main(*state, std::make_shared<InMemoryUserDefaults>(), false,
                    PallinorCommands{menuState, navigation, {}, {}, {}, nullptr, Logger::shared()});
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The page has to be the selected one, and listed in the sidebar, before the switch goes off;
    // otherwise there would be nothing to move away from.
    state->selectMenu(SidebarItem::awsProfiles, false);
    auto* sidebar = main.findChild<SidebarView*>();
    ASSERT_NE(sidebar, nullptr);
    EXPECT_NE(std::ranges::find(sidebar->listedItems(), SidebarItem::awsProfiles), sidebar->listedItems().end());
    EXPECT_NE(main.findChild<AWSProfilesView*>(), nullptr);

    // As the settings switch does it.
    state->setAWSCredentialProxyEnabled(false);
    // The order counts: the switch is set first, so that saving stores false and the last call
    // finds the selected page no longer allowed and moves to Preferences.
    state->awsOperations().saveAWSCredentialProxySettings();
    state->normalizeSelectedMenuForNavigationRestrictions();
    EXPECT_EQ(state->selectedMenu(), SidebarItem::preferences);
    EXPECT_EQ(std::ranges::find(sidebar->listedItems(), SidebarItem::awsProfiles), sidebar->listedItems().end());
    EXPECT_EQ(defaults->getBool("awsCredentialProxyEnabled"), false);
}

// This case uses no shared test class: the harness supplies a state whose profiles come from a
// named fixture, and the harness has to outlive the work done with it.
TEST(AWSProfilesViewFixtureTest, ThePageOfTheBuildAndAWSFilesFixture) {
    AppStateHarness harness;
    const std::unique_ptr<AppState> fixtureState = harness.makeState(UITestFixture::phase5dBuildAWSFiles);
    // The unique_ptr keeps ownership; the reference only shortens the calls below.
    AppState& state = *fixtureState;
    {
        // The page refers to the state, so the inner block ends its life before the state is
        // drained and then destroyed.
        AWSProfilesView page(state);
        page.resize(1000, 760);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        ASSERT_EQ(page.profileList()->count(), 2);
        EXPECT_EQ(page.profileList()->item(0)->text(), "fixture-assume-role");
        EXPECT_EQ(page.profileList()->item(1)->text(), "fixture-sso");
        // Nothing was picked by the test: the first profile is selected when the page opens, and
        // the summary already describes it.
        ASSERT_NE(page.profileList()->currentItem(), nullptr);
        EXPECT_EQ(page.profileList()->currentItem()->text(), "fixture-assume-role");
        EXPECT_EQ(page.summaryGrid()->value(0), "fixture-assume-role");
        EXPECT_FALSE(page.ssoLoginButton()->isVisible());
        saveScreenshot(page, "aws-profiles-fixture-page");
    }
    AppStateHarness::drain(state);
}

} // namespace
} // namespace pallinor::test
