// The registry login sheet over the fake `container` (Docker off): when Login may be pressed, what the command gets
// from the fields, the countdown on the manual clock while a login runs, and how a failure is shown and cleared.
#include "app/ui/images/RegistryLoginView.h"
#include "app/state/FakeContainerStateTest.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include "app/log/Logger.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Exercises the login sheet against a fake command line that records its calls and can be told to
// fail or to answer late. A test opens a sheet on window_, types into its fields, submits, and
// calls settle() to let the login and the reload finish. Checks on a running login therefore come
// before settle(), and checks on its result after it. The recorded calls show what the command
// received, and the countdown moves only when a test advances the manual clock.
class RegistryLoginViewTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        state->selectMenu(SidebarItem::registry, false);
        window_ = std::make_unique<QWidget>();
        window_->resize(700, 500);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        // Destroying the window destroys its sheets too, so none is left when the base class takes
        // down the rest of the fixture.
        window_.reset();
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        FakeContainerStateTest::TearDown();
    }

    // The sheet belongs to window_, so the reference can still be read after the sheet has closed.
    RegistryLoginView& openSheet(RegistryLoginRuntime runtime, const std::string& server = {}) {
        auto* sheet = new RegistryLoginView(*state, runtime, server, window_.get());
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return *sheet;
    }
    // Moves the cursor to the end without selecting, so the keys are added to the text already
    // there: typing "x" into "octo" gives "octox". If the text were selected, the keys would
    // replace it.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, text);
    }
    // The screen tasks are drained first and the state second, as in TearDown's order of work: the
    // sheet's task ends before what it left in the state is awaited.
    void settle() const {
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    }
    // Returns whole records rather than argument lists, because the password can be checked only
    // in the record's stdin.
    std::vector<Json> loginRecords() const {
        std::vector<Json> logins;
        for (const Json& record : recordedCallRecords()) {
            // The size is tested first, so a call with fewer than two arguments is passed over
            // without reading beyond its end.
            if (record["argv"].size() > 1 && record["argv"][0] == "registry" && record["argv"][1] == "login") {
                logins.push_back(record);
            }
        }
        return logins;
    }

    std::unique_ptr<QWidget> window_;
};

// One row of the table: what is typed into the three fields for a runtime, and whether Login may
// then be pressed.
struct SubmitCase {
    const char* name;
    RegistryLoginRuntime runtime;
    const char* server;
    const char* username;
    const char* password;
    bool canSubmit;
};

// The base fixture takes no parameter, so WithParamInterface adds GetParam() to it.
class RegistryLoginCanSubmitTest : public RegistryLoginViewTest, public ::testing::WithParamInterface<SubmitCase> {};

TEST_P(RegistryLoginCanSubmitTest, LoginIsEnabledExactlyWhenTheRequiredFieldsHoldText) {
    const SubmitCase& row = GetParam();
    RegistryLoginView& sheet = openSheet(row.runtime);
    type(sheet.serverField(), QString::fromUtf8(row.server));
    type(sheet.usernameField(), QString::fromUtf8(row.username));
    type(sheet.passwordField(), QString::fromUtf8(row.password));
    // Both the rule and the button are checked, so a button that is not updated after typing is
    // noticed.
    EXPECT_EQ(sheet.canSubmit(), row.canSubmit);
    EXPECT_EQ(sheet.loginButton()->isEnabled(), row.canSubmit);
}

// Docker accepts an empty server, while the container runtime needs one that is more than blanks.
// The username must also hold more than blanks, but a password of blanks counts as text, because
// it is sent exactly as typed. The rows that expect false each break one rule only:
// username_of_blanks uses Docker, where the empty server is allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryLoginCanSubmitTest,
    ::testing::Values(SubmitCase{"docker_blank_server", RegistryLoginRuntime::docker, "", "u", "pw", true},
                      SubmitCase{"container_blank_server", RegistryLoginRuntime::container, "", "u", "pw", false},
                      SubmitCase{"container_server_of_blanks", RegistryLoginRuntime::container, " \t ", "u", "pw",
                                 false},
                      SubmitCase{"container_all_given", RegistryLoginRuntime::container, "ghcr.io", "u", "pw", true},
                      SubmitCase{"username_of_blanks", RegistryLoginRuntime::docker, "", "  ", "pw", false},
                      SubmitCase{"no_password", RegistryLoginRuntime::container, "ghcr.io", "u", "", false},
                      SubmitCase{"password_of_blanks", RegistryLoginRuntime::container, "ghcr.io", "u", "   ", true}),
    CaseName());

