/*
 * Checks the Registries page against a real engine and a Docker configuration file that the test
 * controls. A test either writes config.json itself or logs in through the state, which has the
 * docker command line write it; a refresh then joins the engine's own registries with the file's
 * entries, and the test reads the rows. HOME, DOCKER_CONFIG and DOCKER_HOST are process-wide, so
 * SetUp points them at the test's folder and engine before the state is made. They must stay that
 * way until the state is gone.
 */
#include "AppStateTestSupport.h"

#include "app/docker/DockerCLI.h"
#include "app/docker/RegistryStub.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <fstream>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;

// The Registries page on the real engine, the container runtime switched off, and a home of the test's own, where
// `docker login` writes (no DOCKER_CONFIG, no credential helper configured).
class AppStateRealDockerRegistriesTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        ::setenv("HOME", home().c_str(), 1);
        ::unsetenv("DOCKER_CONFIG");
        ::setenv("DOCKER_HOST", dockerEnvironment().at("DOCKER_HOST").c_str(), 1);
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setBool("containerEnabled", false);
        defaults->setString("dockerSocketLocation", "unix://" + dockerSocket());
        defaults->setString("dockerRuntimeLocation", dockerCLIPath());
        state = makeState();
        state->setSelectedMenu(SidebarItem::registry);
    }
    // The saved variables are declared after the state, so they would be destroyed before it.
    // Deleting the state here makes it go while the environment is still the test's.
    void TearDown() override { state.reset(); }

    std::filesystem::path home() const { return folder.path() / "docker-home"; }
    void writeConfig(const std::string& text) const {
        std::filesystem::create_directories(home() / ".docker");
        std::ofstream(home() / ".docker" / "config.json") << text;
    }
    // Returns what was printed to standard output during the refresh. The drain lies inside the
    // capture, so lines from background work are included.
    std::string refresh() {
        ::testing::internal::CaptureStdout();
        QCoro::waitFor(state->refreshCurrentMenu(true));
        drain(*state);
        return ::testing::internal::GetCapturedStdout();
    }
    // Keeps the rows' order and repeats, which the first test needs to count and locate them.
    std::vector<std::string> sources() const {
        std::vector<std::string> found;
        for (const RegistryRow& row : state->dockerRegistries()) {
            found.push_back(row.source);
        }
        return found;
    }
    // Gives a null pointer when the login succeeded. The drain lets work started by the login
    // finish, so callers can read the rows at once.
    std::exception_ptr login(const std::string& server, const std::string& password) {
        const std::exception_ptr failure = failureOf(state->loginToDockerRegistry(server, "pallinor", password));
        drain(*state);
        return failure;
    }

    std::unique_ptr<AppState> state;

private:
    // Taken when the fixture is constructed, before SetUp overwrites the three variables.
    ScopedEnvironment savedHome_{"HOME"};
    ScopedEnvironment savedConfig_{"DOCKER_CONFIG"};
    ScopedEnvironment savedHost_{"DOCKER_HOST"};
};

