// The page refresh: which runtime each page asks for what, publishing the results, keeping the selections to
// rows that still exist, and turning failures into log lines, alerts or an unavailable runtime. Also the list
// fetchers that other concerns share.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppStateDockerBridge.h"

#include "app/log/Logger.h"
#include "app/state/FailureDescription.h"
#include "app/state/IdentifierSets.h"

namespace pallinor {

namespace {

// One call on a backend made for it alone, run on the worker pool; the backend goes with the call.
template<class Call>
auto onNewBackend(const AppStateDependencies& dependencies, ContainerBackendMode mode, Call call) {
    // The backend is made on the calling thread, and only the call itself runs on the pool. The
    // closure shares ownership of the backend, so it lives until the work is done even if the
    // AppState is destroyed meanwhile.
    std::shared_ptr<ContainerBackend> backend = dependencies.makeBackend(mode);
    return offMain(*dependencies.workerPool, [backend, call] { return call(*backend); });
}

} // namespace

// Runs one refresh from start to finish: refreshPage does the fetching and answers what should
// happen to the last refresh date, and this method applies that answer and ends the loading state.
// With force false it may do nothing at all; with force true a running action does not hold it
// back.
QCoro::Task<> AppState::refreshCurrentMenu(bool force) {
    if (uiTestFixture_) {
        co_return;
    }
    // This comes before isLoading is touched, so a refresh that is turned away leaves no visible
    // change. For example, one busy container identifier is enough to stop an unforced call.
    if (!force && (isBatchActionRunning() || !busyContainerIDs().empty())) {
        co_return;
    }
    // The pointer becomes null when the AppState is destroyed. The state can go during any
    // suspension, so after a co_await it has to be tested before a member is used again.
    QPointer<AppState> self(this);
    setIsLoading(true);
    RefreshDateChange change = RefreshDateChange::keep;
    // Without a selected page the containers page is refreshed. The task starts running here, but
    // an exception inside it is stored and only rethrown by the co_await, which is why the try
    // block can begin after this line.
    QCoro::Task<RefreshDateChange> branch = refreshPage(selectedMenu().value_or(SidebarItem::containers));
    try {
        change = co_await branch;
    } catch (const std::exception& error) {
        // The branches handle their own failures; this keeps isLoading from staying set if one escapes.
        Logger::shared().log(std::string("[AppState] Refresh failed: ") + error.what());
    }
    if (!self) {
        co_return;
    }
    // The value starts as keep, so a refresh that ended in a logged exception leaves the previous
    // date standing.
    if (change == RefreshDateChange::now) {
        setLastRefreshDate(dependencies_.scheduler->now());
    } else if (change == RefreshDateChange::clear) {
        setLastRefreshDate(std::nullopt);
    }
    // Last on purpose: the rows and the date are both in place when loading ends, after a logged
    // failure too.
    setIsLoading(false);
}

// Refreshes a single page and answers what the caller does with the refresh date. The answer now
// does not mean that every fetch succeeded: the containers, stats and images pages log a failed
// fetch and still answer now, while the machine, volume and network pages answer keep after a
// failure.
QCoro::Task<AppState::RefreshDateChange> AppState::refreshPage(SidebarItem page) {
    QPointer<AppState> self(this);
    switch (page) {
    case SidebarItem::firstRunPreview: {
        // The Get Started data has a loader of its own, which also stamps the page.
        QCoro::Task<> load = refreshFirstRunPreviewData();
        co_await load;
        co_return RefreshDateChange::keep;
    }
    case SidebarItem::containers: {
        QCoro::Task<RefreshDateChange> refresh = refreshContainersPage();
        const RefreshDateChange change = co_await refresh;
        co_return change;
    }
    case SidebarItem::stats: {
        QCoro::Task<RefreshDateChange> refresh = refreshStatsPage();
        const RefreshDateChange change = co_await refresh;
        co_return change;
    }
    case SidebarItem::images: {
        QCoro::Task<RefreshDateChange> refresh = refreshImagesPage();
        const RefreshDateChange change = co_await refresh;
        co_return change;
    }
    case SidebarItem::registry: {
        // A restricted runtime shows none, and Docker's configuration file is then not read either.
        if (containerNavigationRestricted()) {
            setContainerRegistries({});
        } else {
            // The two runtimes are asked one after the other. The test after this await is needed
            // because the Docker half reads members again; after the Docker half only a constant
            // is returned, so no test follows it.
            QCoro::Task<> containerSide = refreshContainerRegistries();
            co_await containerSide;
            if (!self) {
                co_return RefreshDateChange::keep;
            }
        }
        if (dockerNavigationRestricted()) {
            setDockerRegistries({});
        } else {
            QCoro::Task<> dockerSide = refreshDockerRegistries();
            co_await dockerSide;
        }
        co_return RefreshDateChange::now;
    }
    case SidebarItem::machine: {
        // Machines have no selection to maintain, so the two selection accessors are left out and
        // the null test at the end of refreshContainerResourcePage skips that step.
        QCoro::Task<RefreshDateChange> refresh = refreshContainerResourcePage(
            ResourceList<MachineRow>{&ContainerBackend::fetchMachines, &AppState::applyMachineCreatorCommands,
                                     &AppStateFields::machines, &AppStateFields::setMachines});
        const RefreshDateChange change = co_await refresh;
        co_return change;
    }
    case SidebarItem::volume: {
        // Here the selection accessors are given, so a selected volume that is no longer listed is
        // deselected after the fetch.
        QCoro::Task<RefreshDateChange> refresh = refreshContainerResourcePage(ResourceList<VolumeRow>{
            &ContainerBackend::fetchVolumes, &AppState::applyVolumeCreatorCommands, &AppStateFields::volumes,
            &AppStateFields::setVolumes, &AppStateFields::selectedVolumeID, &AppStateFields::setSelectedVolumeID});
        const RefreshDateChange change = co_await refresh;
        co_return change;
    }
    case SidebarItem::network: {
        QCoro::Task<RefreshDateChange> refresh = refreshContainerResourcePage(ResourceList<NetworkRow>{
            &ContainerBackend::fetchNetworks, &AppState::applyNetworkCreatorCommands, &AppStateFields::networks,
            &AppStateFields::setNetworks, &AppStateFields::selectedNetworkID, &AppStateFields::setSelectedNetworkID});
        const RefreshDateChange change = co_await refresh;
        co_return change;
    }
    case SidebarItem::dockerVolume: {
        // The fetcher reports its own failure with an alert and does not throw it on, so the page
        // is stamped after a failed fetch as well. It also ends the loading state itself, shortly
        // before refreshCurrentMenu does so again.
        QCoro::Task<> fetch = fetchDockerVolumes();
        co_await fetch;
        co_return RefreshDateChange::now;
    }
    case SidebarItem::dockerNetwork: {
        QCoro::Task<> fetch = fetchDockerNetworks();
        co_await fetch;
        co_return RefreshDateChange::now;
    }
    case SidebarItem::system: {
        QCoro::Task<> load = loadSystemStatus();
        co_await load;
        co_return RefreshDateChange::now;
    }
    case SidebarItem::dockerSystem: {
        QCoro::Task<> status = loadDockerSystemStatus();
        co_await status;
        // Loading the plugins is another member call, so the state must still exist before it is
        // started.
        if (!self) {
            co_return RefreshDateChange::keep;
        }
        QCoro::Task<> plugins = refreshDockerPlugins();
        co_await plugins;
        co_return RefreshDateChange::now;
    }
    // These pages fetch nothing here, and clear removes the date that an earlier page left behind.
    case SidebarItem::env:
    case SidebarItem::preferences:
        co_return RefreshDateChange::clear;
    case SidebarItem::awsProfiles:
        // Nothing is awaited on this page, so it is stamped as soon as the call returns.
        aws_->refreshAWSProfiles();
        co_return RefreshDateChange::now;
    }
    // The switch has no default, so this is reached only by a value without a case of its own, and
    // the date then stays as it was.
    co_return RefreshDateChange::keep;
}

// Fills both container lists before it touches the selection, which spans the two runtimes. A
// restricted container runtime gets an empty list instead of a fetch.
QCoro::Task<AppState::RefreshDateChange> AppState::refreshContainersPage() {
    QPointer<AppState> self(this);
    if (containerNavigationRestricted()) {
        setContainers({});
    } else {
        // The answer is not needed here: after a failure the list has already been emptied and the
        // failure logged.
        QCoro::Task<bool> load = publishFetchedContainers();
        co_await load;
        if (!self) {
            co_return RefreshDateChange::keep;
        }
    }
    QCoro::Task<> docker = refreshDockerContainers();
    co_await docker;
    if (!self) {
        co_return RefreshDateChange::keep;
    }
    // Must follow both fetches, or identifiers of the runtime still to be listed would be judged
    // by old rows. With a, b and c selected, a listed by the container runtime and c by Docker,
    // the selection becomes a and c. A failed fetch empties its list, so that runtime's
    // identifiers leave the selection too.
    setSelectedContainerIDs(intersection(selectedContainerIDs(), identifiersOf(containers(), dockerContainers())));
    co_return RefreshDateChange::now;
}

// Collects the samples of both runtimes in one vector and merges them in a single step. A runtime
// that is restricted or fails adds nothing, and the other one is still asked.
QCoro::Task<AppState::RefreshDateChange> AppState::refreshStatsPage() {
    QPointer<AppState> self(this);
    // One moment for the samples of both runtimes.
    const Date sampledAt = dependencies_.scheduler->now();
    std::vector<ContainerStatsSnapshot> samples;
    if (!containerNavigationRestricted()) {
        // The exception is only stored in the handler and dealt with after the state has been
        // tested, since noting it may change the runtime's availability.
        std::exception_ptr failure;
        auto fetch = onNewBackend(dependencies_, containerBackendMode(),
                                  [sampledAt](ContainerBackend& backend) { return backend.fetchStats(sampledAt); });
        try {
            samples = co_await fetch;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return RefreshDateChange::keep;
        }
        if (failure) {
            noteContainerFetchFailure(failure, "[AppState] Error fetching Container stats: ");
        }
    }
    if (!dockerNavigationRestricted()) {
        std::exception_ptr failure;
        std::vector<ContainerStatsSnapshot> dockerSamples;
        // The bridge has judged a failure already; it is only logged here.
        QCoro::Task<std::vector<ContainerStatsSnapshot>> fetch =
            withDockerSocket(false, [sampledAt](DockerSocket& socket) { return socket.fetchStats(sampledAt); });
        try {
            dockerSamples = co_await fetch;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return RefreshDateChange::keep;
        }
        if (failure) {
            Logger::shared().log("[AppState] Error fetching Docker stats via socket: " + describeFailure(failure));
        }
        // After a failed fetch dockerSamples is empty and this adds nothing. Otherwise its
        // elements are moved from and must not be read afterwards.
        samples.insert(samples.end(), std::make_move_iterator(dockerSamples.begin()),
                       std::make_move_iterator(dockerSamples.end()));
    }
    // Called even when no samples were collected, so mergeStatsSnapshots has to cope with an empty
    // vector.
    mergeStatsSnapshots(samples);
    co_return RefreshDateChange::now;
}

// Lists the images of each runtime, cleans up that runtime's build logs if the listing succeeded,
// and finally trims the selection to what both lists still hold.
QCoro::Task<AppState::RefreshDateChange> AppState::refreshImagesPage() {
    QPointer<AppState> self(this);
    if (containerNavigationRestricted()) {
        setImages({});
    } else {
        QCoro::Task<bool> load = publishFetchedContainerImages();
        const bool listed = co_await load;
        if (!self) {
            co_return RefreshDateChange::keep;
        }
        // A failed fetch leaves images() empty. Cleaning up then would pass an empty set of valid
        // identifiers, as if no image existed any more, so the logs are left alone unless the list
        // is a real answer.
        if (listed) {
            // The rows are taken by value, so the clean-up works on the list as it is now,
            // whatever is published while it is suspended.
            QCoro::Task<> cleanUp = cleanUpOrphanedBuildLogs(ObjectCreatorCommand::container, images());
            co_await cleanUp;
            if (!self) {
                co_return RefreshDateChange::keep;
            }
        }
    }
    QCoro::Task<bool> docker = refreshDockerImages();
    const bool dockerListed = co_await docker;
    if (!self) {
        co_return RefreshDateChange::keep;
    }
    // refreshDockerImages also answers false when Docker is restricted, so hiding Docker does not
    // set off a clean-up of its build logs.
    if (dockerListed) {
        QCoro::Task<> cleanUp = cleanUpOrphanedBuildLogs(ObjectCreatorCommand::docker, dockerImages());
        co_await cleanUp;
        if (!self) {
            co_return RefreshDateChange::keep;
        }
    }
    setSelectedImageIDs(intersection(selectedImageIDs(), identifiersOf(images(), dockerImages())));
    // The run panel needs exactly one selected image. If two were selected and one is gone, the
    // count is 1 and the panel stays as it was; if the only one is gone, the count is 0 and it
    // closes. This step never opens it.
    if (selectedImageIDs().size() != 1) {
        setShowImageRunPanel(false);
    }
    co_return RefreshDateChange::now;
}

// One refresh for the machine, volume and network pages, driven by the member pointers in the
// list: fetch on a new backend, stamp the creator commands, publish, then check the selection.
// Unlike publishFetchedContainerList, a failure leaves the old rows, the selection and the refresh
// date untouched.
template<class Row>
QCoro::Task<AppState::RefreshDateChange> AppState::refreshContainerResourcePage(ResourceList<Row> list) {
    QPointer<AppState> self(this);
    // A restricted runtime gets an empty list but still goes through the selection step below,
    // which then finds nothing listed and clears the selection.
    if (containerNavigationRestricted()) {
        (this->*list.set)({});
    } else {
        std::optional<std::vector<Row>> rows;
        std::exception_ptr failure;
        // The closure takes a copy of the member pointer, so the worker does not depend on this
        // coroutine's frame.
        auto fetch = onNewBackend(dependencies_, containerBackendMode(),
                                  [call = list.fetch](ContainerBackend& backend) { return (backend.*call)(); });
        try {
            rows = co_await fetch;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return RefreshDateChange::keep;
        }
        // The optional is empty only when the await threw, so failure is set here and can be
        // rethrown. An empty list from the runtime is a success and does not come this way.
        if (!rows) {
            // Rethrowing is how the stored exception is sorted by type: exit status 1 is only
            // logged, another standard exception raises an alert with its own text, and anything
            // else raises one with the text of describeFailure.
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                if (isCommandExitCodeOne(error)) {
                    // The runtime answered that it is not running: no alert, but not without a trace.
                    Logger::shared().log(std::string("[AppState] Page refresh failed: ") + error.what());
                } else {
                    setActiveError(ErrorPresentation("Command Failed", error.what()));
                }
            } catch (...) {
                setActiveError(ErrorPresentation("Command Failed", describeFailure(failure)));
            }
            // Returning here skips the selection step, in keeping with the rows that stay on the
            // page.
            co_return RefreshDateChange::keep;
        }
        (this->*list.set)((this->*list.stamp)(std::move(*rows)));
    }
    if (list.selected != nullptr) {
        const std::optional<std::string> selected = (this->*list.selected)();
        // With db selected and rows db and web, the selection stays; with only web left, it is
        // cleared. Without a selection this is false and the setter receives nothing again.
        const bool listed = selected && identifiersOf((this->*list.get)()).contains(*selected);
        (this->*list.setSelected)(listed ? selected : std::nullopt);
    }
    co_return RefreshDateChange::now;
}