TEST_F(RegistryLoginViewTest, EachRuntimeShowsItsTitleFieldsAndPlaceholders) {
    RegistryLoginView& container = openSheet(RegistryLoginRuntime::container, "ghcr.io");
    EXPECT_EQ(container.titleLabel()->text(), "Container Registry Login");
    EXPECT_EQ(container.serverField()->text(), "ghcr.io");
    EXPECT_EQ(container.serverField()->placeholderText(), "registry.example.com");
    // The scheme field exists only for the container runtime. For Docker the accessor returns
    // null, as checked below.
    ASSERT_NE(container.schemeField(), nullptr);
    EXPECT_EQ(container.schemeField()->placeholderText(), "Optional, e.g. https");
    EXPECT_EQ(container.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(container.progressRow()->isVisible());
    saveScreenshot(container, "registry-login-container");
    // No login is running, so the sheet may be dismissed, and the second one then opens on its
    // own.
    container.reject();

    RegistryLoginView& docker = openSheet(RegistryLoginRuntime::docker);
    EXPECT_EQ(docker.titleLabel()->text(), "Docker Login");
    EXPECT_EQ(docker.serverField()->placeholderText(), "index.docker.io or leave blank for Docker Hub");
    EXPECT_EQ(docker.schemeField(), nullptr);
    EXPECT_EQ(docker.passwordField()->echoMode(), QLineEdit::Password);
}

TEST_F(RegistryLoginViewTest, ALoginSendsTrimmedFieldsAndThePasswordAsTypedOnStandardInputOnly) {
    RegistryLoginView& sheet = openSheet(RegistryLoginRuntime::container);
    type(sheet.serverField(), " 127.0.0.1:5000 ");
    type(sheet.schemeField(), "  https ");
    type(sheet.usernameField(), " octo ");
    type(sheet.passwordField(), "  pa ss-word ");
    bool reloadedBeforeClosing = false;
    // Looks for the list call at the moment the sheet finishes. After settle() the call would be
    // found whichever came first.
    QObject::connect(&sheet, &QDialog::finished, [this, &reloadedBeforeClosing] {
        reloadedBeforeClosing = !callsStartingWith({"registry", "ls"}).empty();
    });
    QTest::keyClick(sheet.passwordField(), Qt::Key_Return);
    settle();

    const std::vector<Json> logins = loginRecords();
    ASSERT_EQ(logins.size(), 1u);
    // The server, scheme and username have lost their outer blanks, so "  https " arrives as
    // "https". The password appears only as the --password-stdin switch.
    EXPECT_EQ(logins[0]["argv"], Json::array({"registry", "login", "--username", "octo", "--password-stdin", "--scheme",
                                              "https", "127.0.0.1:5000"}));
    // The password keeps its blanks, and one line feed is added to end the line.
    EXPECT_EQ(logins[0]["stdin"], "  pa ss-word \n");
    EXPECT_TRUE(reloadedBeforeClosing) << "the page's list is reloaded before the sheet closes";
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.passwordField()->text(), "");
    // The fragment leaves out the outer blanks, so a trimmed copy of the password among the
    // arguments would be found as well.
    for (const std::vector<std::string>& call : recordedCalls()) {
        EXPECT_THAT(call, Not(::testing::Contains(HasSubstr("pa ss-word"))));
    }
    // Flushed before reading, so that lines still waiting to be written are part of the search.
    Logger::shared().flush();
    ASSERT_TRUE(Logger::shared().logDirectory());
    std::ifstream file(*Logger::shared().logDirectory() / "console.txt");
    std::stringstream logged;
    logged << file.rdbuf();
    // Without this check, an empty log would satisfy the next one and prove nothing.
    EXPECT_THAT(logged.str(), HasSubstr("registr")) << "the log file is written at all";
    EXPECT_THAT(logged.str(), Not(HasSubstr("pa ss-word")));
}

