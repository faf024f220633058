// AWSOperations: the AWS settings and state of the application state object, and its AWS operations: loading
// and saving the settings, finding the `aws` executable and its version, the profile list with the dates of the
// two AWS files, adding verified static credentials, resolving and testing a launch, SSO login, account labels,
// and preparing a launch that hands credentials to a container through its own credential server.
// AppState owns one and republishes each member under the same name (see each getter); it forwards the
// manager's records itself as awsActiveHelpers.
// Threads: the state is confined to the main thread. The getters, setters, load/save, detection, refresh and
// label members are called there. The operations marked "blocking" run the `aws` command line and are called on
// a worker (AppState co_awaits them); each of their steps that reads or changes the state, raises an alert or
// talks to the manager runs on the main thread through the executor while the worker waits, so they must not be
// called on the main thread unless the executor runs its work at once. An executor that refuses the step (throws)
// or drops it unrun ends the operation at once: the refusal, or std::future_error, passes to the caller. The
// operations share ownership of the settings store and the manager, so a worker never reaches a freed one. The
// change handler and the alert sink are called on the main thread. The version query runs on threads of this
// object, whose `aws --version` the destructor ends (a stop of the thread's job token) and joins.
//   auto operations = std::make_shared<AWSOperations>(AWSOperations::Environment{defaults, showAlert, post, manager});
//   operations.loadAWSCredentialProxySettings();
//   std::optional<AWSPreparedLaunch> launch = operations.prepareAWSCredentialProxyLaunch(options);  // on a worker
#pragma once

#include "app/aws/AWSCLIResolver.h"
#include "app/aws/AWSCredentialProxyHelperManager.h"
#include "app/aws/AWSRecords.h"
#include "app/settings/UserDefaults.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pallinor {

class AWSOperations {
public:
    using MainThreadExecutor = std::function<void(std::function<void()>)>;
    // Shown as AppState.activeError: a new alert with this title and message.
    using AlertSink = std::function<void(const std::string& title, const std::string& message)>;

    enum class Member {
        awsCredentialProxyEnabled,
        awsResolverMode,
        awsCLIBinaryPath,
        awsCLIVersion,
        awsDefaultRegion,
        awsAccountLabels,
        awsProfiles,
        selectedAWSProfileName,
        awsProfileTestResult,
    };
    using ChangeHandler = std::function<void(Member member)>;

    struct Environment {
        std::shared_ptr<UserDefaults> userDefaults; // AppState.userDefaults
        AlertSink alert;
        MainThreadExecutor mainThread;
        std::shared_ptr<AWSCredentialProxyHelperManager> manager; // AppState.awsProxyManager
        // AppState.fileManager's existence test; the default asks the file system.
        std::function<bool(const std::string& path)> fileExists = {};
        // The home directory of the AWS files; absent: AWSProfileStore::realHomeDirectory().
        std::optional<std::filesystem::path> homeDirectory = std::nullopt;
        bool uiTestFixtureActive = false; // AppState.uiTestFixture is set
    };

    explicit AWSOperations(Environment environment);
    ~AWSOperations();
    AWSOperations(const AWSOperations&) = delete;
    AWSOperations& operator=(const AWSOperations&) = delete;

    void setChangeHandler(ChangeHandler handler) { onChange_ = std::move(handler); }

    // Published as AppState.awsCredentialProxyEnabled (two-way: the settings screen).
    bool awsCredentialProxyEnabled() const { return awsCredentialProxyEnabled_; }
    void setAWSCredentialProxyEnabled(bool enabled);
    // Published as AppState.awsResolverMode (two-way: the settings screen).
    AWSCredentialResolverMode awsResolverMode() const { return awsResolverMode_; }
    void setAWSResolverMode(AWSCredentialResolverMode mode);
    // Published as AppState.awsCLIBinaryPath (two-way: the settings screen; auto-detection).
    const std::string& awsCLIBinaryPath() const { return awsCLIBinaryPath_; }
    void setAWSCLIBinaryPath(std::string path);
    // Published as AppState.awsCLIVersion; never stored.
    const std::optional<std::string>& awsCLIVersion() const { return awsCLIVersion_; }
    // Published as AppState.awsDefaultRegion (two-way: the settings screen).
    const std::string& awsDefaultRegion() const { return awsDefaultRegion_; }
    void setAWSDefaultRegion(std::string region);
    // Published as AppState.awsAccountLabels (edited in place by the settings screen).
    const std::vector<AWSAccountLabel>& awsAccountLabels() const { return awsAccountLabels_; }
    void setAWSAccountLabels(std::vector<AWSAccountLabel> labels);
    // Published as AppState.awsProfiles.
    const std::vector<AWSProfile>& awsProfiles() const { return awsProfiles_; }
    // Published as AppState.selectedAWSProfileName (two-way: the AWS screens).
    const std::optional<std::string>& selectedAWSProfileName() const { return selectedAWSProfileName_; }
    void setSelectedAWSProfileName(std::optional<std::string> name);
    // Published as AppState.awsProfileTestResult.
    const std::optional<AWSProfileTestResult>& awsProfileTestResult() const { return awsProfileTestResult_; }

