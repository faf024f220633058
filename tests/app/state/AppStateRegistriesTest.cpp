/*
 * Exercises the Registries page of AppState and its container login against the fake `container`,
 * with Docker restricted. Tests seed rows or inject faults, run a forced refresh or a login to its
 * end, then compare the lists, the printed log and the recorded argv and standard input. A
 * successful login is followed by a forced refresh of the page, so the record shows a login and
 * then a listing; a failed login leaves no listing behind.
 */
#include "FakeContainerStateTest.h"

#include "app/process/CommandExecutionError.h"
#include "app/state/RegistryLoginError.h"
#include "support/CaseName.h"
#include "support/ScopedEnvironment.h"

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <fstream>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The Registries page on the fake `container`; Docker is switched off, so restricted.
class AppStateRegistriesTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        state->setSelectedMenu(SidebarItem::registry);
    }
    // Forced, then drained, so that the lists and the printed text are complete when a test reads
    // them.
    void refresh() {
        QCoro::waitFor(state->refreshCurrentMenu(true));
        drain(*state);
    }
    // Runs the login to its end; the error it threw, if any.
    std::exception_ptr loginToContainer(std::string server, std::optional<std::string> scheme) {
        // A null pointer means that the login succeeded. The user name is passed with blanks
        // around it, so the recorded "u" shows that it was trimmed.
        const std::exception_ptr failure =
            failureOf(state->loginToContainerRegistry(std::move(server), " u ", "pw", std::move(scheme)));
        drain(*state);
        return failure;
    }
};

TEST_F(AppStateRegistriesTest, TheContainerListLandsAndARestrictedDockerEmptiesItsListWithoutReadingTheFile) {
    const ScopedEnvironment home("HOME");
    ::setenv("HOME", tempPath().c_str(), 1);
    std::filesystem::create_directories(tempPath() / ".docker");
    // Text that can't be parsed: had the file been read, the refresh would have printed an error
    // about the Docker config registries.
    std::ofstream(tempPath() / ".docker" / "config.json") << "not json";
    // An old row that the refresh must remove, although Docker itself is not asked.
    state->setDockerRegistries({RegistryRow{.id = "old", .creatorCommand = ObjectCreatorCommand::docker}});
    const std::string printed = printedDuring([&] { refresh(); });
    ASSERT_EQ(state->containerRegistries().size(), 1u);
    EXPECT_EQ(state->containerRegistries()[0].id, "container-registry:ghcr.io:0");
    // The escaped bytes are the UTF-8 form of the middle dot, so the summary reads as three parts:
    // user, scheme and security.
    EXPECT_EQ(state->containerRegistries()[0].authSummary, "octo \xC2\xB7 Default \xC2\xB7 Secure");
    EXPECT_TRUE(state->dockerRegistries().empty());
    EXPECT_EQ(state->allRegistries(), state->containerRegistries());
    EXPECT_THAT(printed, Not(HasSubstr("Docker config registries")));
    EXPECT_TRUE(state->lastRefreshDate());
    EXPECT_FALSE(state->containerNavigationRestricted());
}

struct ListFailureCase {
    std::string name;
    ContainerBackendMode mode;
    int exit;
    // True for exit 1 and false for exit 2 in both modes. The containers page differs: there exit
    // 2 in api mode marks the runtime as well.
    bool marksUnavailable;
};

class AppStateRegistryFailureTest : public AppStateRegistriesTest,
                                    public ::testing::WithParamInterface<ListFailureCase> {};

TEST_P(AppStateRegistryFailureTest, OnlyExitStatusOneMarksTheRuntimeInEitherMode) {
    defaults->setString("containerBackendMode", std::string(rawValue(GetParam().mode)));
    // The state from SetUp was made before the mode was written, so it is built again, and the
    // page has to be selected again with it.
    remakeState(makeDependencies());
    state->setSelectedMenu(SidebarItem::registry);
    refresh();
    // Proves that there were rows to lose before the fault is set.
    ASSERT_FALSE(state->containerRegistries().empty());
    setFaults(Json::array({fault({"registry", "ls"}, GetParam().exit, "registry service down")}));
    const std::string printed = printedDuring([&] { refresh(); });
    EXPECT_TRUE(state->containerRegistries().empty());
    EXPECT_EQ(state->containerNavigationRestricted(), GetParam().marksUnavailable);
    EXPECT_THAT(printed, HasSubstr("[AppState] Error fetching Container registries: registry service down"));
}

