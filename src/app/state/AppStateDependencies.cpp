#include "app/state/AppStateDependencies.h"

#include "app/model/RealCLIProcessRunner.h"
#include "app/state/QtScheduler.h"

#include <cstdlib>
#include <utility>

namespace pallinor {

namespace {

std::filesystem::path defaultBuildLogFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && std::filesystem::path(dataHome).is_absolute()) {
        return std::filesystem::path(dataHome) / "Pallinor" / "BuildLogs";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / ".local" / "share" / "Pallinor" / "BuildLogs";
}

} // namespace

std::unique_ptr<TerminalLauncher> launcherForBundleID(std::string_view bundleID) {
    if (bundleID == iTerm2BundleID) {
        return std::make_unique<iTerm2Launcher>();
    }
    if (bundleID == ghosttyBundleID) {
        return std::make_unique<GhosttyLauncher>();
    }
    return std::make_unique<TerminalAppLauncher>();
}

AppStateDependencies AppStateDependencies::makeDefault(std::shared_ptr<UserDefaults> userDefaults,
                                                       std::shared_ptr<SymmetricKeyStore> environmentKeyStore) {
    AppStateDependencies dependencies;
    dependencies.userDefaults = std::move(userDefaults);
    dependencies.environmentKeyStore = std::move(environmentKeyStore);
    dependencies.scheduler = std::make_shared<QtScheduler>();
    dependencies.workerPool = std::make_shared<WorkerPool>();
    dependencies.makeBackend = [](ContainerBackendMode mode) {
        return makeContainerBackend(mode);
    };
    dependencies.makeTerminalLauncher = [](std::string_view bundleID) {
        return launcherForBundleID(bundleID);
    };
    dependencies.processRunner = std::make_shared<RealCLIProcessRunner>();
    dependencies.buildLogFolder = defaultBuildLogFolder();
    return dependencies;
}

} // namespace pallinor