    void loadAWSCredentialProxySettings();
    void saveAWSCredentialProxySettings();
    std::optional<std::string> detectAWSCLI() const;
    void autodetectAWSCLI();
    // Returns at once; the version is published on the main thread while its path is still the configured one.
    void updateAWSCLIVersion();
    void refreshAWSProfiles();
    // The UI-test fixture's canned version and profiles, which have no setters. Saves nothing, and drops the
    // result of any version query already running, so nothing replaces the canned version; later queries run.
    void fillUITestFixture(std::string version, std::vector<AWSProfile> profiles);
    std::optional<AWSAccountLabel> accountLabel(const std::optional<std::string>& accountId) const;
    void addAWSAccountLabel();
    // The home folder of the two AWS files: the environment's, else the user's.
    std::filesystem::path homeDirectory() const;
    // The alert message when ~/.aws/config, then ~/.aws/credentials, no longer carries the date the last refresh
    // saw (a file missing then and now is unchanged); nothing when both are as loaded. Main thread.
    std::optional<std::string> changedAWSFileMessage() const;

    // Blocking. Throws AWSProxyError, or the resolver's error unchanged.
    AWSResolvedLaunchContext resolveAWSLaunchContext(const std::string& profileName, const std::string& regionOverride);
    // Blocking. The error's message, or nothing on success.
    std::optional<std::string> testAWSProfile(AWSProfile profile); // a copy: the refresh replaces the list
    // Blocking; the outcome is an alert.
    void runAWSSSOLogin(AWSProfile profile);
    // Blocking; true when the profile was written. Failures are alerts.
    bool addAWSStaticCredentialsProfile(const std::string& name, const std::string& accessKeyId,
                                        const std::string& secretAccessKey, const std::string& sessionToken);
    // Blocking. Nothing when the proxy or the launch option is off; throws like resolveAWSLaunchContext and the
    // manager's startHelper.
    std::optional<AWSPreparedLaunch> prepareAWSCredentialProxyLaunch(const AWSContainerLaunchOptions& options);

private:
    template<class F>
    auto onMain(F work) -> decltype(work());
    AWSCLIResolver resolverFor(const std::string& path) const;
    // The resolver gate: the mode first, then a blank path. Returns the path as held.
    std::string passResolverGate() const;
    void changed(Member member);
    void alert(const std::string& title, const std::string& message);

    Environment environment_;
    ChangeHandler onChange_;

    bool awsCredentialProxyEnabled_ = false;
    AWSCredentialResolverMode awsResolverMode_ = AWSCredentialResolverMode::cli;
    std::string awsCLIBinaryPath_;
    std::optional<std::string> awsCLIVersion_;
    std::string awsDefaultRegion_;
    std::vector<AWSAccountLabel> awsAccountLabels_;
    std::vector<AWSProfile> awsProfiles_;
    std::optional<std::string> selectedAWSProfileName_;
    std::optional<AWSProfileTestResult> awsProfileTestResult_;
    std::optional<Date> lastAWSConfigModifiedAt_;
    std::optional<Date> lastAWSCredentialsModifiedAt_;

    std::set<std::string> versionRunsInFlight_; // main thread only
    // Main thread only; a query publishes only while it is still the one its generation began.
    std::uint64_t versionQueryGeneration_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::mutex versionThreadsMutex_;
    struct VersionRun {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };
    std::vector<VersionRun> versionRuns_; // last: joined before the state goes
};

} // namespace pallinor
