/*
 * Keeps the AWS settings, profile list and CLI version, and turns a chosen profile into container
 * launch arguments. State is touched on the main thread; the long operations (resolving, testing,
 * SSO login, adding keys, preparing a launch) run on the caller's thread and enter the main thread
 * through onMain for each step that needs state. Between those steps they run the AWS CLI with
 * copied values, so the main thread is not held up. Loading settings ends with a profile refresh,
 * whose recorded file dates later decide whether new keys may be added.
 */
#include "app/aws/AWSOperations.h"

#include "app/aws/AWSProfileStore.h"
#include "app/aws/AWSProxyError.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"
#include "app/base/UnicodeText.h"
#include "app/process/JobStop.h"
#include "app/process/RealCLIProcessRunner.h"

#include <algorithm>
#include <future>

namespace pallinor {
namespace fs = std::filesystem;
namespace {

// Loading and saving share these keys; a changed key makes the value stored under the former one
// invisible.
constexpr const char* enabledKey = "awsCredentialProxyEnabled";
constexpr const char* modeKey = "awsResolverMode";
constexpr const char* pathKey = "awsCLIBinaryPath";
constexpr const char* regionKey = "awsDefaultRegion";
constexpr const char* labelsKey = "awsAccountLabels";

constexpr const char* addCredentialsFailedTitle = "Could Not Add AWS Credentials";
constexpr const char* ssoFailedTitle = "AWS SSO Login Failed";

bool isBlank(const std::string& text) {
    return trimmingWhitespaceAndNewlines(text).empty();
}

} // namespace

// Runs work on the main thread and waits for it, handing back its result or rethrowing its
// exception on the calling thread. Because of the wait, callers may capture their locals by
// reference. It must not be called on the main thread when the executor queues its steps: the wait
// would block the very thread that has to run the step.
template<class F>
auto AWSOperations::onMain(F work) -> decltype(work()) {
    using Result = decltype(work());
    // A packaged_task can only be moved while std::function needs a copyable callable, hence the
    // shared pointer.
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    // The executor holds the only reference: a step it drops unrun breaks the promise and wakes this wait.
    environment_.mainThread([task = std::move(task)] { (*task)(); });
    return result.get();
}

AWSOperations::AWSOperations(Environment environment)
    : environment_(std::move(environment)) {
    // A check given in the environment is kept. The default uses the error_code overload, so a
    // path that cannot be examined counts as absent instead of throwing.
    if (!environment_.fileExists) {
        environment_.fileExists = [](const std::string& path) {
            std::error_code ignored;
            return fs::exists(path, ignored);
        };
    }
}

AWSOperations::~AWSOperations() {
    alive_.reset(); // version results still on their way to the main thread are dropped
}

// Setters store the new value before calling this, so an observer already reads the new state.
// Saving is a separate step.
void AWSOperations::changed(Member member) {
    if (onChange_) {
        onChange_(member);
    }
}

void AWSOperations::alert(const std::string& title, const std::string& message) {
    if (environment_.alert) {
        environment_.alert(title, message);
    }
}

fs::path AWSOperations::homeDirectory() const {
    return environment_.homeDirectory ? *environment_.homeDirectory : AWSProfileStore::realHomeDirectory();
}

// Compares both files with the dates recorded by the last refreshAWSProfiles. Any difference
// counts, including an older date. If both files differ, only config is named, as it is checked
// first.
std::optional<std::string> AWSOperations::changedAWSFileMessage() const {
    const fs::path folder = homeDirectory() / ".aws";
    if (AWSProfileStore::modificationDate(folder / "config") != lastAWSConfigModifiedAt_) {
        return std::string("~/.aws/config has changed. Perform refresh.");
    }
    if (AWSProfileStore::modificationDate(folder / "credentials") != lastAWSCredentialsModifiedAt_) {
        return std::string("~/.aws/credentials has changed. Perform refresh.");
    }
    return std::nullopt;
}

AWSCLIResolver AWSOperations::resolverFor(const std::string& path) const {
    return AWSCLIResolver{path, std::make_shared<RealCLIProcessRunner>()};
}

void AWSOperations::setAWSCredentialProxyEnabled(bool enabled) {
    awsCredentialProxyEnabled_ = enabled;
    changed(Member::awsCredentialProxyEnabled);
}

void AWSOperations::setAWSResolverMode(AWSCredentialResolverMode mode) {
    awsResolverMode_ = mode;
    changed(Member::awsResolverMode);
}

void AWSOperations::setAWSCLIBinaryPath(std::string path) {
    awsCLIBinaryPath_ = std::move(path);
    changed(Member::awsCLIBinaryPath);
}

void AWSOperations::setAWSDefaultRegion(std::string region) {
    awsDefaultRegion_ = std::move(region);
    changed(Member::awsDefaultRegion);
}

void AWSOperations::setAWSAccountLabels(std::vector<AWSAccountLabel> labels) {
    awsAccountLabels_ = std::move(labels);
    changed(Member::awsAccountLabels);
}

void AWSOperations::setSelectedAWSProfileName(std::optional<std::string> name) {
    selectedAWSProfileName_ = std::move(name);
    changed(Member::selectedAWSProfileName);
}

void AWSOperations::loadAWSCredentialProxySettings() {
    UserDefaults& defaults = *environment_.userDefaults;
    setAWSCredentialProxyEnabled(defaults.getBool(enabledKey).value_or(false));
    // Unknown stored text leaves the current mode in place.
    if (const std::optional<std::string> raw = defaults.getString(modeKey)) {
        if (const std::optional<AWSCredentialResolverMode> mode = awsCredentialResolverModeFromRaw(*raw)) {
            setAWSResolverMode(*mode);
        }
    }
    // Detection runs only when no path was ever stored. A stored empty path stays empty, so a user
    // who cleared the field does not get a detected path back at the next load.
    if (std::optional<std::string> path = defaults.getString(pathKey)) {
        setAWSCLIBinaryPath(std::move(*path));
    } else {
        setAWSCLIBinaryPath(detectAWSCLI().value_or(""));
    }
    setAWSDefaultRegion(defaults.getString(regionKey).value_or(""));
    if (const std::optional<UserDefaults::Data> data = defaults.getData(labelsKey)) {
        try {
            setAWSAccountLabels(decodeJson<std::vector<AWSAccountLabel>>(
                std::string_view(reinterpret_cast<const char*>(data->data()), data->size())));
        } catch (const DecodingError&) {
            // Labels that do not decode are left out, as if none were stored.
        }
    }
    refreshAWSProfiles();
    updateAWSCLIVersion();
}

void AWSOperations::saveAWSCredentialProxySettings() {
    UserDefaults& defaults = *environment_.userDefaults;
    defaults.setBool(enabledKey, awsCredentialProxyEnabled_);
    // These texts must match the raw values in AWSEnumerations.cpp, because loading parses them
    // with awsCredentialResolverModeFromRaw.
    defaults.setString(modeKey, awsResolverMode_ == AWSCredentialResolverMode::sdk ? "sdk" : "cli");
    defaults.setString(pathKey, awsCLIBinaryPath_);
    defaults.setString(regionKey, awsDefaultRegion_);
    const std::string labels = dumpJson(writeJson(awsAccountLabels_));
    defaults.setData(labelsKey, UserDefaults::Data(labels.begin(), labels.end()));
    updateAWSCLIVersion();
}

// The first existing candidate wins: with both /usr/local/bin/aws and /usr/bin/aws present, the
// former is returned.
std::optional<std::string> AWSOperations::detectAWSCLI() const {
    for (const char* candidate : {"/opt/homebrew/bin/aws", "/usr/local/bin/aws", "/usr/bin/aws", "/bin/aws"}) {
        if (environment_.fileExists(candidate)) {
            return std::string(candidate);
        }
    }
    return std::nullopt;
}

void AWSOperations::autodetectAWSCLI() {
    if (std::optional<std::string> path = detectAWSCLI()) {
        setAWSCLIBinaryPath(std::move(*path));
        // Saving also starts the version query for the new path.
        saveAWSCredentialProxySettings();
    } else {
        alert("AWS CLI Not Found", "Install AWS CLI v2 or choose its binary path.");
    }
}

// Asks the CLI for its version on a worker thread and shows it once the answer reaches the main
// thread. A blank path clears the version without starting anything.
void AWSOperations::updateAWSCLIVersion() {
    const std::string path = awsCLIBinaryPath_;
    if (isBlank(path)) {
        awsCLIVersion_.reset();
        changed(Member::awsCLIVersion);
        return;
    }
    // One run per path: edits of the settings field would otherwise start one `aws --version` each.
    if (!versionRunsInFlight_.insert(path).second) {
        return;
    }
    const std::lock_guard lock(versionThreadsMutex_);
    // Destroying a finished run joins its thread. That wait is short, since the flag is set as the
    // thread's last action.
    std::erase_if(versionRuns_, [](const VersionRun& run) { return run.finished->load(); });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The worker uses only its own copies. The pointer to this object is merely passed on to the
    // main-thread step, which dereferences it after checking that the object still lives.
    std::jthread thread([resolver = resolverFor(path), path, finished, alive = std::weak_ptr<int>(alive_),
                         mainThread = environment_.mainThread, generation = versionQueryGeneration_,
                         this](std::stop_token stop) {
        // The thread's own token: the destructor's join ends a run that has not answered yet.
        const JobStopScope scope(std::move(stop));
        std::optional<std::string> version = resolver.version();
        try {
            mainThread([alive, path, version = std::move(version), generation, this] {
                // A result of an earlier generation must not erase its path: fillUITestFixture has
                // already cleared the set, and the entry there now could belong to a newer run.
                if (!alive.lock() || generation != versionQueryGeneration_) {
                    return;
                }
                // Erased even if the result is not shown, so the path can be queried again. If the
                // setting moved from /usr/bin/aws to /usr/local/bin/aws meanwhile, the first
                // answer frees its entry and is then dropped.
                versionRunsInFlight_.erase(path);
                if (awsCLIBinaryPath_ == path) { // a result for a path no longer configured is not shown
                    awsCLIVersion_ = version;
                    changed(Member::awsCLIVersion);
                }
            });
        } catch (const std::exception&) {
            // Refused: the state is closing, and no one will read the version.
        }
        finished->store(true);
    });
    versionRuns_.push_back(VersionRun{std::move(finished), std::move(thread)});
}

void AWSOperations::fillUITestFixture(std::string version, std::vector<AWSProfile> profiles) {
    // Raising the generation makes answers of queries already running be ignored, so they cannot
    // overwrite the fixture's version.
    ++versionQueryGeneration_;
    versionRunsInFlight_.clear();
    awsCLIVersion_ = std::move(version);
    changed(Member::awsCLIVersion);
    awsProfiles_ = std::move(profiles);
    changed(Member::awsProfiles);
}

// Reloads the profiles, records the file dates and repairs the selection. With an active UI test
// fixture it does nothing, which keeps the fixture's profiles.
void AWSOperations::refreshAWSProfiles() {
    if (environment_.uiTestFixtureActive) {
        return;
    }
    const fs::path home = homeDirectory();
    awsProfiles_ = AWSProfileStore::loadProfiles(home);
    changed(Member::awsProfiles);
    // These dates are the baseline for changedAWSFileMessage. Any write to the two files by this
    // class must be followed by a refresh, or its own change is reported as a foreign one.
    lastAWSConfigModifiedAt_ = AWSProfileStore::modificationDate(home / ".aws" / "config");
    lastAWSCredentialsModifiedAt_ = AWSProfileStore::modificationDate(home / ".aws" / "credentials");
    const bool selectionExists =
        selectedAWSProfileName_ && std::ranges::any_of(awsProfiles_, [&](const AWSProfile& profile) {
            return profile.name == *selectedAWSProfileName_;
        });
    // A selection that still exists is kept. If "old" was selected and the list is now "dev",
    // "prod", the selection becomes "dev"; an empty list leaves none.
    if (!selectionExists) {
        setSelectedAWSProfileName(awsProfiles_.empty() ? std::nullopt : std::optional(awsProfiles_.front().name));
    }
}

// Returns a copy, which callers can use after leaving the main thread. If several labels carry the
// same account, the first is taken.
std::optional<AWSAccountLabel> AWSOperations::accountLabel(const std::optional<std::string>& accountId) const {
    if (!accountId) {
        return std::nullopt;
    }
    const auto found = std::ranges::find(awsAccountLabels_, *accountId, &AWSAccountLabel::accountId);
    return found == awsAccountLabels_.end() ? std::nullopt : std::optional(*found);
}

void AWSOperations::addAWSAccountLabel() {
    awsAccountLabels_.push_back(AWSAccountLabel{UUID::random(), "", "", false});
    changed(Member::awsAccountLabels);
    saveAWSCredentialProxySettings();
}

// Checks the settings every CLI operation depends on and returns the path as a copy for use on
// another thread. It reads state, so callers wrap it in onMain. The mode is tested first: in sdk
// mode it throws even when a valid path is set.
std::string AWSOperations::passResolverGate() const {
    if (awsResolverMode_ == AWSCredentialResolverMode::sdk) {
        throw AWSProxyError(AWSProxyError::Case::sdkModeUnavailable);
    }
    if (isBlank(awsCLIBinaryPath_)) {
        throw AWSProxyError(AWSProxyError::Case::awsCLINotConfigured);
    }
    return awsCLIBinaryPath_;
}

// Works in three stages: choose profile and region on the main thread, ask the CLI for the
// identity on the calling thread, then look up the account label on the main thread. Errors from
// each stage reach the caller as exceptions.
AWSResolvedLaunchContext AWSOperations::resolveAWSLaunchContext(const std::string& profileName,
                                                                const std::string& regionOverride) {
    struct Plan {
        std::string path;
        AWSProfile profile;
        std::string region;
        std::string regionSource;
    };
    // Everything the CLI stage needs is copied into the plan, so later changes to the settings or
    // profile list cannot alter it halfway.
    const Plan plan = onMain([&] {
        Plan step{passResolverGate(), {}, {}, {}};
        // Refreshed before the search, so a profile just added to the files by another program is
        // found.
        refreshAWSProfiles();
        const auto found = std::ranges::find(awsProfiles_, profileName, &AWSProfile::name);
        if (found == awsProfiles_.end()) {
            throw AWSProxyError(AWSProxyError::Case::profileNotFound, profileName);
        }
        step.profile = *found;
        // The override wins, then the profile's region, then the app default. An override of "
        // eu-west-1 " becomes "eu-west-1", while one of blanks only counts as none and falls
        // through. If all three are missing the launch is refused rather than given a guessed
        // region.
        if (std::string region = trimmingWhitespaceAndNewlines(regionOverride); !region.empty()) {
            step.region = std::move(region);
            step.regionSource = "container override";
        } else if (step.profile.region && !step.profile.region->empty()) {
            step.region = *step.profile.region;
            step.regionSource = "profile " + step.profile.name;
        } else if (std::string fallback = trimmingWhitespaceAndNewlines(awsDefaultRegion_); !fallback.empty()) {
            step.region = std::move(fallback);
            step.regionSource = "app default";
        } else {
            throw AWSProxyError(AWSProxyError::Case::regionRequired, step.profile.name);
        }
        return step;
    });
    const AWSIdentity identity = resolverFor(plan.path).identity(plan.profile.name);
    const std::optional<AWSAccountLabel> label = onMain([&] { return accountLabel(identity.accountId); });
    return AWSResolvedLaunchContext{plan.profile, plan.region, plan.regionSource, identity, label};
}

// Returns nothing on success and the error text on failure. A failed test leaves the previous test
// result in place.
std::optional<std::string> AWSOperations::testAWSProfile(AWSProfile profile) {
    try {
        // The empty override makes the test use the region of the profile or the app default.
        const AWSResolvedLaunchContext context = resolveAWSLaunchContext(profile.name, "");
        onMain([&] {
            awsProfileTestResult_ =
                AWSProfileTestResult{UUID::random(),
                                     profile.name,
                                     context.region,
                                     context.identity ? context.identity->accountId : "",
                                     context.identity ? context.identity->arn : "",
                                     context.accountLabel ? std::optional(context.accountLabel->label) : std::nullopt,
                                     std::nullopt,
                                     Date::now()};
            changed(Member::awsProfileTestResult);
        });
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

// Reports both outcomes through an alert and returns nothing. The login itself runs on the calling
// thread, which stays blocked until the CLI ends.
void AWSOperations::runAWSSSOLogin(AWSProfile profile) {
    try {
        const std::string path = onMain([&] { return passResolverGate(); });
        resolverFor(path).ssoLogin(profile.name);
        onMain([&] { alert("AWS SSO Login Complete", "AWS CLI completed SSO login for " + profile.name + "."); });
    } catch (const std::exception& error) {
        const std::string message = error.what();
        onMain([&] { alert(ssoFailedTitle, message); });
    }
}

// Adds a profile in a fixed order: settings check, file check, trial of the keys, write, refresh.
// The keys are written only after the CLI has returned an identity for them, so a mistyped key
// leaves the files alone. Each failure shows an alert and gives false.
bool AWSOperations::addAWSStaticCredentialsProfile(const std::string& name, const std::string& accessKeyId,
                                                   const std::string& secretAccessKey,
                                                   const std::string& sessionToken) {
    const auto failWith = [&](const std::string& title, const std::string& message) {
        onMain([&] { alert(title, message); });
        return false;
    };
    std::string path;
    try {
        path = onMain([&] { return passResolverGate(); });
    } catch (const std::exception& error) {
        return failWith(addCredentialsFailedTitle, error.what());
    }
    // Refuses to append while the files differ from what was last loaded, since the profile list
    // shown to the user is then out of date.
    const std::optional<std::string> changedFile = onMain([&] { return changedAWSFileMessage(); });
    if (changedFile) {
        return failWith("Error", *changedFile);
    }
    // A token of blanks only becomes absent, so neither the trial nor the stored profile gets an
    // empty one. The name and both keys are passed on exactly as given.
    const std::string trimmed = trimmingWhitespaceAndNewlines(sessionToken);
    const std::optional<std::string> token = trimmed.empty() ? std::nullopt : std::optional(trimmed);
    AWSIdentity identity;
    try {
        identity = resolverFor(path).identity(accessKeyId, secretAccessKey, token);
    } catch (const std::exception& error) {
        return failWith(addCredentialsFailedTitle, error.what());
    }
    try {
        // Writing on the main thread keeps it from overlapping with refreshAWSProfiles, which
        // reads the same files there.
        onMain([&] {
            AWSProfileStore::appendStaticCredentialsProfile(name, accessKeyId, secretAccessKey, token, homeDirectory());
        });
    } catch (const std::exception& error) {
        return failWith(addCredentialsFailedTitle, error.what());
    }
    onMain([&] {
        // Comes first so that the list holds the new profile before it is selected, and so that
        // the write just made becomes the new date baseline.
        refreshAWSProfiles();
        setSelectedAWSProfileName(name);
        const std::optional<AWSAccountLabel> label = accountLabel(identity.accountId);
        awsProfileTestResult_ =
            AWSProfileTestResult{UUID::random(),     name,         std::nullopt,
                                 identity.accountId, identity.arn, label ? std::optional(label->label) : std::nullopt,
                                 std::nullopt,       Date::now()};
        changed(Member::awsProfileTestResult);
    });
    return true;
}

// Returns nothing when either the global switch or the container's own option is off; that is a
// normal launch without credentials, not an error. Failures to resolve the profile or start the
// server are thrown.
std::optional<AWSPreparedLaunch>
AWSOperations::prepareAWSCredentialProxyLaunch(const AWSContainerLaunchOptions& options) {
    if (!onMain([&] { return awsCredentialProxyEnabled_; }) || !options.enabled) {
        return std::nullopt;
    }
    const AWSResolvedLaunchContext context = resolveAWSLaunchContext(options.profileName, options.regionOverride);
    // The manager may only be called on the main thread. By now the identity is known, so a
    // profile that fails to resolve never gets a server.
    const AWSCredentialProxyHelperManager::StartedHelper started = onMain([&] {
        return environment_.manager->startHelper(context.profile.name, context.region, resolverFor(awsCLIBinaryPath_),
                                                 context.identity);
    });
    const std::string& region = context.region;
    // The grant's id lets the caller bind the server to the container once that has an id. The
    // read-only mount target must match the paths written into the runtime files. The region is
    // given under both names because AWS tools differ in which one they read: "eu-west-1" yields
    // AWS_REGION=eu-west-1 and AWS_DEFAULT_REGION=eu-west-1.
    return AWSPreparedLaunch{started.record.id,
                             {"--env", "AWS_CONFIG_FILE=/run/aws-credential-proxy/config", "--env",
                              "AWS_PROFILE=pallinor", "--env", "AWS_SDK_LOAD_CONFIG=1", "--env", "AWS_REGION=" + region,
                              "--env", "AWS_DEFAULT_REGION=" + region, "--volume",
                              started.record.tokenDirectory + ":/run/aws-credential-proxy:ro"}};
}

} // namespace pallinor
