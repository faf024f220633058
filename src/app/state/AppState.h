// AppState: the one observable state of the application, which every window and screen reads and through which
// every user action reaches a runtime. Its published properties (AppStateFields.def) each have a getter and a
// setter; a real change emits changed(field). Followed logs grow by appending, announced with the chunk signals.
// The members are split over one source file per concern: this file's AppState.cpp (construction and the
// derived properties), AppStateSettings.cpp, AppStateAvailability.cpp, AppStateEnvironments.cpp,
// AppStateSystem.cpp (start-up checks and status loaders), AppStateLifecycle.cpp (start, stop, the refresh
// loop, page selection), AppStateAWS.cpp (the AWS state republished from AWSOperations), AppStateRefresh.cpp (the
// page refresh and the list fetchers), AppStateTracking.cpp (which runtime created each object),
// AppStateStatistics.cpp (the statistics history and its loop), the action files and AppStatePageTimers.cpp.
// Threads: made, used and destroyed on the main thread only; blocking calls run through offMain on the
// dependencies' worker pool and every coroutine checks a QPointer to the object after each co_await. Nothing
// here throws towards the caller; failures become activeError, a log line or a field, as each member says.
//   AppState state(AppStateDependencies::makeDefault(defaults, keyStore));
//   QObject::connect(&state, &AppState::changed, view, [](AppStateField field) { ... });
//   state.createNewEnvironment("staging");
#pragma once

#include "app/aws/AWSCredentialProxyHelperManager.h"
#include "app/aws/AWSOperations.h"
#include "app/docker/DockerCreateOptions.h"
#include "app/docker/DockerSocket.h"
#include "app/model/BuildHistoryBook.h"
#include "app/model/EnvVarItem.h"
#include "app/model/ImageBuildLogs.h"
#include "app/secrets/EncryptedCodableStore.h"
#include "app/state/AppStateDependencies.h"
#include "app/state/AppStateFields.h"
#include "app/state/BackgroundTasks.h"
#include "app/state/ChunkStreamFollower.h"
#include "app/state/FirstRunPreview.h"
#include "app/state/FirstRunSample.h"
#include "app/state/LoopHandle.h"
#include "app/state/MainThreadHandOff.h"
#include "app/state/UITestFixture.h"

#include <QObject>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace pallinor {

// What the detail column of the Images page shows.
struct ImageDetailRoute {
    enum class Kind { runForm, buildHistoryAboveRunForm, buildHistory, nothingSelected };
    Kind kind = Kind::nothingSelected;
    std::optional<ObjectCreatorCommand> runtime{}; // the run form's runtime, for the first two kinds

    friend bool operator==(const ImageDetailRoute&, const ImageDetailRoute&) = default;
};

class AppState final : public QObject, public AppStateFields {
    Q_OBJECT

public:
    explicit AppState(AppStateDependencies dependencies, QObject* parent = nullptr);
    ~AppState() override;

    // Derived, computed on every read. The two lists are copies of both runtimes' rows: what needs no copy of
    // its own (a count, a lookup, the identifiers) reads containers() and dockerContainers() themselves.
    std::vector<ContainerRow> allContainers() const;
    std::vector<ImageRow> allImages() const;
    // The first row of both lists with the id (the container runtime's first), or null; valid until they change.
    const ContainerRow* listedContainer(const std::string& id) const;
    bool hasConfiguredContainerRuntime() const;
    bool hasConfiguredDockerRuntime() const;
    bool hasConfiguredDockerSocket() const;
    bool isContainerRuntimeUsable() const;
    std::vector<std::string> dockerNetworkPlugins() const;
    std::vector<std::string> dockerVolumePlugins() const;
    std::vector<std::string> dockerPluginValues(DockerPluginType type) const;
    std::vector<ContainerRow> selectedContainers() const;
    std::optional<std::string> selectedImageID() const;
    std::vector<ImageRow> selectedImages() const;
    bool canBatchStart() const;
    bool canBatchStop() const;
    std::optional<ImageRow> selectedImage() const;
    std::optional<BuildHistoryRecord> selectedBuildHistory() const;
    ImageDetailRoute imageDetailRoute() const;
    bool detailPanelShouldBeVisible() const;
    std::optional<TerminalConfig> selectedTerminalConfig() const;
    // True when the container system reports "running" (trimmed, any letter case).
    bool isContainerSystemRunning() const;

    // Settings.
    void saveAppAppearance();
    void saveTerminalPreference();
    void setContainerBackendMode(ContainerBackendMode mode);
    void saveContainerBackendMode();
    void saveContainerRuntimeLocation(const std::string& path);
    void saveDockerRuntimeLocation(const std::string& path);
    void setContainerNavigationEnabled(bool enabled);
    void setDockerNavigationEnabled(bool enabled);
    void saveDockerSocketLocation(const std::string& location);
    // Reads the socket of the current Docker context (`docker context inspect`, off the main thread, 10 seconds
    // at most) and saves it; reports the outcome as an alert.
    QCoro::Task<> autodetectDockerSocket();
    std::optional<std::string> detectContainerRuntime() const;
    std::optional<std::string> detectDockerRuntime() const;
    std::unique_ptr<TerminalLauncher> getLauncher(std::string_view bundleID) const;

