/*
 * Checks where the configuration, data and install folders are looked up, and how symbolic links
 * are resolved. Environments are passed in as maps, so these lookups do not depend on the
 * variables of the test process.
 */
#include "ContainerPersistence/PathUtils.h"
#include "ContainerVersion/CommandLine.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace ContainerPersistence {
namespace {

using PathUtils::BaseConfigPath;
using PathUtils::basePath;

TEST(PathUtilsTest, EachBaseComesFromItsVariableOrItsDefault) {
    const PathUtils::Environment home{{"HOME", "/home/me"}};
    // Copies the base environment and sets one variable, so no case affects another.
    const auto with = [&](std::string name, std::string value) {
        PathUtils::Environment environment = home;
        environment[name] = value;
        return environment;
    };
    EXPECT_EQ(basePath(BaseConfigPath::home, with("XDG_CONFIG_HOME", "/tmp/x")).string(), "/tmp/x/container");
    // A variable set to an empty text counts as unset and gives the default below HOME.
    EXPECT_EQ(basePath(BaseConfigPath::home, with("XDG_CONFIG_HOME", "")).string(), "/home/me/.config/container");
    EXPECT_EQ(basePath(BaseConfigPath::appRoot, with("CONTAINER_APP_ROOT", "/srv/app")).string(), "/srv/app");
    EXPECT_EQ(basePath(BaseConfigPath::appRoot, with("CONTAINER_APP_ROOT", "")).string(),
              "/home/me/.local/share/div.azeva.ririzurud");
    // XDG_DATA_HOME is a shared parent, so the application's folder name is appended;
    // CONTAINER_APP_ROOT is used exactly as given.
    EXPECT_EQ(basePath(BaseConfigPath::appRoot, with("XDG_DATA_HOME", "/data")).string(), "/data/div.azeva.ririzurud");
    EXPECT_EQ(basePath(BaseConfigPath::installRoot, with("CONTAINER_INSTALL_ROOT", "/opt/c")).string(), "/opt/c");
    // The default is two levels above the executable: /x/bin/tool would give /x.
    EXPECT_EQ(basePath(BaseConfigPath::installRoot, home).string(),
              ContainerVersion::CommandLine::executablePath().parent().parent().string());
}

TEST(PathUtilsTest, ResolvesLinksOrFailsWithTheSystemsErrorNumber) {
    const pallinor::test::TemporaryDirectory folder;
    std::filesystem::create_directories(folder.path() / "real/inner");
    std::filesystem::create_directory_symlink(folder.path() / "real/inner", folder.path() / "link");
    // The temporary folder may itself lie behind a link, so the expected path is made canonical
    // too.
    const std::string canonical = std::filesystem::canonical(folder.path() / "real/inner").string();
    EXPECT_EQ(PathUtils::resolvingSymlinks(pallinor::FilePath((folder.path() / "link").string())).string(), canonical);
    try {
        PathUtils::resolvingSymlinks(pallinor::FilePath((folder.path() / "missing/x").string()));
        ADD_FAILURE() << "resolved";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
}

} // namespace
} // namespace ContainerPersistence
