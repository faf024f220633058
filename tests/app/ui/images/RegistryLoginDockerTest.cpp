// The Docker login sheet on the real `docker login` and the real engine, against a loopback registry that knows one
// user: a temporary DOCKER_CONFIG takes what the command line stores, and the page is the Registries page.
#include "app/docker/RegistryStub.h"
#include "app/state/AppStateTestSupport.h"
#include "app/ui/images/RegistryLoginView.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/ThemeColors.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Logs in through the sheet with the real command line against a stub registry and checks what the
// sheet shows, what was stored and whether the page reloaded. SetUp redirects the Docker
// configuration and host through the process environment, then selects the Registries page without
// loading it, so a refresh date can only come from a login's reload. The sheets are children of
// window_, which TearDown destroys before the state they refer to. Draining the screen tasks is
// what waits for a login to end.
class RegistryLoginDockerTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        ::setenv("DOCKER_CONFIG", configFolder().c_str(), 1);
        ::setenv("DOCKER_HOST", dockerEnvironment().at("DOCKER_HOST").c_str(), 1);
        // Written before makeState(), so the state is built with Docker as its only runtime.
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setBool("containerEnabled", false);
        defaults->setString("dockerSocketLocation", "unix://" + dockerSocket());
        defaults->setString("dockerRuntimeLocation", dockerCLIPath());
        state = makeState();
        state->selectMenu(SidebarItem::registry, false);
        // A bare window is enough here: it serves as the parent that shows and owns the sheets.
        window_ = std::make_unique<QWidget>();
        window_->resize(700, 500);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        if (state) {
            drain(*state);
        }
        state.reset();
    }

    // The login is stored below the test's own folder, so the user's Docker configuration is left
    // alone.
    std::filesystem::path configFolder() const { return folder.path() / "docker-config"; }
    // Opens the sheet on the stub, types the user and the password, presses Login and waits for its end.
    RegistryLoginView& logIn(const RegistryStub& stub, const QString& password) {
        // The window owns the sheet through Qt's parent link, so the returned reference can be
        // read after the login has ended.
        auto* sheet = new RegistryLoginView(*state, RegistryLoginRuntime::docker, stub.host(), window_.get());
        sheet->open();
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        QTest::keyClicks(sheet->usernameField(), "pallinor");
        QTest::keyClicks(sheet->passwordField(), password);
        sheet->loginButton()->click();
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        return *sheet;
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> window_;

private:
    ScopedEnvironment savedConfig_{"DOCKER_CONFIG"};
    ScopedEnvironment savedHost_{"DOCKER_HOST"};
};

TEST_F(RegistryLoginDockerTest, TheRightPasswordClosesTheSheetOnlyAfterThePageReloaded) {
    RegistryStub stub("pallinor", "s3cret-word");
    auto* sheet = new RegistryLoginView(*state, RegistryLoginRuntime::docker, stub.host(), window_.get());
    bool reloadedBeforeClosing = false;
    // The slot runs at the moment the sheet finishes, so it records whether the reload had already
    // happened by then. Checking after the drain could not tell the order. This is why the test
    // opens its own sheet instead of calling logIn(), which returns too late to connect.
    QObject::connect(sheet, &QDialog::finished,
                     [this, &reloadedBeforeClosing] { reloadedBeforeClosing = state->lastRefreshDate().has_value(); });
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QTest::keyClicks(sheet->usernameField(), "pallinor");
    QTest::keyClicks(sheet->passwordField(), "s3cret-word");
    // Return in the password field has to submit just as the Login button does.
    QTest::keyClick(sheet->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));

    EXPECT_EQ(sheet->errorMessage(), "");
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(reloadedBeforeClosing);
    // The docker command keeps its logins in config.json inside DOCKER_CONFIG, keyed by registry
    // host, so finding the stub's host there shows that the login was stored.
    std::ifstream file(configFolder() / "config.json");
    std::stringstream stored;
    stored << file.rdbuf();
    EXPECT_THAT(stored.str(), HasSubstr(stub.host())) << "docker login stored the login in DOCKER_CONFIG";
}

TEST_F(RegistryLoginDockerTest, AWrongPasswordShowsTheCommandsErrorInRedWithThePasswordEmptied) {
    RegistryStub stub("pallinor", "s3cret-word");
    RegistryLoginView& sheet = logIn(stub, "wrong-word");
    EXPECT_TRUE(sheet.isVisible());
    // 401 is the HTTP status for refused credentials, so the text shows that the failure came from
    // the registry's answer.
    EXPECT_THAT(sheet.errorMessage(), HasSubstr("401"));
    EXPECT_EQ(sheet.errorLabel()->text().toStdString(), sheet.errorMessage());
    EXPECT_TRUE(sheet.errorLabel()->isVisible());
    EXPECT_EQ(sheet.errorLabel()->palette().color(QPalette::WindowText), errorTextRed(&sheet));
    EXPECT_EQ(sheet.passwordField()->text(), "");
    EXPECT_FALSE(state->lastRefreshDate()) << "no reload after a failed login";
}

TEST_F(RegistryLoginDockerTest, ARegistryThatNeverAnswersEndsInTheTimeOutDescription) {
    RegistryStub stub("pallinor", "s3cret-word");
    // Set before the login starts. The password is the right one, so only the missing answer can
    // make this login fail.
    stub.setPingHangs(true);
    RegistryLoginView& sheet = logIn(stub, "s3cret-word");
    EXPECT_TRUE(sheet.isVisible());
    // Only the start of the text is compared, which leaves the length of the time-out open.
    EXPECT_THAT(sheet.errorMessage(), StartsWith("Timed out after "));
    EXPECT_FALSE(sheet.progressRow()->isVisible());
    EXPECT_EQ(sheet.passwordField()->text(), "");
    // The failure emptied the password, and Login needs one, so the button stays off until it is
    // typed again.
    EXPECT_FALSE(sheet.loginButton()->isEnabled());
}

} // namespace
} // namespace pallinor::test
