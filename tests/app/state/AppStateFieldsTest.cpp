/*
 * Checks the storage beneath the app state without any loader: the value each field starts with,
 * and when a setter or an append announces itself. A small subclass records the two notifications,
 * fieldChanged for a replaced value and textAppended for added text, so a test can compare the
 * exact sequence. The table of initial values follows the order of the AppStateField enumeration
 * and must grow with it. AWS fields kept elsewhere are read from a real AWSOperations object whose
 * settings have not been loaded. The last test checks that replacing a long text frees its memory.
 */
#include "app/state/AppStateFields.h"
#include "app/aws/AWSOperations.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pallinor {
namespace {

// The AWS operations whose members the state republishes, before their settings are loaded.
class BareAWSOperations {
public:
    // The operations object is built last from the defaults and the manager, so those members must
    // stay declared above it; C++ initialises members in the order of declaration, not in the
    // order of this list.
    BareAWSOperations()
        : manager_(std::make_shared<AWSCredentialProxyHelperManager>(
              folder_.path() / "tokens", AWSCredentialProxyHostNames{"host.container.internal", "host.docker.internal"},
              runAtOnce))
        , operations(AWSOperations::Environment{defaults_, {}, runAtOnce, manager_}) {}

private:
    // Work handed over runs inside the call, so no thread or event loop is needed and nothing is
    // left pending when the object goes away.
    static void runAtOnce(std::function<void()> work) { work(); }

