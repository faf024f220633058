/*
 * Checks how the stored choice of container backend is read and saved, which backend object each
 * mode leads to, and the texts of the backend errors. The settings tests work on defaults held in
 * memory. The factory test points the service folder at an empty directory, so that the services
 * backend fails to connect and its ways of reporting that can be compared: an exception from a
 * fetch, text from a log stream.
 */
#include "app/container/ContainerAPIBackend.h"
#include "app/container/ContainerBackend.h"
#include "app/container/ContainerBackendError.h"
#include "app/container/ContainerCLIBackend.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pallinor {
namespace {

// The match is exact: "API" in capitals is not "api". Unknown, empty and absent values give
// externalBinary instead of an error.
TEST(ContainerBackendModeTest, StoredModes) {
    const std::vector<std::pair<std::optional<std::string>, ContainerBackendMode>> cases = {
        {"api", ContainerBackendMode::api},
        {"externalBinary", ContainerBackendMode::externalBinary},
        {"API", ContainerBackendMode::externalBinary},
        {"cli", ContainerBackendMode::externalBinary},
        {"", ContainerBackendMode::externalBinary},
        {std::nullopt, ContainerBackendMode::externalBinary},
    };
    for (const auto& [stored, mode] : cases) {
        InMemoryUserDefaults defaults;
        // With no stored value the key is left unset, which is a different case from storing an
        // empty string.
        if (stored) {
            defaults.setString("containerBackendMode", *stored);
        }
        EXPECT_EQ(loadContainerBackendMode(defaults), mode) << stored.value_or("(absent)");
    }
    // The order of the list is fixed too: externalBinary comes first.
    EXPECT_EQ(rawValue(allContainerBackendModes[0]), "externalBinary");
    EXPECT_EQ(rawValue(allContainerBackendModes[1]), "api");
}

TEST(ContainerBackendModeTest, TheLegacyKeyIsReadAndSavingWritesTheCurrentOne) {
    InMemoryUserDefaults defaults;
    // Only the legacy key is set here, so the load has to fall back to it.
    defaults.setString("containerListingBackend", "api");
    EXPECT_EQ(loadContainerBackendMode(defaults), ContainerBackendMode::api);
    saveContainerBackendMode(defaults, loadContainerBackendMode(defaults));
    EXPECT_EQ(defaults.getString("containerBackendMode"), "api");
    // The two keys now disagree: the legacy one says externalBinary and the current one, written
    // by the save, says api.
    defaults.setString("containerListingBackend", "externalBinary");
    EXPECT_EQ(loadContainerBackendMode(defaults), ContainerBackendMode::api) << "the current key wins";
}

class ContainerBackendFactoryTest : public test::TemporaryDirectoryTest {};

// With nothing listening in the service folder, the services backend reports the connect failure.
TEST_F(ContainerBackendFactoryTest, TheFactoryMakesTheBackendOfTheMode) {
    // The variable is pointed at the empty folder before either backend is made, so that a
    // container service running on the machine cannot answer.
    const test::ScopedEnvironment serviceDirectory("PALLINOR_XPC_SERVICE_DIR");
    ::setenv("PALLINOR_XPC_SERVICE_DIR", tempPath().c_str(), 1);
    EXPECT_NE(dynamic_cast<ContainerCLIBackend*>(makeContainerBackend(ContainerBackendMode::externalBinary).get()),
              nullptr);
    const auto api = makeContainerBackend(ContainerBackendMode::api);
    ASSERT_NE(dynamic_cast<ContainerAPIBackend*>(api.get()), nullptr);
    std::string failure;
    try {
        api->fetchContainers();
        ADD_FAILURE() << "no error";
    } catch (const Cofferly::ContainerRuntimeError& error) {
        failure = error.what();
    }
    EXPECT_NE(failure.find("XPC connection error"), std::string::npos) << failure;
    // An empty list returns before any connection is tried. With no service to reach, a request
    // would throw here.
    EXPECT_NO_THROW(api->deleteContainers({}));
    // A stream does not throw as the fetch above does. The connect failure arrives as text in the
    // stream, behind "Error: ".
    const std::string streamed = api->streamContainerLogs("web", false, true).collect();
    EXPECT_TRUE(streamed.starts_with("Error: ")) << streamed;
    EXPECT_NE(streamed.find("XPC connection error"), std::string::npos) << streamed;
}

TEST(ContainerBackendErrorTest, Descriptions) {
    // The descriptions are joined by line breaks with none at the end, and an empty list gives an
    // empty text.
    EXPECT_STREQ(ContainerBackendError::aggregate({std::make_exception_ptr(std::runtime_error("a")),
                                                   std::make_exception_ptr(std::runtime_error("b"))})
                     .what(),
                 "a\nb");
    EXPECT_STREQ(ContainerBackendError::aggregate({}).what(), "");
    // The reference is shown as given, so its own leading blank follows the one after the colon.
    EXPECT_STREQ(ContainerBackendError::imageNotFound(" my image ").what(), "Image not found:  my image ");
    EXPECT_STREQ(ContainerBackendError::logHandleUnavailable().what(),
                 "The Container API did not return the requested log stream.");
    EXPECT_STREQ(ContainerBackendError::invalidMachineImage().what(), "Machine image is required.");
}

} // namespace
} // namespace pallinor
