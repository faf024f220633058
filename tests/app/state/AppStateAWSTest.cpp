/*
 * Tests the AWS part of AppState: settings and profiles loaded at construction, one change signal
 * per field, alerts raised by a worker thread, and the records of credential servers. Settings and
 * the config file are prepared first where loading is tested, because the state reads them while
 * it is made. Records and worker results arrive through the Qt event loop, so a test must call
 * runPostedEvents() before it can see them, and several check the state both before and after that
 * call.
 */
#include "AppStateTestSupport.h"

#include "app/process/RealCLIProcessRunner.h"
#include "support/CaseName.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <future>

namespace pallinor::test {
namespace {

using namespace std::chrono_literals;

class AppStateAWSTest : public AppStateTest {
protected:
    // Replaces the config file in the test's home folder. Whether it is called before or after
    // makeState() decides if the state finds the profiles at construction or only at a refresh.
    void writeAWSConfig(const std::string& text) const {
        std::filesystem::create_directories(folder.path() / "home" / ".aws");
        writeFile(folder.path() / "home" / ".aws" / "config", text);
    }
    // A credential server as a launch starts one; nothing here asks the resolver for credentials.
    AWSCredentialProxyRecord startCredentialServer(AppState& state, const std::string& profile) const {
        const AWSCLIResolver resolver{"/usr/bin/aws", std::make_shared<RealCLIProcessRunner>()};
        return state.awsProxyManager().startHelper(profile, "eu-west-1", resolver, std::nullopt).record;
    }
    // Delivers what has been queued for this thread. No event loop runs during a test, so nothing
    // queued arrives without this call.
    static void runPostedEvents() { QCoreApplication::processEvents(); }
};

TEST_F(AppStateAWSTest, TheAWSSettingsAndProfilesAreLoadedWhenTheStateIsMade) {
    defaults->setBool("awsCredentialProxyEnabled", true);
    defaults->setString("awsResolverMode", "sdk");
    defaults->setString("awsDefaultRegion", "eu-west-1");
    writeAWSConfig("[profile dev]\nregion = eu-central-1\n");
    const auto state = makeState();
    EXPECT_TRUE(state->awsCredentialProxyEnabled());
    EXPECT_EQ(state->awsResolverMode(), AWSCredentialResolverMode::sdk);
    // The region comes from the stored setting, not from the eu-central-1 of the profile.
    EXPECT_EQ(state->awsDefaultRegion(), "eu-west-1");
    // Stored empty, so not detected, and no version asked for.
    EXPECT_EQ(state->awsCLIBinaryPath(), "");
    EXPECT_FALSE(state->awsCLIVersion());
    ASSERT_EQ(state->awsProfiles().size(), 1u);
    EXPECT_EQ(state->selectedAWSProfileName(), "dev");
}

TEST_F(AppStateAWSTest, UnderAFixtureTheAWSFilesAreNotRead) {
    writeAWSConfig("[profile dev]\n");
    AppStateDependencies dependencies = makeDependencies();
    // A fixture without canned profiles, so any profile would come from the file.
    dependencies.uiTestFixture = UITestFixture::phase5cDiagnostics;
    const AppState state(std::move(dependencies));
    EXPECT_TRUE(state.awsProfiles().empty());
}

struct AWSChangeRow {
    std::string name;
    std::function<void(AppState&)> change;
    // The one field that must be announced for the change.
    AppStateField field;
};

// GoogleTest finds this by argument lookup and prints the row's name in messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const AWSChangeRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateAWSChangeTest : public AppStateAWSTest, public ::testing::WithParamInterface<AWSChangeRow> {};

// The change is applied twice, and the exact comparison allows one signal: a second would mean
// that setting an equal value is announced, and another field that a setter touches more than its
// own.
TEST_P(AppStateAWSChangeTest, EachAWSMemberIsAnnouncedAsItsOwnFieldOncePerRealChange) {
    // Two profiles are needed so that the "selected_profile" row has another one to switch to.
    writeAWSConfig("[profile dev]\n[profile ops]\n");
    const auto state = makeState();
    std::vector<AppStateField> changes;
    QObject::connect(state.get(), &AppState::changed, [&](AppStateField field) { changes.push_back(field); });
    GetParam().change(*state);
    GetParam().change(*state);
    EXPECT_EQ(changes, std::vector<AppStateField>{GetParam().field});
}

// Each row sets a fixed value that differs from the initial one, so its first call is a change and
// its second is not. The account label parses its UUID from constant text for this reason: a newly
// generated one would make the second list differ.
const AWSChangeRow awsChangeRows[] = {
    {"proxy_switch", [](AppState& s) { s.setAWSCredentialProxyEnabled(true); },
     AppStateField::awsCredentialProxyEnabled},
    {"resolver_mode", [](AppState& s) { s.setAWSResolverMode(AWSCredentialResolverMode::sdk); },
     AppStateField::awsResolverMode},
    {"cli_path", [](AppState& s) { s.setAWSCLIBinaryPath("/opt/aws"); }, AppStateField::awsCLIBinaryPath},
    {"default_region", [](AppState& s) { s.setAWSDefaultRegion("us-east-1"); }, AppStateField::awsDefaultRegion},
    {"account_labels",
     [](AppState& s) {
         s.setAWSAccountLabels({AWSAccountLabel{UUID::parse("8E0D1C1A-3B0B-4F4D-9D46-1B1F8F9C2A01").value(),
                                                "123456789012", "prod", true}});
     },
     AppStateField::awsAccountLabels},
    {"selected_profile", [](AppState& s) { s.setSelectedAWSProfileName("ops"); },
     AppStateField::selectedAWSProfileName},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateAWSChangeTest, ::testing::ValuesIn(awsChangeRows), CaseName());

TEST_F(AppStateAWSTest, TheOperationsOwnReportsArriveAsTheirFields) {
    const auto state = makeState();
    std::vector<AppStateField> changes;
    QObject::connect(state.get(), &AppState::changed, [&](AppStateField field) { changes.push_back(field); });
    // Written after the state was made, so the refresh is what finds the profile. The selection
    // then follows as a second signal, after the list it depends on.
    writeAWSConfig("[profile dev]\n");
    state->awsOperations().refreshAWSProfiles();
    state->awsOperations().updateAWSCLIVersion();
    EXPECT_EQ(changes, (std::vector<AppStateField>{AppStateField::awsProfiles, AppStateField::selectedAWSProfileName,
                                                   AppStateField::awsCLIVersion}));
}

TEST_F(AppStateAWSTest, AnAlertFromAWorkerBecomesTheStatesAlert) {
    const auto state = makeState();
    state->setAWSResolverMode(AWSCredentialResolverMode::sdk);
    const AWSProfile profile{"dev", AWSProfileType::sso, std::nullopt, "config", true};
    // The login reaches the state through the main thread, so the event loop runs while it waits.
    std::future<void> login = std::async(std::launch::async, [&] { state->awsOperations().runAWSSSOLogin(profile); });
    // Waiting with get() alone would block the thread that the login needs, and neither would
    // finish. The short timeout lets events run between the checks.
    while (login.wait_for(10ms) != std::future_status::ready) {
        runPostedEvents();
    }
    // Rethrows here whatever the worker may have thrown.
    login.get();
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "AWS SSO Login Failed");
}

TEST_F(AppStateAWSTest, TheCredentialServersRecordsReachTheActiveHelpersInALaterTurn) {
    const auto state = makeState();
    // Clears what making the state has queued, so the next delivery is the one for the new server.
    runPostedEvents();
    const AWSCredentialProxyRecord record = startCredentialServer(*state, "dev");
    // The server is already running, but its record is still queued and must not show before the
    // events are run.
    EXPECT_TRUE(state->awsActiveHelpers().empty());
    runPostedEvents();
    ASSERT_EQ(state->awsActiveHelpers(), std::vector<AWSCredentialProxyRecord>{record});

    state->awsProxyManager().bind(record.id, "web");
    // The binding takes the same route: the list keeps the old container ID until the next
    // delivery.
    EXPECT_EQ(state->awsActiveHelpers().front().containerID, record.containerID);
    runPostedEvents();
    EXPECT_EQ(state->awsActiveHelpers().front().containerID, "web");
}

TEST_F(AppStateAWSTest, StopStopsEveryCredentialServer) {
    const auto state = makeState();
    const AWSCredentialProxyRecord first = startCredentialServer(*state, "dev");
    const AWSCredentialProxyRecord second = startCredentialServer(*state, "ops");
    runPostedEvents();
    ASSERT_EQ(state->awsActiveHelpers().size(), 2u);

    state->stop();
    // The manager's records and the token folders must be gone as soon as stop() returns. The
    // state's own list is checked only after the events have run.
    EXPECT_TRUE(state->awsProxyManager().records().empty());
    EXPECT_FALSE(std::filesystem::exists(first.tokenDirectory));
    EXPECT_FALSE(std::filesystem::exists(second.tokenDirectory));
    runPostedEvents();
    EXPECT_TRUE(state->awsActiveHelpers().empty());
}

// Starting the server leaves a delivery queued, and the state is destroyed before it runs. There
// is nothing to compare: the test passes if running the events does not touch the destroyed state.
TEST_F(AppStateAWSTest, ADeliveryStillPendingWhenTheStateGoesIsDropped) {
    auto state = makeState();
    startCredentialServer(*state, "dev");
    state.reset();
    runPostedEvents();
}

} // namespace
} // namespace pallinor::test
