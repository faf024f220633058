/*
 * Builds an AppState whose settings, key, clock and folders belong to the test, and supplies the
 * waits the tests share. The constructor records the process-wide executable paths before a state
 * can change them, and the destructor puts them back. The waits turn the Qt event loop on the
 * calling thread, because the state's tasks are coroutines that need it to go on.
 */
#include "AppStateTestSupport.h"

#include "app/container/ContainerCLI.h"
#include "app/docker/DockerCLI.h"
#include "app/process/RealCLIProcessRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace pallinor::test {

AppStateHarness::AppStateHarness()
    : savedContainerPath_(ContainerCLI::containerRuntimePath())
    , savedDockerPath_(DockerCLI::dockerRuntimePath()) {
    // A stored empty path is kept as it is: no state made here runs `aws --version`.
    defaults->setString("awsCLIBinaryPath", "");
    const std::filesystem::path services = folder.path() / "services";
    std::filesystem::create_directories(services);
    environment_.set("PALLINOR_XPC_SERVICE_DIR", services.string());
}

// A derived fixture's `state` member is destroyed before this body runs, so that state can no
// longer change the paths after they are restored.
AppStateHarness::~AppStateHarness() {
    ContainerCLI::setContainerRuntimePath(savedContainerPath_);
    DockerCLI::setDockerRuntimePath(savedDockerPath_);
}

// The store, key, scheduler and pool are shared, not copied: two states made by one harness see
// the same settings and the same clock.
AppStateDependencies AppStateHarness::makeDependencies() const {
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
    // Commands really are launched, so a test decides what runs through the executable path it
    // configures.
    dependencies.processRunner = std::make_shared<RealCLIProcessRunner>();
    dependencies.credentialTokenRoot = folder.path() / "tokens";
    dependencies.buildLogFolder = folder.path() / "build-logs";
    dependencies.environmentSetAsideFolder = folder.path() / "settings";
    dependencies.awsHomeDirectory = folder.path() / "home";
    return dependencies;
}

std::unique_ptr<AppState> AppStateHarness::makeState() const {
    return std::make_unique<AppState>(makeDependencies());
}

std::unique_ptr<AppState> AppStateHarness::makeState(UITestFixture fixture) const {
    AppStateDependencies dependencies = makeDependencies();
    dependencies.uiTestFixture = fixture;
    return std::make_unique<AppState>(std::move(dependencies));
}

void AppStateHarness::drain(const AppState& state) {
    // A failed ASSERT leaves only this function; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(BackgroundTasks::drain(state.backgroundTaskCounter()));
}

namespace {

// The task is taken by value so that the coroutine frame owns it across the wait. `failure` points
// into the caller, which must stay blocked until this has ended, as `failureOf` does.
QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr* failure) {
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
}

} // namespace

std::exception_ptr failureOf(QCoro::Task<> task) {
    std::exception_ptr failure;
    QCoro::waitFor(catching(std::move(task), &failure));
    // Null when the task ended without throwing.
    return failure;
}

bool AppStateHarness::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    // `WaitForMoreEvents` blocks until something happens. The 10 ms timer wakes it, so that the
    // deadline and conditions that change without an event, such as a process exiting, are looked
    // at again.
    QTimer wake;
    wake.start(10);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Asked once more, so a condition met during the last pass still counts. It can be evaluated
    // many times and must tolerate that.
    return condition();
}

} // namespace pallinor::test
