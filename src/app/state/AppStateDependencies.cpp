/*
 * Builds the default set of services that the application state works with, and picks a terminal
 * launcher from a bundle identifier. The two stores come from the caller, the rest is made here.
 * Backends and launchers are stored as factories, so each is chosen when it is asked for and not
 * at start-up.
 */
#include "app/state/AppStateDependencies.h"

#include "app/model/ImageBuildLogs.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/state/FirstRunSample.h"
#include "app/state/QtScheduler.h"
#include "app/state/WebAddresses.h"

#include <utility>

namespace pallinor {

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
    // Fields not assigned below keep their empty defaults, among them the set-aside folder and the
    // file prompts, which the caller has to fill before those features work.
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
    // The folder every other build-log store uses too, so the screens read what the state saved.
    dependencies.buildLogFolder = ImageBuildLogs::defaultBaseDirectory().value_or(std::filesystem::path());
    // The namespace must be spelled out: inside this static member the bare name would find the
    // struct's own field.
    dependencies.firstRunSampleRawBaseURL = pallinor::firstRunSampleRawBaseURL;
    dependencies.firstRunSampleShippedFolder = shippedFirstRunSampleFolder();
    return dependencies;
}

} // namespace pallinor
