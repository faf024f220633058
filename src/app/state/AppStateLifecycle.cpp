// Bringing the state to life and to rest, and moving between pages: start() with its start-up checks and
// first refresh, the 10-second refresh loop on the scheduler, stop(), and selectMenu with what a page change
// resets. The loop holds the state only through its timer, which dies with the loop or the state.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/container/ContainerCLI.h"
#include "app/container/ContainerCLIParsers.h"
#include "app/log/Logger.h"
#include "app/state/OffMain.h"

#include <QPointer>

#include <chrono>

namespace pallinor {

namespace {

constexpr std::chrono::seconds refreshLoopInterval(10);

} // namespace

bool AppState::startStopped(StartGeneration generation) const {
    return generation && *generation != startGeneration_;
}

QCoro::Task<> AppState::start() {
    // The loop's presence alone would let a second call through while the first is still in its checks.
    if (refreshLoop_ || startRunning_) {
        co_return;
    }
    QPointer<AppState> self(this);
    const std::uint64_t generation = ++startGeneration_;
    startRunning_ = true;
    stopped_ = false;
    mainThreadHandOff_->open();
    if (selectedMenu() == SidebarItem::firstRunPreview) {
        // The page shows at once; the checks follow in the background and refresh it again.
        QCoro::Task<> firstRefresh = refreshCurrentMenu(false);
        co_await firstRefresh;
        if (!self || startStopped(generation)) {
            co_return;
        }
        startTask(runStartupChecks(generation));
    } else {
        QCoro::Task<bool> checks = checkBothRuntimes(generation);
        const bool stillStarting = co_await checks;
        if (!self || !stillStarting) {
            co_return;
        }
        QCoro::Task<> firstRefresh = refreshCurrentMenu(false);
        co_await firstRefresh;
        if (!self || startStopped(generation)) {
            co_return;
        }
    }
    // Any text, blanks too: the bridge then reports the missing location.
    if (dockerSocketLocation()) {
        if (selectedMenu() == SidebarItem::dockerSystem) {
            QCoro::Task<> plugins = refreshDockerPlugins();
            co_await plugins;
            if (!self || startStopped(generation)) {
                co_return;
            }
        } else {
            refreshDockerPluginsInBackground();
        }
    }
    startRunning_ = false;
    refreshLoop_ = RefreshLoop{generation, {}};
    scheduleRefreshPass();
}

QCoro::Task<bool> AppState::checkBothRuntimes(std::uint64_t generation) {
    QPointer<AppState> self(this);
    QCoro::Task<> checks = checkStartupStatus(generation);
    co_await checks;
    if (!self || startStopped(generation)) {
        co_return false;
    }
    QCoro::Task<> docker = refreshDockerVersionAndStatus(generation);
    co_await docker;
    co_return self && !startStopped(generation);
}

QCoro::Task<> AppState::runStartupChecks(std::uint64_t generation) {
    QPointer<AppState> self(this);
    QCoro::Task<bool> checks = checkBothRuntimes(generation);
    const bool stillStarting = co_await checks;
    if (!self || !stillStarting || selectedMenu() != SidebarItem::firstRunPreview) {
        co_return;
    }
    QCoro::Task<> refresh = refreshCurrentMenu(true);
    co_await refresh;
}

void AppState::scheduleRefreshPass() {
    const std::uint64_t generation = refreshLoop_->generation;
    refreshLoop_->nextPass = dependencies_.scheduler->scheduleOnce(
        refreshLoopInterval, [this, generation] { startTask(runRefreshPass(generation)); });
}

bool AppState::refreshLoopHoldsBack() const {
    // Read after the sleep, never before: these change while the loop waits.
    return isLoading() || isBatchActionRunning() || !busyContainerIDs().empty() ||
           usesCustomRefreshTimer(selectedMenu().value_or(SidebarItem::containers));
}

bool AppState::refreshLoopIsCurrent(std::uint64_t generation) const {
    return refreshLoop_ && refreshLoop_->generation == generation;
}

QCoro::Task<> AppState::runRefreshPass(std::uint64_t generation) {
    QPointer<AppState> self(this);
    if (!refreshLoopIsCurrent(generation)) {
        co_return;
    }
    if (!refreshLoopHoldsBack()) {
        QCoro::Task<> refresh = refreshCurrentMenu(false);
        co_await refresh;
        if (!self) {
            co_return;
        }
    }
    // A stop() during the refresh ends the loop here rather than one pass later.
    if (refreshLoopIsCurrent(generation)) {
        scheduleRefreshPass();
    }
}

void AppState::stop() {
    refreshLoop_.reset();
    ++startGeneration_;
    startRunning_ = false;
    stopped_ = true;
    // Every job in flight ends now, whatever it runs: its commands are terminated and its requests aborted, the
    // AWS steps waiting for the main thread are refused, and the follows and builds are cancelled.
    dependencies_.workerPool->stopJobs();
    mainThreadHandOff_->close();
    logsTask_.reset();
    cancelRunningBuilds();
    stopStatsAutoRefresh();
    stopPageAutoRefreshTimers();
    awsProxyManager_->stopAll();
}

void AppState::setActiveError(std::optional<ErrorPresentation> alert) {
    if (alert && stopped_) {
        return;
    }
    AppStateFields::setActiveError(std::move(alert));
}

void AppState::selectMenu(std::optional<SidebarItem> item, bool refresh) {
    if (item == selectedMenu()) {
        return;
    }
    setSelectedMenu(item);
    setSelectedContainerIDs({});
    setSelectedImageIDs({});
    setShowImageRunPanel(false);
    // The panels close but keep their text, and a followed log goes on.
    setShowLogsPanel(false);
    setLogsContainerID(std::nullopt);
    setShowCommandPanel(false);
    setCommandContainerID(std::nullopt);
    if (item == SidebarItem::stats) {
        startStatsAutoRefresh();
    } else {
        stopStatsAutoRefresh();
    }
    if (refresh) {
        // The Env Manager page has no page refresh of its own.
        startTask(item == SidebarItem::env ? loadEnvironmentManager() : refreshCurrentMenu(false));
    }
}

QCoro::Task<> AppState::loadEnvironmentManager() {
    QPointer<AppState> self(this);
    loadEnvironments();
    if (!currentEnvironmentID() && !environments().empty()) {
        setCurrentEnvironmentID(environments().front().id);
    }
    std::optional<std::string> listing;
    auto work = offMain(*dependencies_.workerPool, [] { return ContainerCLI::executeShellCommand("export"); });
    try {
        listing = co_await work;
    } catch (const std::exception& error) {
        // The page keeps the variables it had.
        Logger::shared().log(std::string("[AppState] Error listing system environment variables: ") + error.what());
    }
    if (!self || !listing) {
        co_return;
    }
    setSystemEnvVars(ContainerCLI::parseEnvironmentVariables(*listing));
}

} // namespace pallinor
