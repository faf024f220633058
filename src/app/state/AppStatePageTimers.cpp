// The page timers of the five pages that the general refresh loop leaves alone. Each page starts its timer when
// it is shown and stops it when it goes; stop() stops all five.
#include "app/state/AppState.h"

#include <QPointer>

#include <chrono>

namespace pallinor {

namespace {

constexpr std::chrono::seconds pageRefreshInterval{10};

} // namespace

void AppState::startPageAutoRefresh(PageTimerGetter timer, PageTimerSetter setTimer) {
    if (uiTestFixture_ || (this->*timer)()) {
        return;
    }
    // The timer holds the state weakly; the state holds the timer, so the timer goes with it.
    QPointer<AppState> self(this);
    ScheduledTimer scheduled = dependencies_.scheduler->scheduleRepeating(pageRefreshInterval, [self] {
        if (self) {
            self->startTask(self->refreshCurrentMenu(true));
        }
    });
    (this->*setTimer)(std::move(scheduled));
}

void AppState::stopPageAutoRefresh(PageTimerGetter timer, PageTimerSetter setTimer) {
    if (const std::optional<ScheduledTimer>& running = (this->*timer)()) {
        running->cancel();
    }
    (this->*setTimer)(std::nullopt);
}

void AppState::startMachineAutoRefresh() {
    startPageAutoRefresh(&AppStateFields::machineRefreshTimer, &AppStateFields::setMachineRefreshTimer);
}

void AppState::startNetworkAutoRefresh() {
    startPageAutoRefresh(&AppStateFields::networkRefreshTimer, &AppStateFields::setNetworkRefreshTimer);
}

void AppState::startVolumeAutoRefresh() {
    startPageAutoRefresh(&AppStateFields::volumeRefreshTimer, &AppStateFields::setVolumeRefreshTimer);
}

void AppState::startDockerNetworkAutoRefresh() {
    startPageAutoRefresh(&AppStateFields::dockerNetworkRefreshTimer, &AppStateFields::setDockerNetworkRefreshTimer);
}

void AppState::startDockerVolumeAutoRefresh() {
    startPageAutoRefresh(&AppStateFields::dockerVolumeRefreshTimer, &AppStateFields::setDockerVolumeRefreshTimer);
}

void AppState::stopMachineAutoRefresh() {
    stopPageAutoRefresh(&AppStateFields::machineRefreshTimer, &AppStateFields::setMachineRefreshTimer);
}

void AppState::stopNetworkAutoRefresh() {
    stopPageAutoRefresh(&AppStateFields::networkRefreshTimer, &AppStateFields::setNetworkRefreshTimer);
}

void AppState::stopVolumeAutoRefresh() {
    stopPageAutoRefresh(&AppStateFields::volumeRefreshTimer, &AppStateFields::setVolumeRefreshTimer);
}

void AppState::stopDockerNetworkAutoRefresh() {
    stopPageAutoRefresh(&AppStateFields::dockerNetworkRefreshTimer, &AppStateFields::setDockerNetworkRefreshTimer);
}

void AppState::stopDockerVolumeAutoRefresh() {
    stopPageAutoRefresh(&AppStateFields::dockerVolumeRefreshTimer, &AppStateFields::setDockerVolumeRefreshTimer);
}

void AppState::stopPageAutoRefreshTimers() {
    stopMachineAutoRefresh();
    stopNetworkAutoRefresh();
    stopVolumeAutoRefresh();
    stopDockerNetworkAutoRefresh();
    stopDockerVolumeAutoRefresh();
}

} // namespace pallinor
