/*
 * Gives AWS screen tests a home folder, a window and an application state of their own, and takes
 * them down in a fixed order. SetUp redirects the environment and fills the defaults; a test then
 * writes its AWS files and calls makeAWSState, whose state is built from those defaults. Screens
 * placed in the window work on that state, and tests read the outcome from the AWS files, from a
 * real `aws` run or from the state's current alert.
 */
#include "AWSScreensTest.h"

#include "app/base/UnicodeText.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/ui/kit/ScreenTasks.h"
#include "support/TestPeers.h"

#include <QTest>
#include <QVBoxLayout>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pallinor::test {

namespace {

// A loopback port that nothing listens on: bound once to learn a free number, then closed.
int closedLoopbackPort() {
    // Port 0 in the zeroed address makes the system pick a free port, which getsockname then reads
    // back.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

} // namespace

void AWSScreensTest::SetUp() {
    const std::filesystem::path home = folder.path() / "home";
    std::filesystem::create_directories(home);
    const std::string proxy = "http://127.0.0.1:" + std::to_string(closedLoopbackPort());
    environment_.set("HOME", home.string());
    environment_.set("AWS_CONFIG_FILE", (home / ".aws" / "config").string());
    environment_.set("AWS_SHARED_CREDENTIALS_FILE", (home / ".aws" / "credentials").string());
    environment_.set("HTTPS_PROXY", proxy);
    environment_.set("HTTP_PROXY", proxy);
    environment_.set("NO_PROXY", "");
    environment_.set("AWS_EC2_METADATA_DISABLED", "true");
    defaults->setBool("awsCredentialProxyEnabled", true);
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    new QVBoxLayout(window.get());
}

// Order matters: running tasks end first, the window goes before the state its screens use, and
// the environment is restored after the state's threads are joined.
void AWSScreensTest::TearDown() {
    drainScreens();
    window.reset();
    if (state) {
        drain(*state);
    }
    state.reset();
    environment_.restore();
}

std::filesystem::path AWSScreensTest::awsFile(const std::string& name) const {
    return folder.path() / "home" / ".aws" / name;
}

void AWSScreensTest::writeAWSFile(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(awsFile(name).parent_path());
    writeFile(awsFile(name), text);
}

std::string AWSScreensTest::readAWSFile(const std::string& name) const {
    return std::filesystem::exists(awsFile(name)) ? readFile(awsFile(name)) : std::string();
}

void AWSScreensTest::makeAWSState(const std::string& awsPath) {
    defaults->setString("awsCLIBinaryPath", awsPath);
    state = makeState();
    // The state also asks the path for its version, on threads of its own that it joins when it goes.
}

// Runs awsCLIPath, not the path given to makeAWSState; a failure keeps the exit code alone, such
// as "exit 255".
std::string AWSScreensTest::realAWS(const std::vector<std::string>& arguments) {
    const CLICommandResult result = RealCLIProcessRunner().run(awsCLIPath, arguments, std::nullopt, std::nullopt, 60.0);
    if (result.exitCode != 0) {
        return "exit " + std::to_string(result.exitCode);
    }
    return trimmingWhitespaceAndNewlines(result.stdout);
}

void AWSScreensTest::drainScreens() {
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
}

void AWSScreensTest::show(QWidget* screen) {
    window->layout()->addWidget(screen);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void AWSScreensTest::choose(QComboBox* picker, const QString& value) {
    const int index = picker->findData(value);
    ASSERT_GE(index, 0) << value.toStdString();
    picker->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is sent
    // by hand.
    emit picker->activated(index);
}

// The state keeps its alert, so the id of the last one reported is remembered; a second call
// returns "" until an alert with another id arrives.
std::string AWSScreensTest::takeAlert() {
    const std::optional<ErrorPresentation>& alert = state->activeError();
    if (!alert || alert->id == lastAlert_) {
        return "";
    }
    lastAlert_ = alert->id;
    return alert->title + ": " + alert->message;
}

} // namespace pallinor::test