TEST_F(AppStateRealDockerRegistriesTest, TheEnginesRowsComeFirstThenTheFilesAuthsThenItsHelpers) {
    // The helpers stand before the auths in this text, so the expected order of rows cannot come
    // from the file's own order.
    writeConfig(R"({"credHelpers":{"helper.test":"gcloud"},"auths":{"auths.test":{"auth":"c2VjcmV0"}}})");
    const std::string printed = refresh();
    const std::vector<std::string> found = sources();
    ASSERT_GE(found.size(), 3u);
    // The file adds two rows at the end, and the rest are the engine's, whose number depends on
    // its setup. With three rows, infoRows is 1, the auths row has index 1 and the helpers row
    // index 2.
    const std::size_t infoRows = found.size() - 2;
    EXPECT_EQ(std::count(found.begin(), found.end(), "docker info"), static_cast<long>(infoRows));
    EXPECT_EQ(found[infoRows], "docker config auths");
    EXPECT_EQ(found[infoRows + 1], "docker config credHelpers");
    EXPECT_THAT(printed, HasSubstr("[AppState] Fetched " + std::to_string(infoRows) + " docker registries via socket"));
    EXPECT_EQ(state->dockerRegistries()[infoRows].authSummary, "Stored auth");
    // The stored auth value must not reach the JSON that the row shows.
    EXPECT_THAT(state->dockerRegistries()[infoRows].rawJSON, ::testing::Not(HasSubstr("c2VjcmV0")));

    // An unreadable file costs just its own two rows: the engine's stay, the error is printed, and
    // Docker does not become restricted.
    writeConfig("{ not json");
    const std::string broken = refresh();
    EXPECT_EQ(sources(), std::vector<std::string>(infoRows, "docker info"));
    EXPECT_THAT(broken, HasSubstr("[AppState] Error loading Docker config registries: "));
    EXPECT_FALSE(state->dockerNavigationRestricted());
}

TEST_F(AppStateRealDockerRegistriesTest, ALoginToTheStubShowsItsStoredAuthAndAFailedOneRefreshesNothing) {
    RegistryStub stub("pallinor", "s3cret-word");
    // No exception means the login succeeded with the name and password the stub was given.
    ASSERT_FALSE(login(stub.host(), "s3cret-word"));
    const auto& rows = state->dockerRegistries();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const RegistryRow& row) {
        return row.id == "docker-config-auths:" + stub.host();
    });
    ASSERT_NE(found, rows.end()) << "the forced refresh after the login lists the new entry";
    EXPECT_EQ(found->authSummary, "Stored auth");
    EXPECT_THAT(found->rawJSON, ::testing::Not(HasSubstr("auth\" : \"")));

    const std::optional<Date> refreshed = state->lastRefreshDate();
    // The scheduler's clock stands still by itself. Without this step a wrongly made refresh could
    // store the same date and the last check would still pass.
    scheduler->advance(std::chrono::seconds(1));
    // No registry is expected to answer on loopback port 1, so the docker command fails.
    const std::exception_ptr failure = login("127.0.0.1:1", "s3cret-word");
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const DockerCLI::CommandExecutionError& error) {
        EXPECT_NE(error.exitCode(), 0);
        EXPECT_THAT(error.command(), HasSubstr("login"));
    }
    EXPECT_EQ(state->lastRefreshDate(), refreshed) << "no refresh after a failed login";
}

// A `docker login` made with DOCKER_CONFIG set writes there, and the page reads it from there, not from the home.
TEST_F(AppStateRealDockerRegistriesTest, ALoginUnderDockerConfigShowsAndTheHomesFileDoesNot) {
    writeConfig(R"({"auths":{"home.test":{"auth":"c2VjcmV0"}}})");
    // The state already exists when DOCKER_CONFIG changes, so both the login and the page's
    // refresh must go by the current value and not by one remembered from SetUp.
    const std::filesystem::path elsewhere = folder.path() / "docker-config";
    std::filesystem::create_directories(elsewhere);
    ::setenv("DOCKER_CONFIG", elsewhere.c_str(), 1);
    RegistryStub stub("pallinor", "s3cret-word");
    ASSERT_FALSE(login(stub.host(), "s3cret-word"));
    // Shows that docker wrote to the new folder, so the row below cannot stem from the home's
    // file.
    ASSERT_TRUE(std::filesystem::exists(elsewhere / "config.json"));
    std::vector<std::string> ids;
    for (const RegistryRow& row : state->dockerRegistries()) {
        ids.push_back(row.id);
    }
    EXPECT_THAT(ids, ::testing::Contains("docker-config-auths:" + stub.host()));
    EXPECT_THAT(ids, ::testing::Not(::testing::Contains("docker-config-auths:home.test")));
}

} // namespace
} // namespace pallinor::test
