// AppState: the one observable state of the application, which every window and screen reads and through which
// every user action reaches a runtime. Its published properties (AppStateFields.def) each have a getter and a
// setter; a real change emits changed(field). Followed logs grow by appending, announced with the chunk signals.
// The members are split over one source file per concern: this file's AppState.cpp (construction and the
// derived properties), AppStateSettings.cpp, AppStateAvailability.cpp, AppStateEnvironments.cpp,
// AppStateSystem.cpp (start-up checks and status loaders), AppStateLifecycle.cpp (start, stop, the refresh
// loop, page selection), AppStateAWS.cpp (the AWS state republished from AWSOperations).
// Threads: made, used and destroyed on the main thread only; blocking calls run through offMain on the
// dependencies' worker pool and every coroutine checks a QPointer to the object after each co_await. Nothing
// here throws towards the caller; failures become activeError, a log line or a field, as each member says.
//   AppState state(AppStateDependencies::makeDefault(defaults, keyStore));
//   QObject::connect(&state, &AppState::changed, view, [](AppStateField field) { ... });
//   state.createNewEnvironment("staging");
#pragma once

#include "app/aws/AWSCredentialProxyHelperManager.h"
#include "app/aws/AWSOperations.h"
#include "app/docker/DockerSocket.h"
#include "app/model/EncryptedCodableStore.h"
#include "app/model/EnvVarItem.h"
#include "app/state/AppStateDependencies.h"
#include "app/state/AppStateFields.h"
#include "app/state/BackgroundTasks.h"
#include "app/state/UITestFixture.h"

#include <QObject>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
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

    // Derived, computed on every read.
    std::vector<ContainerRow> allContainers() const;
    std::vector<ImageRow> allImages() const;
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

    // Container system status, loaded off the main thread; never fail.
    QCoro::Task<> loadSystemStatus();
    QCoro::Task<> refreshContainerAPIServiceHealth();
    QCoro::Task<> loadDockerSystemStatus();

    // Lifecycle. start() (when the main window opens) runs the start-up checks, refreshes the selected page,
    // loads the Docker plug-ins and starts the 10-second refresh loop; it does its work once per start()/stop()
    // pair, and a second call while one runs returns at once. stop() (when the window goes) ends the loops and
    // the page timers and stops every credential server; a start() still in its checks stores nothing more.
    QCoro::Task<> start();
    void stop();
    // The one way the screens change the selected page.
    void selectMenu(std::optional<SidebarItem> item, bool refresh = true);

    // Reloads the data of the selected page. Returns at once while a UI-test fixture is set.
    QCoro::Task<> refreshCurrentMenu(bool force = false);

    // Statistics history: the loop of the Stats page.
    void startStatsAutoRefresh();
    void stopStatsAutoRefresh();

    // Page timers: the five pages that refresh on their own timers.
    void stopPageAutoRefreshTimers();

    // Logs panel.
    void closeLogs();

    // Saved environments.
    std::optional<Environment> currentEnvironment() const;
    void loadEnvironments();
    void createNewEnvironment(const std::string& name);
    void deleteEnvironment(UUID id); // a copy: the identifier may be read from the list it changes
    void updateCurrentEnvironment(const std::string& name, const std::vector<const EnvVarItem*>& variables);

    // The credential servers of launched containers; lives as long as the state object.
    AWSCredentialProxyHelperManager& awsProxyManager() { return awsProxyManager_; }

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
    AWSOperations& awsOperations() { return aws_; }

    // The running fire-and-forget tasks, for tests that wait for them to end.
    const std::shared_ptr<BackgroundTasks::Counter>& backgroundTaskCounter() const { return tasks_.counter(); }

signals:
    void changed(pallinor::AppStateField field);
    // A followed log grew by this text; logsOutput already holds it.
    void logsOutputAppended(const std::string& chunk);
    void systemLogsOutputAppended(const std::string& chunk);

private:
    void fieldChanged(AppStateField field) override;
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
    void normalizeSelectedMenuForNavigationRestrictions();
    void clearPanels(const IdentifierSet& containerIDs);

    // The one way to the Docker Engine: refuses while Docker is restricted unless allowed, needs a socket
    // location, runs `operation` on a new DockerSocket off the main thread and marks Docker by the outcome.
    // Defined in AppStateDockerBridge.h.
    template<class Operation>
    QCoro::Task<std::invoke_result_t<Operation&, DockerSocket&>> withDockerSocket(bool allowWhenRestricted,
                                                                                  Operation operation);
    // The bridge's marking after the operation: available on success, the failure handler otherwise.
    void finishDockerCall(const std::exception_ptr& failure);
    void refreshDockerPluginsInBackground();

    // A runtime's status read off the main thread; a failure is logged after `failureLogPrefix` and gives nothing.
    QCoro::Task<std::optional<SystemStatus>> readSystemStatus(SystemStatus (*read)(), std::string failureLogPrefix);

    // Each start() has a generation and stop() moves it on: a check that belongs to a stopped start() stores
    // nothing after its await. Absent: a check outside start(), always wanted.
    using StartGeneration = std::optional<std::uint64_t>;
    QCoro::Task<> checkStartupStatus(StartGeneration generation = std::nullopt);
    QCoro::Task<> refreshDockerVersionIfNeeded(StartGeneration generation = std::nullopt);
    QCoro::Task<> loadSystemStatus(StartGeneration generation);
    QCoro::Task<> refreshContainerAPIServiceHealth(StartGeneration generation);
    void clearContainerStatus();
    // Fire and forget, counted.
    void startTask(QCoro::Task<> task);

    // Lifecycle.
    bool startStopped(StartGeneration generation) const;
    // The Get Started path's checks, after its first refresh.
    QCoro::Task<> runStartupChecks(std::uint64_t generation);
    void scheduleRefreshPass();
    bool refreshLoopIsCurrent(std::uint64_t generation) const;
    QCoro::Task<> runRefreshPass(std::uint64_t generation);
    bool refreshLoopHoldsBack() const;
    // The Env Manager page: the saved sets, and the variables of a shell's `export`.
    QCoro::Task<> loadEnvironmentManager();

    // AWS.
    AWSOperations::Environment awsEnvironment();
    void bindAWSOperations();
    void bindAWSActiveHelpers();
    void deliverAWSActiveHelpers(std::vector<AWSCredentialProxyRecord> records);

    void saveEnvironments();
    std::optional<std::vector<Environment>> loadPersistedEnvironments() const;
    std::vector<EnvVarItemData> loadPersistedVariables(const std::string& key) const;
    bool environmentKeyAvailable() const;

    AppStateDependencies dependencies_;
    // Set once from the dependencies, before any setting is loaded; never changed.
    const std::optional<UITestFixture> uiTestFixture_;
    AWSCredentialProxyHelperManager awsProxyManager_;
    AWSOperations aws_; // after the manager it uses
    EncryptedCodableStore environmentStore_;
    BackgroundTasks tasks_;

    // Lifecycle.
    std::uint64_t startGeneration_ = 0;
    bool startRunning_ = false;
    // The refresh loop: present from the end of start() until stop(). Between passes the next one waits on the
    // timer, which dies with the loop.
    struct RefreshLoop {
        std::uint64_t generation = 0;
        ScheduledTimer nextPass;
    };
    std::optional<RefreshLoop> refreshLoop_;
};

} // namespace pallinor
