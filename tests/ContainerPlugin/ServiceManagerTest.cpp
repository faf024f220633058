#include "ContainerPlugin/ServiceManager.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ContainerPlugin {
namespace {

class ServiceManagerTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    test::FakeLaunchctl fake{tempPath()};
    ServiceManager launchd{test::FakeLaunchctl::path()};
    const std::string uid = std::to_string(::getuid());
};

TEST_F(ServiceManagerTest, PassesTheExactArgumentsToLaunchctl) {
    launchd.registerJob("/state/service.plist");
    launchd.deregister("gui/1/job");
    launchd.kickstart("gui/1/job");
    launchd.kill("gui/1/job", 15);
    EXPECT_EQ(fake.calls(),
              "managername\nbootstrap gui/" + uid +
                  " /state/service.plist\nbootout gui/1/job\nkickstart -k gui/1/job\nkill 15 gui/1/job\n");
    ::setenv("FAKE_LAUNCHCTL_STATUS", "3", 1);
    EXPECT_EQ(launchd.deregisterWithStatus("gui/1/job"), 3);
    EXPECT_NO_THROW(launchd.deregister("gui/1/job"));
}

TEST_F(ServiceManagerTest, TellsTheDomainOfEachSessionType) {
    for (const auto& [session, domain] : std::vector<std::pair<std::string, std::string>>{
             {"Aqua", "gui/" + uid}, {"Background", "user/" + uid}, {"System", "system"}}) {
        ::setenv("FAKE_LAUNCHCTL_SESSION", session.c_str(), 1);
        EXPECT_EQ(launchd.getDomainString(), domain);
    }
    ::setenv("FAKE_LAUNCHCTL_SESSION", "LoginWindow", 1);
    try {
        launchd.getDomainString();
        ADD_FAILURE() << "no error";
    } catch (const Cofferly::ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Cofferly::ContainerRuntimeError::Code::internalError);
        EXPECT_EQ(error.message(), "unsupported session type LoginWindow");
    }
}

TEST_F(ServiceManagerTest, ListsTheThirdWordOfEveryLongEnoughLine) {
    EXPECT_EQ(launchd.enumerate(), (std::vector<std::string>{"Label", "div.azeva.ririzurud.dns", "com.example.agent"}));
    EXPECT_TRUE(launchd.isRegistered("gui/" + uid + "/div.azeva.ririzurud.known"));
    EXPECT_FALSE(launchd.isRegistered("gui/" + uid + "/div.azeva.ririzurud.unknown"));
    EXPECT_THROW(ServiceManager((tempPath() / "none").string()).isRegistered("x"), pallinor::CLIProcessLaunchError);
}

} // namespace
} // namespace ContainerPlugin