    // Declared first and so destroyed last: the token folder outlives the manager that was given a
    // path in it.
    test::TemporaryDirectory folder_;
    std::shared_ptr<InMemoryUserDefaults> defaults_ = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<AWSCredentialProxyHelperManager> manager_;

public:
    // Public so that the rows of the table can read it directly. It stands below the private
    // members because it depends on them.
    AWSOperations operations;
};

// The storage alone, before any loader has run.
class BareFields final : public AppStateFields {
public:
    // Every announcement is kept in order and repeats are not merged, so an announcement too many
    // shows up as an extra entry.
    std::vector<AppStateField> changes;
    // Holds owned strings, since the chunk arrives as a view whose text need not outlive the call.
    std::vector<std::pair<AppStateField, std::string>> appended;
    // The fields object holds no copy of these settings, so the rows for them go through this
    // member.
    BareAWSOperations aws;

private:
    void fieldChanged(AppStateField field) override { changes.push_back(field); }
    // The pair builds its string from the view, which copies the text at once.
    void textAppended(AppStateField field, std::string_view chunk) override { appended.emplace_back(field, chunk); }
};

// Ties a field to a check of its first value. The check is a function, not a stored value, because
// the fields have many different types.
struct InitialValueRow {
    AppStateField field;
    std::function<bool(const BareFields&)> holdsInitialValue;
};

bool noAlert(const BareFields& f) {
    return !f.activeError().has_value();
}

TEST(AppStateFieldsTest, EveryPublishedFieldStartsWithItsInitialValue) {
    using F = AppStateField;
    // A row's position counts as well as its content: a new enumerator needs a row at the same
    // place, or each row after it fails the index check below.
    const std::vector<InitialValueRow> rows = {
        {F::selectedMenu,
         [](const BareFields& f) {
             // The menu may also be empty, so this comparison requires both that an entry is
             // selected and that it is the container list.
             return f.selectedMenu() == SidebarItem::containers;
         }},
        {F::containers,
         [](const BareFields& f) {
             return f.containers().empty();
         }},
        {F::images,
         [](const BareFields& f) {
             return f.images().empty();
         }},
        {F::containerRegistries,
         [](const BareFields& f) {
             return f.containerRegistries().empty();
         }},
        {F::dockerRegistries,
         [](const BareFields& f) {
             return f.dockerRegistries().empty();
         }},
        {F::selectedContainerIDs,
         [](const BareFields& f) {
             return f.selectedContainerIDs().empty();
         }},
        {F::selectedImageIDs,
         [](const BareFields& f) {
             return f.selectedImageIDs().empty();
         }},
        {F::buildHistories,
         [](const BareFields& f) {
             return f.buildHistories().empty();
         }},
        {F::selectedBuildHistoryID,
         [](const BareFields& f) {
             // The negation asks whether the optional is empty, so it checks that nothing is
             // selected and not what an id contains.
             return !f.selectedBuildHistoryID();
         }},
        {F::showImageRunPanel,
         [](const BareFields& f) {
             return !f.showImageRunPanel();
         }},
        {F::isLoading,
         [](const BareFields& f) {
             return !f.isLoading();
         }},
        {F::busyContainerIDs,
         [](const BareFields& f) {
             return f.busyContainerIDs().empty();
         }},
        {F::isBatchActionRunning,
         [](const BareFields& f) {
             return !f.isBatchActionRunning();
         }},
        {F::isImageRunActionRunning,
         [](const BareFields& f) {
             return !f.isImageRunActionRunning();
         }},
        {F::activeError, noAlert},
        {F::lastRefreshDate,
         [](const BareFields& f) {
             // No date at all, rather than some early date, marks that there has been no refresh
             // yet.
             return !f.lastRefreshDate();
         }},
        {F::showPruneStoppedDialog,
         [](const BareFields& f) {
             return !f.showPruneStoppedDialog();
         }},
        {F::showDeleteConfirmation,
         [](const BareFields& f) {
             return !f.showDeleteConfirmation();
         }},
        {F::showLogsPanel,
         [](const BareFields& f) {
             return !f.showLogsPanel();
         }},
        {F::logsContainerID,
         [](const BareFields& f) {
             return !f.logsContainerID();
         }},
        {F::logsOutput,
         [](const BareFields& f) {
             return f.logsOutput().empty();
         }},
        {F::logsMode,
         [](const BareFields& f) {
             // The mode has a real starting value, so the logs panel can be opened before a mode
             // was chosen.
             return f.logsMode() == LogsMode::stdio;
         }},
        {F::followLogs,
         [](const BareFields& f) {
             return !f.followLogs();
         }},
        {F::isLoadingLogs,
         [](const BareFields& f) {
             return !f.isLoadingLogs();
         }},
        {F::logsSearchQuery,
         [](const BareFields& f) {
             return f.logsSearchQuery().empty();
         }},
        {F::logsColorSchemeOverride,
         [](const BareFields& f) {
             // Empty means that nothing overrides the colour scheme, which differs from an
             // override that names one.
             return !f.logsColorSchemeOverride();
         }},
        {F::showFileBrowser,
         [](const BareFields& f) {
             return !f.showFileBrowser();
         }},
        {F::fileBrowserContainerID,
         [](const BareFields& f) {
             return !f.fileBrowserContainerID();
         }},
        {F::showCommandPanel,
         [](const BareFields& f) {
             return !f.showCommandPanel();
         }},
        {F::commandContainerID,
         [](const BareFields& f) {
             return !f.commandContainerID();
         }},
        {F::commandText,
         [](const BareFields& f) {
             return f.commandText().empty();
         }},
        {F::commandInvocation,
         [](const BareFields& f) {
             return f.commandInvocation().empty();
         }},
        {F::commandOutput,
         [](const BareFields& f) {
             return f.commandOutput().empty();
         }},
        {F::commandUsesTTY,
         [](const BareFields& f) {
             return !f.commandUsesTTY();
         }},
        {F::commandUsesInteractive,
         [](const BareFields& f) {
             return !f.commandUsesInteractive();
         }},
        {F::commandExitCode,
         [](const BareFields& f) {
             // This tests for the absence of a code, not for zero: an optional holding 0 counts as
             // true, so a stored exit code of 0 would fail the row.
             return !f.commandExitCode();
         }},
        {F::isLoadingCommand,
         [](const BareFields& f) {
             return !f.isLoadingCommand();
         }},
        {F::systemEnvVars,
         [](const BareFields& f) {
             return f.systemEnvVars().empty();
         }},
        {F::environments,
         [](const BareFields& f) {
             return f.environments().empty();
         }},
        {F::currentEnvironmentID,
         [](const BareFields& f) {
             return !f.currentEnvironmentID();
         }},
        {F::environmentStoreProblem,
         [](const BareFields& f) {
             // Nothing has been loaded yet, so there can be no complaint about the stored sets
             // either.
             return !f.environmentStoreProblem();
         }},
        {F::selectedTerminalBundleID,
         [](const BareFields& f) {
             // The terminal starts as a concrete bundle identifier, not as an empty choice, so
             // code that opens a terminal has a value before the settings are read.
             return f.selectedTerminalBundleID() == "com.googlecode.iterm2";
         }},
        {F::networks,
         [](const BareFields& f) {
             return f.networks().empty();
         }},
        {F::selectedNetworkID,
         [](const BareFields& f) {
             return !f.selectedNetworkID();
         }},
        {F::networkRefreshTimer,
         [](const BareFields& f) {
             // Like the other refresh timers, this one is absent until something starts it;
             // building the storage sets nothing going.
             return !f.networkRefreshTimer();
         }},
        {F::machines,
         [](const BareFields& f) {
             return f.machines().empty();
         }},
        {F::machineRefreshTimer,
         [](const BareFields& f) {
             return !f.machineRefreshTimer();
         }},
        {F::volumes,
         [](const BareFields& f) {
             return f.volumes().empty();
         }},
        {F::selectedVolumeID,
         [](const BareFields& f) {
             return !f.selectedVolumeID();
         }},
        {F::volumeRefreshTimer,
         [](const BareFields& f) {
             return !f.volumeRefreshTimer();
         }},
        {F::dockerNetworkRefreshTimer,
         [](const BareFields& f) {
             return !f.dockerNetworkRefreshTimer();
         }},
        {F::dockerVolumeRefreshTimer,
         [](const BareFields& f) {
             return !f.dockerVolumeRefreshTimer();
         }},
        {F::statsHistory,
         [](const BareFields& f) {
             return f.statsHistory().empty();
         }},
        {F::statsUpdateIntervalSeconds,
         [](const BareFields& f) {
             // The interval starts at five seconds and not at zero, so it is usable even if no
             // setting was ever stored.
             return f.statsUpdateIntervalSeconds() == 5;
         }},
        {F::containerVersion,
         [](const BareFields& f) {
             return !f.containerVersion();
         }},
        {F::systemStatus,
         [](const BareFields& f) {
             return !f.systemStatus();
         }},
        {F::containerAPIServiceHealth,
         [](const BareFields& f) {
             // Unknown is a state of its own, apart from unavailable, and the setter test below
             // relies on it as the starting value.
             return f.containerAPIServiceHealth().kind() == ContainerAPIServiceHealth::Kind::unknown;
         }},
        {F::systemLogsOutput,
         [](const BareFields& f) {
             return f.systemLogsOutput().empty();
         }},
        {F::followSystemLogs,
         [](const BareFields& f) {
             return !f.followSystemLogs();
         }},
        {F::isLoadingSystemLogs,
         [](const BareFields& f) {
             return !f.isLoadingSystemLogs();
         }},
        {F::systemLogsSearchQuery,
         [](const BareFields& f) {
             return f.systemLogsSearchQuery().empty();
         }},
        {F::systemLogsLastValue,
         [](const BareFields& f) {
             // Read together with the next row: 300 and "seconds" make the first log range the
             // last five minutes.
             return f.systemLogsLastValue() == 300;
         }},
        {F::systemLogsLastPeriod,
         [](const BareFields& f) {
             // The unit is plain text, so its spelling is part of what is checked here.
             return f.systemLogsLastPeriod() == "seconds";
         }},
        {F::containerNavigationRestricted,
         [](const BareFields& f) {
             // Navigation starts open; a restriction appears only once something has found a
             // reason for it.
             return !f.containerNavigationRestricted();
         }},
        {F::containerRuntimeLocation,
         [](const BareFields& f) {
             return !f.containerRuntimeLocation();
         }},
        {F::containerBackendMode,
         [](const BareFields& f) {
             // This is the value before any setting is read. The fixtures that store "api" in the
             // defaults get a different mode once their state is made.
             return f.containerBackendMode() == ContainerBackendMode::externalBinary;
         }},
        {F::dockerRuntimeLocation,
         [](const BareFields& f) {
             return !f.dockerRuntimeLocation();
         }},
        {F::dockerVersion,
         [](const BareFields& f) {
             return !f.dockerVersion();
         }},
        {F::dockerSocketLocation,
         [](const BareFields& f) {
             // An absent location differs from a blank one: here nothing was set, while a blank
             // text is a value that was saved.
             return !f.dockerSocketLocation();
         }},
        {F::dockerNavigationRestricted,
         [](const BareFields& f) {
             return !f.dockerNavigationRestricted();
         }},
        {F::containerEnabled,
         [](const BareFields& f) {
             // Both runtimes start switched on, so this row and the next expect true where most
             // flags expect false.
             return f.containerEnabled();
         }},
        {F::dockerEnabled,
         [](const BareFields& f) {
             return f.dockerEnabled();
         }},
        {F::dockerSystemStatus,
         [](const BareFields& f) {
             return !f.dockerSystemStatus();
         }},
        {F::dockerContainers,
         [](const BareFields& f) {
             return f.dockerContainers().empty();
         }},
        {F::dockerImages,
         [](const BareFields& f) {
             return f.dockerImages().empty();
         }},
        {F::dockerNetworks,
         [](const BareFields& f) {
             return f.dockerNetworks().empty();
         }},
        {F::dockerVolumes,
         [](const BareFields& f) {
             return f.dockerVolumes().empty();
         }},
        {F::dockerPlugins,
         [](const BareFields& f) {
             // No snapshot at all, which differs from a snapshot without plug-ins: the first means
             // that nothing was loaded, the second that the engine reported none.
             return !f.dockerPlugins();
         }},
        {F::isLoadingDockerPlugins,
         [](const BareFields& f) {
             return !f.isLoadingDockerPlugins();
         }},
        {F::dockerPluginLoadError,
         [](const BareFields& f) {
             return !f.dockerPluginLoadError();
         }},
        {F::dockerSystemEventsSince,
         [](const BareFields& f) {
             // The start of the range is free text, checked only when the events are fetched, so
             // it starts as an empty string and not as an empty optional.
             return f.dockerSystemEventsSince().empty();
         }},
        {F::dockerSystemEventsOutput,
         [](const BareFields& f) {
             return f.dockerSystemEventsOutput().empty();
         }},
        {F::isLoadingDockerSystemEvents,
         [](const BareFields& f) {
             return !f.isLoadingDockerSystemEvents();
         }},
        {F::firstRunPreviewEnabled,
         [](const BareFields& f) {
             // The preview is on until a setting turns it off, so a first launch with nothing
             // stored shows it.
             return f.firstRunPreviewEnabled();
         }},
        {F::isDownloadingFirstRunSample,
         [](const BareFields& f) {
             return !f.isDownloadingFirstRunSample();
         }},
        {F::firstRunSampleDownloadDirectory,
         [](const BareFields& f) {
             return !f.firstRunSampleDownloadDirectory();
         }},
        {F::firstRunSampleDownloadError,
         [](const BareFields& f) {
             return !f.firstRunSampleDownloadError();
         }},
        {F::awsCredentialProxyEnabled,
         [](const BareFields& f) {
             // From here on most rows read the operations object, since that is where these AWS
             // settings are kept while the state announces them under its own field names.
             return !f.aws.operations.awsCredentialProxyEnabled();
         }},
        {F::awsResolverMode,
         [](const BareFields& f) {
             // The command line tool is the resolver used when no setting was stored.
             return f.aws.operations.awsResolverMode() == AWSCredentialResolverMode::cli;
         }},
        {F::awsCLIBinaryPath,
         [](const BareFields& f) {
             return f.aws.operations.awsCLIBinaryPath().empty();
         }},
        {F::awsCLIVersion,
         [](const BareFields& f) {
             // The version stays absent because building the operations does not run the tool to
             // ask for it.
             return !f.aws.operations.awsCLIVersion();
         }},
        {F::awsDefaultRegion,
         [](const BareFields& f) {
             return f.aws.operations.awsDefaultRegion().empty();
         }},
        {F::awsAccountLabels,
         [](const BareFields& f) {
             return f.aws.operations.awsAccountLabels().empty();
         }},
        {F::awsProfiles,
         [](const BareFields& f) {
             return f.aws.operations.awsProfiles().empty();
         }},
        {F::selectedAWSProfileName,
         [](const BareFields& f) {
             return !f.aws.operations.selectedAWSProfileName();
         }},
        {F::awsProfileTestResult,
         [](const BareFields& f) {
             return !f.aws.operations.awsProfileTestResult();
         }},
        {F::awsActiveHelpers,
         [](const BareFields& f) {
             // Unlike the rows before it, this one is read from the fields object itself, which
             // keeps the list of helpers.
             return f.awsActiveHelpers().empty();
         }},
        {F::awsProfilesUnderTest,
         [](const BareFields& f) {
             // Also kept by the fields object, so it is not read through the operations.
             return f.awsProfilesUnderTest().empty();
         }},
        {F::appAppearance,
         [](const BareFields& f) {
             // The appearance follows the system until the user picks another.
             return f.appAppearance() == AppAppearance::system;
         }},
    };
    // One row per field, in the published order.
    ASSERT_EQ(rows.size(), appStateFieldNames.size());
    // Constant and shared by all rows: a check can only read, so no row can disturb a later one.
    const BareFields fields;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // With equal counts, this check proves that no field is missing or listed twice. If the
        // rows for containers and images changed places, both would fail, each showing the name of
        // its field.
        EXPECT_EQ(static_cast<std::size_t>(rows[index].field), index) << fieldName(rows[index].field);
        EXPECT_TRUE(rows[index].holdsInitialValue(fields)) << fieldName(rows[index].field);
    }
}

