// Registry logins in a real Secret Service, stored the way the container system's login command stores them
// (secret-tool here), read by the lookup; tests/support/with-secret-service starts the keyring around each case.
#include "Cofferly/Registry/RegistryKeychain.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/RequestScheme.h"

#include "app/process/RealCLIProcessRunner.h"

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Cofferly {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class RegistryKeychainSecretServiceTest : public ::testing::Test {
protected:
    // Skips instead of failing when no test keyring is around. A skip in SetUp also keeps the test
    // body from running, so nothing is stored in the user's own keyring.
    void SetUp() override {
        if (std::getenv("PALLINOR_TEST_SECRET_SERVICE") == nullptr) {
            GTEST_SKIP() << "needs tests/support/with-secret-service around it (ctest runs it so)";
        }
    }

    // The secret goes in on standard input, where secret-tool reads it, and so stays off the
    // command line. The service and account attributes are what a lookup must match.
    static void store(const std::string& service, const std::string& account, const std::string& secret) {
        const pallinor::CLICommandResult result = pallinor::RealCLIProcessRunner().run(
            "/usr/bin/secret-tool", {"store", "--label=L", "service", service, "account", account}, std::nullopt,
            secret, 30.0);
        ASSERT_EQ(result.exitCode, 0) << result.stderr;
    }

    // Gives the error text, or "found a login" when the lookup succeeds, which none of the
    // expectations match.
    static std::string failureOf(const std::string& host) {
        try {
            RegistryKeychain(Constants::keychainID).lookup(host);
        } catch (const ContainerRuntimeError& error) {
            return error.description();
        }
        return "found a login";
    }
};

TEST_F(RegistryKeychainSecretServiceTest, GivesOnlyAStoredUsernameAndPassword) {
    // One complete login, one secret that is not JSON, one without a password, and one filed under
    // a different service.
    store(Constants::keychainID, "127.0.0.1:5000", R"({"username":"octo","password":"s3cret"})");
    store(Constants::keychainID, "127.0.0.1:5001", "s3cret-but-no-json");
    store(Constants::keychainID, "127.0.0.1:5002", R"({"username":"octo"})");
    store("another.service", "127.0.0.1:5003", R"({"username":"octo","password":"s3cret"})");

    const RegistryAuthentication login = RegistryKeychain(Constants::keychainID).lookup("127.0.0.1:5000");
    EXPECT_EQ(login.username, "octo");
    EXPECT_EQ(login.password, "s3cret");

    EXPECT_THAT(failureOf("127.0.0.1"), HasSubstr("notFound: \"no login stored for 127.0.0.1\""));
    EXPECT_THAT(failureOf("127.0.0.1:5003"), HasSubstr("notFound"));
    for (const char* malformed : {"127.0.0.1:5001", "127.0.0.1:5002"}) {
        const std::string failure = failureOf(malformed);
        EXPECT_THAT(failure, HasSubstr("is not a username and password")) << malformed;
        // The malformed secret itself must not be quoted in the error.
        EXPECT_THAT(failure, Not(HasSubstr("s3cret")));
    }
}

} // namespace
} // namespace Cofferly