INSTANTIATE_TEST_SUITE_P(Table, AppStateRegistryFailureTest,
                         ::testing::Values(ListFailureCase{"cli_exit_1", ContainerBackendMode::externalBinary, 1, true},
                                           ListFailureCase{"cli_exit_2", ContainerBackendMode::externalBinary, 2,
                                                           false},
                                           ListFailureCase{"api_exit_1", ContainerBackendMode::api, 1, true},
                                           ListFailureCase{"api_exit_2", ContainerBackendMode::api, 2, false}),
                         CaseName());

TEST_F(AppStateRegistriesTest, TheContainerLoginSendsThePasswordOnStandardInputOnlyThenRefreshes) {
    // Server and scheme carry blanks on both sides; the argv expected below has them trimmed.
    std::string printed = printedDuring([&] { EXPECT_FALSE(loginToContainer(" 127.0.0.1:5000 ", " https ")); });
    std::vector<Json> logins;
    for (const Json& record : recordedCallRecords()) {
        // The size is checked first because a call may have a single argument, and index 1 would
        // then be out of range.
        if (record["argv"].size() > 1 && record["argv"][1] == "login") {
            logins.push_back(record);
        }
    }
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]["argv"], Json::array({"registry", "login", "--username", "u", "--password-stdin", "--scheme",
                                              "https", "127.0.0.1:5000"}));
    // The newline is added by the login; the password was passed without one.
    EXPECT_EQ(logins[0]["stdin"], "pw\n");
    EXPECT_EQ(callsOf("registry").back(), (std::vector<std::string>{"registry", "ls", "--format", "json"}))
        << "a forced refresh of the page follows the success";

    // A scheme made only of blanks counts as none, so `--scheme` is left out entirely.
    printed += printedDuring([&] { EXPECT_FALSE(loginToContainer("127.0.0.1:5000", "  ")); });
    // The last registry call is the listing of the refresh that follows the login, so the login
    // itself is the one before it.
    EXPECT_EQ(callsOf("registry").at(callsOf("registry").size() - 2),
              (std::vector<std::string>{"registry", "login", "--username", "u", "--password-stdin", "127.0.0.1:5000"}));
    // Checks whole arguments in every recorded call, listings included, so the password may not
    // appear as an argument anywhere.
    for (const auto& call : recordedCalls()) {
        EXPECT_THAT(call, Not(::testing::Contains("pw")));
    }
    // The leading space finds the password where a printed command line would show it as a
    // separate word.
    EXPECT_THAT(printed, Not(HasSubstr(" pw")));
}

TEST_F(AppStateRegistriesTest, ABlankServerThrowsBeforeAnythingRunsAndATimeOutRefreshesNothing) {
    const std::exception_ptr blank = loginToContainer(" \t\n", "https");
    ASSERT_TRUE(blank);
    try {
        // An exception of another type is not caught here and fails the test, so the type is
        // checked as well as the kind and text.
        std::rethrow_exception(blank);
    } catch (const RegistryLoginError& error) {
        EXPECT_EQ(error.kind(), RegistryLoginError::Kind::serverRequired);
        EXPECT_STREQ(error.what(), "Container registry server is required.");
    }
    // Not even a version check may have run: the blank server is refused before the first command.
    EXPECT_TRUE(recordedCalls().empty());

    // The fake answers after 6 seconds and the login gives up after 5, so the time-out comes
    // first.
    setFaults(Json::array({{{"argvPrefix", {"registry", "login"}}, {"delayMs", 6000}}}));
    const std::exception_ptr slow = loginToContainer("127.0.0.1:5000", std::nullopt);
    ASSERT_TRUE(slow);
    try {
        std::rethrow_exception(slow);
    } catch (const CommandExecutionError& error) {
        EXPECT_EQ(error.exitCode(), 124);
        EXPECT_STREQ(error.what(), "Timed out after 5 seconds.");
    }
    // The one recorded call is the login itself; a refresh would have added `registry ls`.
    EXPECT_TRUE(callsOf("registry").size() == 1u) << "no refresh after a failed login";
    EXPECT_FALSE(state->lastRefreshDate());
}

} // namespace
} // namespace pallinor::test