TEST(AppStateFieldsTest, ASetterAnnouncesOnlyARealChange) {
    BareFields fields;
    // False is already the initial value, so this call must stay silent; the next one is the first
    // real change, and the one after it repeats that value.
    fields.setIsLoading(false);
    fields.setIsLoading(true);
    fields.setIsLoading(true);
    fields.setSystemStatus(SystemStatus{"running"});
    // A separately built but equal status counts as no change, so the comparison is by value.
    fields.setSystemStatus(SystemStatus{"running"});
    // Health starts as unknown, so setting it to unknown announces nothing, while the next call
    // does.
    fields.setContainerAPIServiceHealth(ContainerAPIServiceHealth::unknown());
    fields.setContainerAPIServiceHealth(ContainerAPIServiceHealth::unavailable("down"));
    fields.setEnvironments({Environment{UUID::random(), "a", {{"K", "v", false}}}});
    // A copy is passed because the getter's list is the very storage being set. It carries the
    // same random id, so the two lists are equal and nothing is announced.
    fields.setEnvironments(std::vector<Environment>(fields.environments()));
    // Each alert is a new one, even with the same texts.
    fields.setActiveError(ErrorPresentation("Title", "Message"));
    fields.setActiveError(ErrorPresentation("Title", "Message"));
    // Eleven setter calls leave six entries: one each for the loading flag, the status, the health
    // and the sets, and two for the alerts.
    EXPECT_EQ(fields.changes,
              (std::vector<AppStateField>{AppStateField::isLoading, AppStateField::systemStatus,
                                          AppStateField::containerAPIServiceHealth, AppStateField::environments,
                                          AppStateField::activeError, AppStateField::activeError}));
}