    // Availability.
    bool shouldMarkContainerUnavailable(const std::exception& error) const;
    // Marks Docker unavailable for a refusal of the bridge, a connection failure or a paused engine (503, which
    // also sets its status to "paused"); true when it did.
    bool handleDockerCallFailure(const std::exception& error);

    // The engine's plug-in names; one load at a time, a second request during a load is dropped. Never fails.
    QCoro::Task<> refreshDockerPlugins();

    // The container system's log: a window of systemLogsLastValue and systemLogsLastPeriod fetched with
    // `--last`, or followed (ending any follow of the logs panel, and ended by one). A failure shows
    // "Error: <description>" as the text. The filter keeps the lines holding the search text in any letter case;
    // the reference stays valid until the next change of the text or the query.
    QCoro::Task<> refreshSystemLogs();
    void toggleFollowSystemLogs();
    const std::string& filteredSystemLogsOutput() const;
    // `system start` / `system stop`, then the status reloaded; a failure raises "Failed to Start System" /
    // "Failed to Stop System".
    QCoro::Task<> startSystem();
    QCoro::Task<> stopSystem();
    // The engine's events from dockerSystemEventsSince to now, also while Docker is restricted; a failure shows
    // "Error: <description>" as the text.
    QCoro::Task<> refreshDockerSystemEvents();

    // Container system status, loaded off the main thread; never fail.
    QCoro::Task<> loadSystemStatus();
    QCoro::Task<> refreshContainerAPIServiceHealth();
    QCoro::Task<> loadDockerSystemStatus();

    // Lifecycle. start() (when the main window opens) runs the start-up checks, refreshes the selected page,
    // loads the Docker plug-ins and starts the 10-second refresh loop; it does its work once per start()/stop()
    // pair, and a second call while one runs returns at once. stop() (when the last window goes) ends the loops
    // and the page timers, stops every credential server and ends every job in flight: the workers' commands
    // are terminated and their requests aborted, the AWS steps refused, the follows and builds cancelled; a
    // start() still in its checks stores nothing more. Destruction stops and then waits for the workers, so the
    // application quits within two seconds whatever runs.
    QCoro::Task<> start();
    void stop();
    // Hides the plain setter: from stop() to the next start() no alert is raised, since no window is there to
    // show it and what fails then is work the stop ended. Clearing always works.
    void setActiveError(std::optional<ErrorPresentation> alert);
    // The one way the screens change the selected page.
    void selectMenu(std::optional<SidebarItem> item, bool refresh = true);

    // Page refresh: reloads the data of the selected page (none counts as Containers) and keeps the selections
    // to rows that still exist. Returns at once while a UI-test fixture is set; an unforced refresh also while a
    // batch runs or a container is busy. Never fails: failures become log lines, alerts or an unavailable
    // runtime, page by page.
    QCoro::Task<> refreshCurrentMenu(bool force = false);
    // The Docker lists, through the bridge; a restricted Docker empties its list. Never fail. The images' result
    // is true when a list was fetched (only then may saved build logs be cleaned up).
    QCoro::Task<> refreshDockerContainers();
    QCoro::Task<bool> refreshDockerImages();
    // Set isLoading while they run; a failure keeps the rows and raises "Failed to load Docker networks" or
    // "Failed to load Docker volumes".
    QCoro::Task<> fetchDockerNetworks();
    QCoro::Task<> fetchDockerVolumes();
    // Registries: Docker's from the engine's system information and ~/.docker/config.json (read off the main
    // thread), each failure logged; never fails.
    QCoro::Task<> refreshDockerRegistries();
    std::vector<RegistryRow> allRegistries() const;
    // The two logins run the runtime's own login with the password on standard input only, 5 seconds at most,
    // and refresh the selected page after a success. Alone of AppState's members they throw to their caller
    // (the login sheets): the command line's error, or RegistryLoginError for a blank container server, before
    // anything runs.
    QCoro::Task<> loginToDockerRegistry(std::optional<std::string> server, std::string username, std::string password);
    QCoro::Task<> loginToContainerRegistry(std::string server, std::string username, std::string password,
                                           std::optional<std::string> scheme);
    // Get Started. The state is derived on every read (nothing unless the page is offered and selected); the
    // buttons of a state, in order; a press acts on the button's kind alone and returns at once.
    std::optional<FirstRunPreviewState> firstRunPreviewState() const;
    std::vector<FirstRunPreviewActionDescriptor> firstRunPreviewPrimaryActions(FirstRunPreviewState state) const;
    void performFirstRunPreviewAction(const FirstRunPreviewActionDescriptor& descriptor);
    // Hides the plain setter: it also saves the flag and, turned off on Get Started, leaves for Containers.
    void setFirstRunPreviewEnabled(bool enabled);
    // The sample on the build's addresses, or on the copy beside this program when none are configured (the
    // download fetches from the dependencies' addresses).
    static FirstRunSampleDefinition firstRunSampleDefinition();
    // "Dockerfile" in the folder the last complete download filled.
    std::optional<std::string> firstRunSampleDockerfilePath() const;
    // Asks for a folder, then fetches the sample's files into its "workload-sample" folder; the outcome lands in
    // firstRunSampleDownloadDirectory or firstRunSampleDownloadError. A cancelled choice changes nothing, and a
    // press while a download runs is dropped. Never fails.
    QCoro::Task<> downloadFirstRunSampleContainerFiles();
    // The same into `destination` without asking, as the demo's launch does.
    QCoro::Task<> downloadFirstRunSampleContainerFiles(std::filesystem::path destination);
    // The saved build logs of the images the state builds.
    const ImageBuildLogs& imageBuildLogs() const { return imageBuildLogs_; }

