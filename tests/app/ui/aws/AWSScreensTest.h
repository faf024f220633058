// AWSScreensTest: an AppState for the AWS screens with its AWS files in a temporary home, which is also HOME, so
// the real /usr/bin/aws reads the same files. HTTP(S)_PROXY point at a closed loopback port and the instance
// metadata lookup is off, so a real `aws` fails at once and nothing leaves the machine. Screens go in `window`,
// shown offscreen; TearDown waits for every task a screen started.
//   TEST_F(AWSScreensTest, X) { writeAWSFile("config", "[profile dev]\n"); makeAWSState(); ... }
#pragma once

#include "../../state/AppStateTestSupport.h"

#include "support/FakeAWSCommand.h"
#include "support/ScopedEnvironment.h"

#include <QComboBox>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pallinor::test {

class AWSScreensTest : public ::testing::Test, public AppStateHarness {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path awsFile(const std::string& name) const;
    void writeAWSFile(const std::string& name, const std::string& text) const;
    std::string readAWSFile(const std::string& name) const;
    // The state with the credential proxy on and `awsPath` as the AWS command line.
    void makeAWSState(const std::string& awsPath = "/usr/bin/aws");
    // The real AWS command line's standard output, trimmed, or "exit N" when it fails.
    static std::string realAWS(const std::vector<std::string>& arguments);
    // Waits for the tasks the screens started.
    static void drainScreens();
    // Shows the widget inside `window`.
    void show(QWidget* screen);
    // Picks the entry holding `value` as the user does.
    static void choose(QComboBox* picker, const QString& value);
    // The message of the alert raised since the last call, "title: message", or "" when none.
    std::string takeAlert();

    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    FakeAWSCommand fakeAWS;

private:
    EnvironmentChanges environment_;
    std::optional<UUID> lastAlert_;
};

} // namespace pallinor::test