// Publishes Docker's containers, or an empty list when Docker is restricted or the fetch fails.
// Failures end here in a log line, so the caller can go on to trim the selection.
QCoro::Task<> AppState::refreshDockerContainers() {
    if (dockerNavigationRestricted()) {
        setDockerContainers({});
        co_return;
    }
    QPointer<AppState> self(this);
    std::optional<std::vector<ContainerRow>> rows;
    std::exception_ptr failure;
    QCoro::Task<std::vector<ContainerRow>> fetch =
        withDockerSocket(false, [](DockerSocket& socket) { return socket.fetchContainers(); });
    try {
        rows = co_await fetch;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (!rows) {
        Logger::shared().log("[AppState] Error fetching Docker containers via socket: " + describeFailure(failure));
        setDockerContainers({});
        co_return;
    }
    // Each row is marked as Docker's before publishing, so no row of this list appears without its
    // runtime.
    for (ContainerRow& row : *rows) {
        row.creatorCommand = ObjectCreatorCommand::docker;
    }
    // Read before the move, because the vector's size is no longer meaningful afterwards.
    const std::size_t count = rows->size();
    setDockerContainers(std::move(*rows));
    Logger::shared().log("[AppState] Fetched " + std::to_string(count) + " docker containers via socket");
}

// Answers true only when a fetched list was published. False covers a restricted Docker, a failed
// fetch and a destroyed state, and refreshImagesPage then skips the log clean-up.
QCoro::Task<bool> AppState::refreshDockerImages() {
    if (dockerNavigationRestricted()) {
        setDockerImages({});
        co_return false;
    }
    QPointer<AppState> self(this);
    std::optional<std::vector<ImageRow>> rows;
    std::exception_ptr failure;
    QCoro::Task<std::vector<ImageRow>> fetch =
        withDockerSocket(false, [](DockerSocket& socket) { return socket.fetchImages(); });
    try {
        rows = co_await fetch;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    if (!rows) {
        Logger::shared().log("[AppState] Error fetching Docker images via socket: " + describeFailure(failure));
        setDockerImages({});
        co_return false;
    }
    setDockerImages(applyDockerImageCreatorCommands(std::move(*rows)));
    // The rows were moved on the line before, so the count comes from the published list.
    Logger::shared().log("[AppState] Fetched " + std::to_string(dockerImages().size()) + " docker images via socket");
    co_return true;
}

QCoro::Task<> AppState::fetchDockerNetworks() {
    QCoro::Task<> fetch = fetchDockerResourceList<NetworkRow>(
        &DockerSocket::fetchNetworks, &AppStateFields::setDockerNetworks, "networks", "Failed to load Docker networks");
    co_await fetch;
}

QCoro::Task<> AppState::fetchDockerVolumes() {
    QCoro::Task<> fetch = fetchDockerResourceList<VolumeRow>(
        &DockerSocket::fetchVolumes, &AppStateFields::setDockerVolumes, "volumes", "Failed to load Docker volumes");
    co_await fetch;
}

// Serves the Docker network and volume pages, and is also the reload after a Docker network or
// volume action. It therefore handles the loading state and its own failures instead of relying on
// refreshCurrentMenu. The texts are taken by value because they are used after the suspension.
template<class Row>
QCoro::Task<> AppState::fetchDockerResourceList(std::vector<Row> (DockerSocket::*fetch)(),
                                                void (AppStateFields::*publish)(std::vector<Row>), std::string kind,
                                                std::string alertTitle) {
    // refreshCurrentMenu has the same test, but this method can be reached without it.
    if (uiTestFixture_) {
        co_return;
    }
    setIsLoading(true);
    // Restriction empties the list, whereas a failed fetch further down keeps it.
    if (dockerNavigationRestricted()) {
        (this->*publish)({});
        setIsLoading(false);
        co_return;
    }
    QPointer<AppState> self(this);
    std::optional<std::vector<Row>> rows;
    std::exception_ptr failure;
    QCoro::Task<std::vector<Row>> list =
        withDockerSocket(false, [fetch](DockerSocket& socket) { return (socket.*fetch)(); });
    try {
        rows = co_await list;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (rows) {
        const std::size_t count = rows->size();
        (this->*publish)(std::move(*rows));
        Logger::shared().log("[AppState] Fetched " + std::to_string(count) + " docker " + kind + " via socket");
    } else {
        const std::string description = describeFailure(failure);
        Logger::shared().log("[AppState] Error fetching Docker " + kind + " via socket: " + description);
        // The rows stay: the page keeps showing what it last knew.
        setActiveError(ErrorPresentation(alertTitle, description));
    }
    setIsLoading(false);
}

// Shared by the container and image lists: fetch, stamp, publish. A success also marks the runtime
// available; a failure is noted, which may mark it unavailable, and the list is emptied. The
// answer tells callers whether the list is a real one, since an empty list alone could mean
// either.
template<class Row>
QCoro::Task<bool> AppState::publishFetchedContainerList(QCoro::Task<std::vector<Row>> (AppState::*fetch)(),
                                                        std::vector<Row> (AppState::*stamp)(std::vector<Row>),
                                                        void (AppStateFields::*publish)(std::vector<Row>),
                                                        std::string failureLogPrefix) {
    QPointer<AppState> self(this);
    std::optional<std::vector<Row>> rows;
    std::exception_ptr failure;
    QCoro::Task<std::vector<Row>> load = (this->*fetch)();
    try {
        rows = co_await load;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    if (rows) {
        (this->*publish)((this->*stamp)(std::move(*rows)));
        markContainerAvailable();
        co_return true;
    }
    // An exception is certain to be stored here, as noteContainerFetchFailure requires, because
    // rows stays empty only if the await threw.
    noteContainerFetchFailure(failure, failureLogPrefix);
    (this->*publish)({});
    co_return false;
}

QCoro::Task<bool> AppState::publishFetchedContainers() {
    QCoro::Task<bool> load = publishFetchedContainerList<ContainerRow>(
        &AppState::fetchContainerRows, &AppState::applyContainerCreatorCommands, &AppStateFields::setContainers,
        "[AppState] Error fetching Container containers: ");
    const bool listed = co_await load;
    co_return listed;
}

QCoro::Task<bool> AppState::publishFetchedContainerImages() {
    QCoro::Task<bool> load = publishFetchedContainerList<ImageRow>(
        &AppState::fetchContainerImageRows, &AppState::applyImageCreatorCommands, &AppStateFields::setImages,
        "[AppState] Error fetching Container images: ");
    const bool listed = co_await load;
    co_return listed;
}

// Returns the rows as the backend gave them, without creator commands, and lets a failure pass to
// the awaiting caller. Nothing of the state is used after the await, so no QPointer is needed.
QCoro::Task<std::vector<ContainerRow>> AppState::fetchContainerRows() {
    auto fetch = onNewBackend(dependencies_, containerBackendMode(),
                              [](ContainerBackend& backend) { return backend.fetchContainers(); });
    std::vector<ContainerRow> rows = co_await fetch;
    co_return rows;
}

// The image counterpart of fetchContainerRows, with the same contract: unstamped rows, and
// failures thrown to the caller.
QCoro::Task<std::vector<ImageRow>> AppState::fetchContainerImageRows() {
    auto fetch = onNewBackend(dependencies_, containerBackendMode(),
                              [](ContainerBackend& backend) { return backend.fetchImages(); });
    std::vector<ImageRow> rows = co_await fetch;
    co_return rows;
}

// Logs a failed fetch and, if shouldMarkContainerUnavailable agrees, marks the runtime
// unavailable. The pointer must hold an exception, as rethrowing a null one is undefined. Only
// standard exceptions can change the availability; others are just logged.
void AppState::noteContainerFetchFailure(const std::exception_ptr& failure, const std::string& logPrefix) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        if (shouldMarkContainerUnavailable(error)) {
            markContainerUnavailable();
        }
        Logger::shared().log(logPrefix + error.what());
    } catch (...) {
        Logger::shared().log(logPrefix + describeFailure(failure));
    }
}

// Reduces the rows to a set of identifiers and hands it to the worker pool together with the
// runtime, so the logs are compared with the images of that runtime. Callers must pass a list that
// was really fetched.
QCoro::Task<> AppState::cleanUpOrphanedBuildLogs(ObjectCreatorCommand runtime, std::vector<ImageRow> validImages) {
    std::set<std::string> validIDs;
    for (const ImageRow& image : validImages) {
        validIDs.insert(image.id);
    }
    // A copy of the store: it holds only its folder, and the state may go while the files are handled.
    auto cleanUp = offMain(*dependencies_.workerPool, [logs = imageBuildLogs_, validIDs = std::move(validIDs),
                                                       runtime] { logs.cleanUpOrphanedLogs(validIDs, runtime); });
    // A failed clean-up is only logged, so the page refresh carries on. The handler uses nothing
    // but the runtime parameter, which the coroutine holds itself, and so needs no test of the
    // state.
    try {
        co_await cleanUp;
    } catch (const std::exception& error) {
        Logger::shared().log("[AppState] Failed to clean up orphaned build logs for " + std::string(rawValue(runtime)) +
                             ": " + error.what());
    }
}

} // namespace pallinor