    // Created-object tracking: the creator recorded for each object the application created, stamped on every
    // fetched list before it is published (each kind's default for a row without a record). Stamping drops the
    // records of objects the list no longer holds.
    std::vector<ContainerRow> applyContainerCreatorCommands(std::vector<ContainerRow> rows);
    std::vector<ImageRow> applyImageCreatorCommands(std::vector<ImageRow> rows);
    std::vector<ImageRow> applyDockerImageCreatorCommands(std::vector<ImageRow> rows);
    std::vector<NetworkRow> applyNetworkCreatorCommands(std::vector<NetworkRow> rows);
    std::vector<MachineRow> applyMachineCreatorCommands(std::vector<MachineRow> rows);
    std::vector<VolumeRow> applyVolumeCreatorCommands(std::vector<VolumeRow> rows);
    // The container runtime's containers just before something is created; the published list when the
    // runtime cannot be asked.
    QCoro::Task<IdentifierSet> currentContainerIDsForTracking();
    // Records the container a run created (the preferred identifier when listed, else the one new container)
    // and republishes the containers; nothing when it cannot be told, the preferred identifier when the list
    // cannot be fetched.
    QCoro::Task<std::optional<std::string>> recordCreatedContainer(IdentifierSet previousIDs,
                                                                   ObjectCreatorCommand command,
                                                                   std::optional<std::string> preferredID);
    // On the published lists, after the page was refreshed; nothing is recorded when the object is not told.
    void recordCreatedMachine(const std::optional<std::string>& name, const IdentifierSet& previousIDs,
                              ObjectCreatorCommand command);
    void recordCreatedNetwork(const std::string& name, ObjectCreatorCommand command);
    void recordCreatedVolume(const std::string& name, ObjectCreatorCommand command);
    // Shows a launched container alone selected on the Containers page, without refreshing.
    void revealLaunchedContainer(std::string id); // a copy: it may come from a list this changes

    // Statistics history: the newest samples per reporting container, and the loop of the Stats page, which
    // starts a refresh every statsUpdateIntervalSeconds while it runs (one interval from one start to the next;
    // a refresh that outlasts it is followed at once by the next, never overlapped by it).
    void mergeStatsSnapshots(const std::vector<ContainerStatsSnapshot>& batch);
    void startStatsAutoRefresh();
    void stopStatsAutoRefresh();
    // Clamped to 5 to 600 seconds; a running loop starts over with the new interval.
    void setStatsUpdateInterval(int seconds);

    // Page timers: the five pages that refresh on their own timers. A page starts its timer each time it is
    // shown (a second start keeps the running timer) and stops it when it goes; under a UI-test fixture no timer
    // is made. Each firing, every 10 seconds, refreshes the selected page, forced.
    void startMachineAutoRefresh();
    void startNetworkAutoRefresh();
    void startVolumeAutoRefresh();
    void startDockerNetworkAutoRefresh();
    void startDockerVolumeAutoRefresh();
    void stopMachineAutoRefresh();
    void stopNetworkAutoRefresh();
    void stopVolumeAutoRefresh();
    void stopDockerNetworkAutoRefresh();
    void stopDockerVolumeAutoRefresh();
    void stopPageAutoRefreshTimers();

    // Container and image actions, routed by each row's creator: Docker rows through the docker command line (or
    // the engine, for image deletion), every other row through the container backend of the current mode.
    // None throws: a failure becomes activeError, except a container start, stop or delete whose command ended
    // with exit status 1, which is logged only. Arguments are copies: the rows may come from lists that change.
    QCoro::Task<> performPrimaryAction(ContainerRow row);
    QCoro::Task<> startSelectedContainers();
    QCoro::Task<> stopSelectedContainers();
    QCoro::Task<> deleteSelectedContainers();
    // Asks for the destination through the dependencies' save panel; the outcome is shown as an alert.
    QCoro::Task<> exportContainer(std::string id);
    bool containerIsBusy(const std::string& id) const;
    QCoro::Task<> pruneStoppedContainers();
    QCoro::Task<> deleteSelectedImages(bool force);
    // True on success; a blank reference (or target, or not exactly one selected image) gives false at once.
    QCoro::Task<bool> pullContainerImage(std::string reference);
    QCoro::Task<bool> pullDockerImage(std::string reference);
    QCoro::Task<bool> tagSelectedImage(std::string target);
    void selectImageIDs(IdentifierSet ids);

    // Runs the selected image as a new container through the `container` command line (both backend modes):
    // the saved environment's variables, the AWS credential arguments, the form's own arguments and "--detach"
    // once when asked for. The new container is recorded, bound to its credential server and revealed. Never
    // throws; a failure is only logged, and a missing environment skips the run with a log line.
    QCoro::Task<> runSelectedImage(std::vector<std::string> extraArguments, std::optional<UUID> environmentID,
                                   std::optional<AWSContainerLaunchOptions> awsOptions, bool detached);