TEST(AppStateFieldsTest, AnAppendGrowsTheTextInPlaceAndAnnouncesOnlyTheChunk) {
    BareFields fields;
    // Setting the text replaces it, so this goes to changes; the appends that follow must go only
    // to appended.
    fields.setLogsOutput("a");
    fields.appendLogsOutput("bc");
    // Adding nothing leaves the text as it is, so no announcement is made.
    fields.appendLogsOutput("");
    fields.appendSystemLogsOutput("x\n");
    // A delivery of several chunks is one announcement of all it added; one that adds nothing is none.
    fields.appendLogsOutput(std::vector<std::string>{"d", "", "ef"});
    fields.appendLogsOutput(std::vector<std::string>{""});
    fields.appendLogsOutput(std::vector<std::string>{});
    // The text is "a", then "bc", then "d" and "ef" from the list, whose empty chunk adds nothing.
    EXPECT_EQ(fields.logsOutput(), "abcdef");
    EXPECT_EQ(fields.systemLogsOutput(), "x\n");
    EXPECT_EQ(fields.changes, (std::vector<AppStateField>{AppStateField::logsOutput}));
    // The list of three chunks appears as the one entry "def", and the entries for the two logs
    // keep the order of the calls.
    EXPECT_EQ(fields.appended,
              (std::vector<std::pair<AppStateField, std::string>>{{AppStateField::logsOutput, "bc"},
                                                                  {AppStateField::systemLogsOutput, "x\n"},
                                                                  {AppStateField::logsOutput, "def"}}));
    // A replacement is a change again, and a clear too.
    fields.setLogsOutput({});
    // Clearing is announced through fieldChanged, because a listener that only adds chunks could
    // not learn of it otherwise.
    EXPECT_EQ(fields.changes.size(), 2U);
}

TEST(AppStateFieldsTest, ReplacingALongTextGivesItsStorageBack) {
    // The shift gives 1,048,576 characters, far more than a string keeps inside itself, so the
    // text surely needs memory of its own.
    const std::string megabyte(1 << 20, 'x');
    BareFields fields;
    fields.setCommandOutput(megabyte);
    fields.setCommandOutput("short");
    EXPECT_EQ(fields.commandOutput(), "short");
    // Assigning a short text to a long string usually keeps the large buffer, so the setter has to
    // replace the storage and not just the characters.
    EXPECT_LT(fields.commandOutput().capacity(), megabyte.size());
    // The same must hold for a text that grew by an append, whose buffer may be larger than its
    // content.
    fields.appendLogsOutput(megabyte);
    fields.setLogsOutput({});
    // An empty string may still report some built-in capacity, depending on the library, so the
    // bound is that of a fresh string and not zero.
    EXPECT_LE(fields.logsOutput().capacity(), std::string().capacity());
}

} // namespace
} // namespace pallinor