TEST_F(RegistryLoginViewTest, TheCountdownFollowsTheManualClockAndStopsAtZeroWhileTheLoginRuns) {
    // The delay keeps the fake command running in real time, while the countdown follows the
    // manual clock. The two are independent, so the clock can run past zero with the login still
    // unfinished.
    setFaults(Json::array({{{"argvPrefix", {"registry", "login"}}, {"delayMs", 1500}}}));
    RegistryLoginView& sheet = openSheet(RegistryLoginRuntime::container, "ghcr.io");
    type(sheet.usernameField(), "octo");
    type(sheet.passwordField(), "pw");
    sheet.loginButton()->click();
    ASSERT_TRUE(sheet.isSubmitting());
    EXPECT_TRUE(sheet.progressRow()->isVisible());
    EXPECT_FALSE(sheet.loginButton()->isEnabled());
    EXPECT_FALSE(sheet.cancelButton()->isEnabled());
    EXPECT_EQ(sheet.countdownLabel()->text(), "Timeout in 5s");
    // The count drops on whole seconds: 999 ms leaves it at 5, and one more millisecond makes 1000
    // ms and gives 4. Three more seconds bring it to 1.
    scheduler->advance(std::chrono::milliseconds(999));
    EXPECT_EQ(sheet.countdownLabel()->text(), "Timeout in 5s");
    scheduler->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(sheet.countdownLabel()->text(), "Timeout in 4s");
    scheduler->advance(std::chrono::seconds(3));
    EXPECT_EQ(sheet.countdownLabel()->text(), "Timeout in 1s");
    saveScreenshot(sheet, "registry-login-signing-in");
    // This makes 14 seconds in all, well past the 5 counted, so the value has to stop at 0 rather
    // than reach -9.
    scheduler->advance(std::chrono::seconds(10));
    EXPECT_EQ(sheet.countdownSecondsRemaining(), 0) << "never below 0";
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible()) << "Escape does nothing while signing in";
    EXPECT_TRUE(sheet.isSubmitting()) << "reaching 0 ends nothing";

    settle();
    EXPECT_FALSE(sheet.isVisible());
    // Once the login has ended, the counter is back at its full value.
    EXPECT_EQ(sheet.countdownSecondsRemaining(), 5);
}

TEST_F(RegistryLoginViewTest, AFailureShowsTheCommandsErrorUntilAFieldIsEditedAndEmptiesThePassword) {
    // The error text has blanks before it and a line feed after it, so the label check below also
    // shows that the sheet trims it.
    setFaults(Json::array({fault({"registry", "login"}, 1, "  unauthorized: bad credentials\n")}));
    RegistryLoginView& sheet = openSheet(RegistryLoginRuntime::container, "ghcr.io");
    type(sheet.usernameField(), "octo");
    type(sheet.passwordField(), "wrong");
    sheet.loginButton()->click();
    settle();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.errorLabel()->text(), "unauthorized: bad credentials");
    EXPECT_TRUE(sheet.errorLabel()->isVisible());
    EXPECT_EQ(sheet.passwordField()->text(), "") << "emptied by the sheet, which keeps the error";
    // Login is off because the password is now empty. The username is kept, so a retry needs only
    // the password.
    EXPECT_FALSE(sheet.loginButton()->isEnabled());
    EXPECT_FALSE(sheet.progressRow()->isVisible());
    EXPECT_EQ(sheet.usernameField()->text(), "octo");
    saveScreenshot(sheet, "registry-login-failed");

    // An edit to any one field is meant to clear the error; here it is the username, which becomes
    // "octox".
    type(sheet.usernameField(), "x");
    EXPECT_FALSE(sheet.errorLabel()->isVisible());
    EXPECT_EQ(sheet.errorMessage(), "");

    // An empty list removes the fault, so the second attempt succeeds.
    setFaults(Json::array());
    type(sheet.passwordField(), "right");
    sheet.loginButton()->click();
    // Read before settle(), while the second login is still running.
    EXPECT_EQ(sheet.countdownSecondsRemaining(), 5) << "a second attempt counts from 5 again";
    settle();
    EXPECT_FALSE(sheet.isVisible());
    // The failed attempt was recorded as well, which makes two calls.
    EXPECT_EQ(loginRecords().size(), 2u);
}

} // namespace
} // namespace pallinor::test