    // The AWS grant of a launch, prepared off the main thread: nothing while the proxy or the choice is off, else
    // a running credential server with its arguments. Throws what the preparation throws.
    QCoro::Task<std::optional<AWSPreparedLaunch>> prepareAWSCredentialProxyLaunch(AWSContainerLaunchOptions options);
    // Creates and starts a container from the Docker run form's body under the pull policy, with
    // isBatchActionRunning set meanwhile. On success the grant's server is bound to the container, the identifier
    // written to the cidfile (into an existing folder only; a failure is logged) and the container revealed on
    // the Containers page. A failure stops the grant's server and raises "Run Container Failed". Never throws.
    QCoro::Task<> runDockerContainer(std::string image, std::optional<std::string> name,
                                     DockerSocket::PullPolicy pullPolicy, std::string bodyData,
                                     std::optional<std::string> cidfilePath,
                                     std::optional<AWSPreparedLaunch> awsLaunch);

    // Machine, network and volume actions. Container-runtime ones go to the backend of the current mode and
    // refresh the selected page after a success; Docker ones go through the bridge. All set isLoading while they
    // run (except fetchMachineSettings) and raise an alert on failure; none throws.
    // One call on a new backend of the current mode, off the main thread, with nothing around it: no busy flag, no
    // refresh, no alert. Its exception reaches the caller (the create sheets, which alert themselves).
    QCoro::Task<> callContainerBackend(std::function<void(ContainerBackend&)> call);
    QCoro::Task<> deleteMachine(std::string id);
    // Nothing after a failure.
    QCoro::Task<std::optional<ContainerMachineSettings>> fetchMachineSettings(std::string id);
    // True once the settings are stored and the page refreshed.
    QCoro::Task<bool> setMachineSettings(std::string id, ContainerMachineSettings settings);
    QCoro::Task<> startMachine(std::string id);
    QCoro::Task<> stopMachine(std::string id);
    QCoro::Task<> deleteNetwork(std::string id);
    QCoro::Task<> deleteVolume(std::string id);
    QCoro::Task<> createDockerNetwork(DockerNetworkCreateOptions options);
    QCoro::Task<> deleteDockerNetwork(std::string id);
    QCoro::Task<> createDockerVolume(DockerVolumeCreateOptions options);
    QCoro::Task<> deleteDockerVolume(std::string id);

    // Logs panel: one container's (of either runtime) or machine's log, fetched once or followed, in the mode
    // logsMode. Opening it closes the command panel and clears the text; with followLogs on it streams at once.
    // A fetch that fails shows "Error: <description>" as the text, with no alert.
    void showLogs(const std::string& id);
    void showMachineLogs(const std::string& id);
    QCoro::Task<> refreshLogs();
    void toggleFollowLogs();
    // Hides the plain setter: a new mode also fetches or streams anew.
    void setLogsMode(LogsMode mode);
    // Ends any follow (the system log's too) and empties the panel; followLogs and logsMode stay.
    void closeLogs();

    // Command panel: a command run inside a container or a machine, or an inspection, captured with its command
    // line and exit status; a command with tty opens in the chosen terminal application instead. Failures become
    // alerts; a non-zero exit status is none.
    QCoro::Task<> runContainerCommand(std::string id, std::string command, bool tty, bool interactive);
    QCoro::Task<> inspectContainer(std::string id);
    QCoro::Task<> inspectMachine(std::string id);
    QCoro::Task<> runMachineCommand(std::string id, std::string command, bool tty, bool interactive);
    std::string commandStatusText() const;

    // Image builds: each runs as a session of the build history (one record per image name it builds), with
    // isBatchActionRunning set meanwhile; afterwards the page is refreshed, the output saved as the build log
    // of the image built and, after a success, that image and its history selected. No alerts: a failure ends
    // in the history. cancelBuildHistory stops the build writing into that history; nothing when none runs.
    QCoro::Task<> buildImage(std::string dockerfilePath, std::string contextDirectoryPath,
                             std::vector<std::string> tags, std::vector<std::string> buildArgs);
    QCoro::Task<> buildDockerImage(DockerBuildOptions options);
    void cancelBuildHistory(const std::string& historyID);

    // Saved environments.
    std::optional<Environment> currentEnvironment() const;
    void loadEnvironments();
    void createNewEnvironment(const std::string& name);
    void deleteEnvironment(UUID id); // a copy: the identifier may be read from the list it changes
    void updateCurrentEnvironment(const std::string& name, const std::vector<const EnvVarItem*>& variables);
    // While environmentStoreProblem is set, the three calls above change nothing. A new store can be started
    // when the stored index exists but cannot be opened (a replaced key, damaged bytes); not when the key store
    // is what fails, since the sets open again once it answers.
    bool canStartNewEnvironmentStore() const { return environmentIndexUnreadable_; }
    // Loads the sets again; when the index still cannot be opened, writes every stored environment value, sealed
    // as it is, into a new file in environmentSetAsideFolder, removes them from the settings and starts with no
    // sets. A failure to write that file removes nothing and is shown as the problem.
    void startNewEnvironmentStore();

