#include "AppStateTestSupport.h"

#include "app/container/ContainerCLI.h"

namespace pallinor::test {

AppStateTest::AppStateTest()
    : savedContainerPath_(ContainerCLI::containerRuntimePath()) {}

AppStateTest::~AppStateTest() {
    ContainerCLI::setContainerRuntimePath(savedContainerPath_);
}

AppStateDependencies AppStateTest::makeDependencies() const {
    AppStateDependencies dependencies;
    dependencies.userDefaults = defaults;
    dependencies.environmentKeyStore = keyStore;
    dependencies.scheduler = scheduler;
    dependencies.workerPool = pool;
    dependencies.makeBackend = [](ContainerBackendMode mode) {
        return makeContainerBackend(mode);
    };
    dependencies.makeTerminalLauncher = [](std::string_view bundleID) {
        return launcherForBundleID(bundleID);
    };
    dependencies.credentialTokenRoot = folder.path() / "tokens";
    dependencies.buildLogFolder = folder.path() / "build-logs";
    return dependencies;
}

std::unique_ptr<AppState> AppStateTest::makeState() const {
    return std::make_unique<AppState>(makeDependencies());
}

} // namespace pallinor::test
