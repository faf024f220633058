// The machine artifact lookup with the registry's login in a real Secret Service, stored the way the container
// system's login command stores it (secret-tool here); tests/support/with-secret-service starts the keyring.
#include "MachineArtifactRegistry.h"

#include "Services/MachineAPIService/Client/MachineClient.h"

#include "Cofferly/RequestScheme.h"
#include "app/process/RealCLIProcessRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace MachineAPIClient::test {
namespace {

TEST(MachineArtifactKeychainTest, TheStoredLoginOfTheHostOpensTheRegistry) {
    if (std::getenv("PALLINOR_TEST_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs tests/support/with-secret-service around it (ctest runs it so)";
    }
    pallinor::test::FakeRegistry registry;
    MachineArtifactRegistry image(registry, "linux/amd64");
    image.attach({{std::string(MachineResources::configMediaType), R"({"shell":"/bin/fish"})"}});
    registry.requireBasic({"octo", "s3cret"});
    const auto lookUp = [&] {
        return MachineClient::fetchMachineArtifact(image.reference(), Cofferly::OCIPlatform::parse("linux/amd64"),
                                                   Cofferly::RequestScheme::http);
    };
    EXPECT_ANY_THROW(lookUp()) << "no login stored yet";

    const pallinor::CLICommandResult stored = pallinor::RealCLIProcessRunner().run(
        "/usr/bin/secret-tool",
        {"store", "--label=L", "service", Cofferly::Constants::keychainID, "account", registry.host()}, std::nullopt,
        std::string(R"({"username":"octo","password":"s3cret"})"), 30.0);
    ASSERT_EQ(stored.exitCode, 0) << stored.stderr;
    EXPECT_EQ(lookUp(), MachineResources{.shell = "/bin/fish"});
}

} // namespace
} // namespace MachineAPIClient::test