    // The one chooser of a file or folder, for the screens that ask the user for a path (the dependencies').
    const PathChoicePrompt& pathChoicePrompt() const { return dependencies_.choosePath; }
    // The threads of the blocking calls (offMain), for the screens that call a client themselves: the file
    // browser's listings and copies would freeze the window on the main thread.
    WorkerPool& workerPool() const { return *dependencies_.workerPool; }
    // The one source of time, for the screens' own waits (a retry's pause), so tests advance it as the state's.
    Scheduler& scheduler() const { return *dependencies_.scheduler; }

    // The credential servers of launched containers; lives as long as the state object.
    AWSCredentialProxyHelperManager& awsProxyManager() { return *awsProxyManager_; }

    // AWS: the state of the AWS operations, republished under the same names; a change of each arrives as
    // changed(field) like any other property. The setters announce only a real change. awsActiveHelpers
    // (stored here) follows the credential servers' records one event-loop turn after each change.
    bool awsCredentialProxyEnabled() const;
    void setAWSCredentialProxyEnabled(bool enabled);
    AWSCredentialResolverMode awsResolverMode() const;
    void setAWSResolverMode(AWSCredentialResolverMode mode);
    const std::string& awsCLIBinaryPath() const;
    void setAWSCLIBinaryPath(std::string path);
    const std::optional<std::string>& awsCLIVersion() const;
    const std::string& awsDefaultRegion() const;
    void setAWSDefaultRegion(std::string region);
    const std::vector<AWSAccountLabel>& awsAccountLabels() const;
    void setAWSAccountLabels(std::vector<AWSAccountLabel> labels);
    const std::vector<AWSProfile>& awsProfiles() const;
    const std::optional<std::string>& selectedAWSProfileName() const;
    void setSelectedAWSProfileName(std::optional<std::string> name);
    const std::optional<AWSProfileTestResult>& awsProfileTestResult() const;
    // The AWS operations themselves (settings, profiles, labels, launches); see AWSOperations for the threads
    // each runs on.
    AWSOperations& awsOperations() { return *aws_; }
    // The blocking AWS operations, each run off the main thread; the screens await these. Only the resolve throws
    // (AWSProxyError or the resolver's error); the others answer with a description, a flag or an alert. A profile
    // is in awsProfilesUnderTest while its test runs; a second test of it meanwhile does nothing and fails nothing.
    QCoro::Task<std::optional<std::string>> testAWSProfile(AWSProfile profile);
    QCoro::Task<> runAWSSSOLogin(AWSProfile profile);
    QCoro::Task<bool> addAWSStaticCredentialsProfile(std::string name, std::string accessKeyId,
                                                     std::string secretAccessKey, std::string sessionToken);
    QCoro::Task<AWSResolvedLaunchContext> resolveAWSLaunchContext(std::string profileName, std::string regionOverride);
    // Moves the selection off a page the current flags no longer list (a hidden runtime's pages, Get Started
    // switched off, AWS Profiles with the credential proxy off).
    void normalizeSelectedMenuForNavigationRestrictions();

    // The running fire-and-forget tasks, for tests that wait for them to end.
    const std::shared_ptr<BackgroundTasks::Counter>& backgroundTaskCounter() const { return tasks_.counter(); }
    // The running follows (logs, builds), counted apart: a follow runs until its stream ends or it is cancelled.
    const std::shared_ptr<BackgroundTasks::Counter>& followTaskCounter() const { return followTasks_.counter(); }

signals:
    void changed(pallinor::AppStateField field);
    // A followed log grew by this text, which logsOutput (systemLogsOutput) already holds; valid UTF-8 on its
    // own. A replacement or a clear of the text arrives as changed(field) instead, so a log view listens to
    // both. The chunk lives only for the call (connect directly).
    void logsOutputAppended(std::string_view chunk);
    void systemLogsOutputAppended(std::string_view chunk);

private:
    void fieldChanged(AppStateField field) override;
    void textAppended(AppStateField field, std::string_view chunk) override;
    static std::optional<TerminalConfig> selectedTerminalConfigFor(const std::string& bundleID);

    void loadAppAppearance();
    void loadFirstRunPreviewEnabled();
    void loadTerminalPreference();
    void loadContainerRuntimeLocation();
    void loadContainerBackendMode();
    void loadDockerRuntimeLocation();
    void loadDockerSocketLocation();
    void loadContainerEnabled();
    void loadDockerEnabled();

    void markDockerUnavailable();
    void markDockerAvailable();
    void markContainerUnavailable();
    void markContainerAvailable();
    void updateNavigationRestriction();
    void clearPanels(const IdentifierSet& containerIDs);

    // The one way to the Docker Engine: refuses while Docker is restricted unless allowed, needs a socket
    // location, runs `operation` on a new DockerSocket off the main thread and marks Docker by the outcome.
    // Defined in AppStateDockerBridge.h.
    template<class Operation>
    QCoro::Task<std::invoke_result_t<Operation&, DockerSocket&>>
    withDockerSocket(bool allowWhenRestricted, Operation operation,
                     WorkerPool::Lane lane = WorkerPool::Lane::shortCall);
    // The bridge's marking after the operation: available on success, the failure handler otherwise.
    void finishDockerCall(const std::exception_ptr& failure);
    void refreshDockerPluginsInBackground();

    // A runtime's status read off the main thread; a failure is logged after `failureLogPrefix` and gives nothing.
    QCoro::Task<std::optional<SystemStatus>> readSystemStatus(SystemStatus (*read)(), std::string failureLogPrefix);

    // Each start() has a generation and stop() moves it on: a check that belongs to a stopped start() stores
    // nothing after its await. Absent: a check outside start(), always wanted.
    using StartGeneration = std::optional<std::uint64_t>;
    QCoro::Task<> checkStartupStatus(StartGeneration generation = std::nullopt);
    // After a backend switch: the checks on the new backend, then a forced refresh of the selected page.
    QCoro::Task<> checkStartupStatusThenRefresh();
    QCoro::Task<> refreshDockerVersionIfNeeded(StartGeneration generation = std::nullopt);
    // The version, then, while a Docker runtime is configured, the engine's status, so the toolbar shows the
    // engine's state before any page has loaded it.
    QCoro::Task<> refreshDockerVersionAndStatus(StartGeneration generation = std::nullopt);
    QCoro::Task<> loadSystemStatus(StartGeneration generation);
    QCoro::Task<> loadDockerSystemStatus(StartGeneration generation);
    QCoro::Task<> refreshContainerAPIServiceHealth(StartGeneration generation);
    void clearContainerStatus();
    // Fire and forget, counted.
    void startTask(QCoro::Task<> task);

    // Lifecycle.
    bool startStopped(StartGeneration generation) const;
    // The container runtime's checks, then Docker's version and status; true while this start() still runs.
    QCoro::Task<bool> checkBothRuntimes(std::uint64_t generation);
    // The Get Started path's checks, after its first refresh.
    QCoro::Task<> runStartupChecks(std::uint64_t generation);
    void scheduleRefreshPass();
    bool refreshLoopIsCurrent(std::uint64_t generation) const;
    QCoro::Task<> runRefreshPass(std::uint64_t generation);
    bool refreshLoopHoldsBack() const;
    // The Env Manager page: the saved sets, and the variables of a shell's `export`.
    QCoro::Task<> loadEnvironmentManager();

    // UI-test fixtures: the fill of the fixture, the values every fill sets first (opening `page`), and one
    // fill per fixture; the page is stamped last.
    void applyUITestFixture(UITestFixture fixture);
    void applyFixtureCommonValues(SidebarItem page);
    void applyPhase5bResourcesFixture();
    void applyPhase5cDiagnosticsFixture();
    void applyPhase5dBuildAWSFilesFixture();

    // AWS.
    AWSOperations::Environment awsEnvironment();
    void bindAWSOperations();
    void bindAWSActiveHelpers();
    void deliverAWSActiveHelpers(std::vector<AWSCredentialProxyRecord> records);

    // Seals and writes the sets, or writes nothing and says why.
    std::optional<std::string> saveEnvironments(const std::vector<Environment>& sets);
    // Publishes the sets once they are saved; false when refused or not saved (the problem is then published).
    bool commitEnvironments(std::vector<Environment> sets);
    // No index: no sets. Throws SealedDocumentError when the index cannot be opened; a set whose value cannot
    // be opened comes back empty and marked damaged.
    std::vector<Environment> loadPersistedEnvironments() const;
    std::vector<EnvVarItemData> loadPersistedVariables(const std::string& key) const; // throws SealedDocumentError
    std::optional<std::string> environmentKeyProblem() const;
    std::filesystem::path setAsideEnvironmentValues(const std::map<std::string, UserDefaults::Data>& values) const;

    // Page timers: which of the five timer properties a page uses.
    using PageTimerGetter = const std::optional<ScheduledTimer>& (AppStateFields::*)() const;
    using PageTimerSetter = void (AppStateFields::*)(std::optional<ScheduledTimer>);
    void startPageAutoRefresh(PageTimerGetter timer, PageTimerSetter setTimer);
    void stopPageAutoRefresh(PageTimerGetter timer, PageTimerSetter setTimer);

    // Container and image actions: the routing by creator, one call per row kind and operation.
    std::shared_ptr<ContainerBackend> actionBackend() const;
    std::optional<ContainerRow> containerRow(const std::string& id) const;
    QCoro::Task<> startRuntimeContainer(ContainerRow row);
    QCoro::Task<> stopRuntimeContainer(ContainerRow row);
    QCoro::Task<> deleteRuntimeContainers(std::vector<ContainerRow> rows);
    QCoro::Task<> exportRuntimeContainer(ContainerRow row, std::string path);
    QCoro::Task<ExecResult> inspectRuntimeContainer(ContainerRow row);
    QCoro::Task<std::string> fetchRuntimeContainerLogs(ContainerRow row, bool boot);
    QCoro::Task<> deleteRuntimeImage(ImageRow image, bool force);
    QCoro::Task<> tagRuntimeImage(ImageRow image, std::string target);
    using RowOperation = QCoro::Task<> (AppState::*)(ContainerRow row);
    QCoro::Task<> performBatchAction(std::vector<ContainerRow> rows, std::string actionTitle, RowOperation operation);
    // The pull and tag family and the container runtime's resource actions: `busy` raised around `call`, a
    // forced refresh after a success, an alert after a failure. True on success.
    QCoro::Task<bool> runActionThenRefresh(std::function<QCoro::Task<>()> call, std::string failureTitle,
                                           void (AppStateFields::*busy)(bool));
    // A blocking call on the worker pool, awaited; its exception passes through.
    QCoro::Task<> awaitOffMain(std::function<void()> work, WorkerPool::Lane lane = WorkerPool::Lane::shortCall);
    void addBusyContainers(const IdentifierSet& ids);
    void removeBusyContainers(const IdentifierSet& ids);

    // Machine, network and volume actions: the shared bodies of the two families.
    QCoro::Task<bool> runContainerResourceAction(std::function<void(ContainerBackend&)> call, std::string failureTitle);
    // The Docker family reloads only the list it changed, with `reload`.
    QCoro::Task<> runDockerResourceAction(std::function<void(DockerSocket&)> call, std::string failureTitle,
                                          std::string successLogLine, QCoro::Task<> (AppState::*reload)());

    // Logs panel.
    enum class LogResource { container, machine };
    void openLogsPanel(std::string id, LogResource resource);
    void startFollowingLogs(const std::string& id);
    // Reads the stream that `open` makes off the main thread through `follower`, appending each delivery with
    // `append` (its chunks at once, one announcement) until the stream ends or the follower is cancelled.
    QCoro::Task<> followStream(std::shared_ptr<ChunkStreamFollower> follower, std::function<ChunkStream()> open,
                               void (AppStateFields::*append)(const ChunkBatch&));

    // System pages.
    QCoro::Task<> runSystemCommand(std::string verb, std::string failureTitle);

    // Command panel.
    struct PanelCommand {
        std::string id;
        std::string text;
        std::string invocation;
        bool interactive = false;
    };
    QCoro::Task<> runInCommandPanel(PanelCommand command, std::function<QCoro::Task<ExecResult>()> run,
                                    std::string failureTitle);
    QCoro::Task<ExecResult> execOffMain(std::function<ExecResult()> work,
                                        WorkerPool::Lane lane = WorkerPool::Lane::shortCall);
    // Alerts under `failureTitle` when the launch throws.
    QCoro::Task<> launchInTerminal(std::string commandLine, std::string failureTitle);
    QCoro::Task<> runInTerminal(std::string commandLine);

    // Builds.
    struct OpenedBuild {
        ChunkStream stream;
        std::function<void()> cancel;
    };
    struct BuildPlan {
        ObjectCreatorCommand runtime;
        std::string dockerfilePath;
        std::string contextDirectoryPath;
        std::vector<std::string> tags;
        std::string invocation;
        // Makes the stream on the worker, with its cancel action.
        std::function<OpenedBuild()> open;
        // Docker without a socket location: marked unavailable once the session began.
        bool markUnavailableOnRefusal = false;
    };
    QCoro::Task<> runBuild(BuildPlan plan);
    // Every build of the history, as if the user cancelled it.
    void cancelRunningBuilds();
    QCoro::Task<> runBuildHistoryFlush(std::shared_ptr<LoopCancellation> cancellation, std::string sessionID,
                                       std::vector<std::string> historyIDs);
    void publishBuildHistories();
    QCoro::Task<> saveBuildLogsAfterBuild(std::string dockerfilePath, ObjectCreatorCommand runtime,
                                          std::vector<std::string> preferredImageNames, IdentifierSet previousImageIDs,
                                          std::vector<std::string> historyIDs);
    void updateBuildHistorySelectionAfterBuild(ObjectCreatorCommand runtime,
                                               const std::vector<std::string>& preferredImageNames,
                                               const IdentifierSet& previousImageIDs,
                                               const std::optional<std::string>& fallbackHistoryID);

    AppStateDependencies dependencies_;
    // Set once from the dependencies, before any setting is loaded; never changed.
    const std::optional<UITestFixture> uiTestFixture_;
    // How the AWS work on the workers reaches the main thread; closed by stop() and the destructor.
    std::shared_ptr<MainThreadHandOff> mainThreadHandOff_ = std::make_shared<MainThreadHandOff>();
    // Shared with the AWS work on the workers, which never reaches a freed one.
    std::shared_ptr<AWSCredentialProxyHelperManager> awsProxyManager_;
    std::shared_ptr<AWSOperations> aws_; // after the manager it uses
    EncryptedCodableStore environmentStore_;
    bool environmentIndexUnreadable_ = false;
    BackgroundTasks tasks_;
    BackgroundTasks followTasks_;

    // Logs and command panels. logsTask_ holds the one running follow of either log panel; each panel numbers
    // its requests so that only the latest one writes its result.
    FollowerHandle logsTask_;
    LogResource logResource_ = LogResource::container;
    std::uint64_t logsRequest_ = 0;
    int logsFetchesRunning_ = 0;
    std::uint64_t commandRequest_ = 0;
    int commandRunsRunning_ = 0;
    std::uint64_t systemLogsRequest_ = 0;
    int systemLogsFetchesRunning_ = 0;
    std::uint64_t dockerEventsRequest_ = 0;
    int dockerEventsFetchesRunning_ = 0;
    // Moves on with every replacement of systemLogsOutput (never with an append), so the filter knows its text.
    std::uint64_t systemLogsTextVersion_ = 0;
    struct SystemLogsFilter {
        std::string query;
        std::string lowercasedQuery;
        std::uint64_t textVersion = 0;
        std::size_t filteredUpTo = 0; // the complete lines before this are filtered
        // Their matching lines, then the unfinished last line when it matched at the last read.
        std::string matched;
        std::size_t completeLinesSize = 0; // the length of `matched` without that unfinished line
    };
    mutable SystemLogsFilter systemLogsFilter_;

    // Builds, by session: the flush loops, the cancel actions their streams handed back, and the followers.
    BuildHistoryBook buildHistoryBook_;
    std::unordered_map<std::string, LoopHandle> buildHistoryFlushTasks_;
    std::unordered_map<std::string, std::function<void()>> buildCancellationActions_;
    std::unordered_map<std::string, FollowerHandle> buildFollowers_;

    // Page refresh.
    enum class RefreshDateChange { now, keep, clear };
    QCoro::Task<RefreshDateChange> refreshPage(SidebarItem page);
    QCoro::Task<RefreshDateChange> refreshContainersPage();
    QCoro::Task<RefreshDateChange> refreshStatsPage();
    QCoro::Task<RefreshDateChange> refreshImagesPage();
    QCoro::Task<> refreshContainerRegistries();
    // Get Started: the page's own refresh of both runtimes and the status loaders, stamping the page itself.
    QCoro::Task<> refreshFirstRunPreviewData();
    // The one place the sample's folder is asked for.
    QCoro::Task<std::optional<std::string>> chooseSampleFolder();
    // Machines, volumes and networks: one backend list each, an alert on failure, and for volumes and networks
    // a single selected identifier kept only while listed.
    template<class Row>
    struct ResourceList {
        std::vector<Row> (ContainerBackend::*fetch)();
        std::vector<Row> (AppState::*stamp)(std::vector<Row>);
        const std::vector<Row>& (AppStateFields::*get)() const;
        void (AppStateFields::*set)(std::vector<Row>);
        const std::optional<std::string>& (AppStateFields::*selected)() const = nullptr;
        void (AppStateFields::*setSelected)(std::optional<std::string>) = nullptr;
    };
    template<class Row>
    QCoro::Task<RefreshDateChange> refreshContainerResourcePage(ResourceList<Row> list);
    template<class Row>
    QCoro::Task<> fetchDockerResourceList(std::vector<Row> (DockerSocket::*fetch)(),
                                          void (AppStateFields::*publish)(std::vector<Row>), std::string kind,
                                          std::string alertTitle);
    // One container-runtime list fetched, stamped and published, the runtime then marked available; a failure
    // is noted after `failureLogPrefix` and empties the list. True when the list was fetched.
    template<class Row>
    QCoro::Task<bool> publishFetchedContainerList(QCoro::Task<std::vector<Row>> (AppState::*fetch)(),
                                                  std::vector<Row> (AppState::*stamp)(std::vector<Row>),
                                                  void (AppStateFields::*publish)(std::vector<Row>),
                                                  std::string failureLogPrefix);
    QCoro::Task<bool> publishFetchedContainers();
    QCoro::Task<bool> publishFetchedContainerImages();
    QCoro::Task<std::vector<ContainerRow>> fetchContainerRows();
    QCoro::Task<std::vector<ImageRow>> fetchContainerImageRows();
    // Marks the container runtime as the error says and logs it after `logPrefix`.
    void noteContainerFetchFailure(const std::exception_ptr& failure, const std::string& logPrefix);
    // Deletes the runtime's saved build logs of images no longer listed; a failure is logged only.
    QCoro::Task<> cleanUpOrphanedBuildLogs(ObjectCreatorCommand runtime, std::vector<ImageRow> validImages);

    // Created-object tracking: per kind, the runtime that created each object, by the row's identifier.
    using CreatorCommandMap = std::unordered_map<std::string, ObjectCreatorCommand>;
    CreatorCommandMap containerCreatorCommands_;
    CreatorCommandMap imageCreatorCommands_;
    CreatorCommandMap machineCreatorCommands_;
    CreatorCommandMap networkCreatorCommands_;
    CreatorCommandMap volumeCreatorCommands_;
    CreatorCommandMap dockerImageCreatorCommands_;
    // The store on the dependencies' folder; an empty folder leaves it to its default.
    ImageBuildLogs imageBuildLogs_{dependencies_.buildLogFolder.empty()
                                       ? std::nullopt
                                       : std::optional<std::filesystem::path>(dependencies_.buildLogFolder)};

    // Statistics history.
    QCoro::Task<> runStatsLoop(std::shared_ptr<LoopCancellation> cancellation);
    LoopHandle statsRefreshTask_;

    // Lifecycle.
    std::uint64_t startGeneration_ = 0;
    bool startRunning_ = false;
    bool stopped_ = false; // from stop() to the next start()
    // The refresh loop: present from the end of start() until stop(). Between passes the next one waits on the
    // timer, which dies with the loop.
    struct RefreshLoop {
        std::uint64_t generation = 0;
        ScheduledTimer nextPass;
    };
    std::optional<RefreshLoop> refreshLoop_;
};

} // namespace pallinor
