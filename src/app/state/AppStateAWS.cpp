// The AWS side of the state: AWSOperations keeps the AWS settings and state, and AppState republishes each of
// its members under the same name, turning the operations' change reports into changed(field). The
// credential servers' records are mirrored into awsActiveHelpers, always in a later turn of the event loop.
#include "app/state/AppState.h"

#include "app/state/OffMain.h"

#include <QPointer>

#include <utility>

namespace pallinor {

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a member added
// to AWSOperations without a case here.
AppStateField publishedField(AWSOperations::Member member) {
    using Member = AWSOperations::Member;
    switch (member) {
    case Member::awsCredentialProxyEnabled:
        return AppStateField::awsCredentialProxyEnabled;
    case Member::awsResolverMode:
        return AppStateField::awsResolverMode;
    case Member::awsCLIBinaryPath:
        return AppStateField::awsCLIBinaryPath;
    case Member::awsCLIVersion:
        return AppStateField::awsCLIVersion;
    case Member::awsDefaultRegion:
        return AppStateField::awsDefaultRegion;
    case Member::awsAccountLabels:
        return AppStateField::awsAccountLabels;
    case Member::awsProfiles:
        return AppStateField::awsProfiles;
    case Member::selectedAWSProfileName:
        return AppStateField::selectedAWSProfileName;
    case Member::awsProfileTestResult:
        return AppStateField::awsProfileTestResult;
    }
    // Reached only by a value outside the cases above; it gives every path a return, and such a
    // value would be reported as a change of awsProfileTestResult.
    return AppStateField::awsProfileTestResult;
}

} // namespace

AWSOperations::Environment AppState::awsEnvironment() {
    // Called from workers: the steps go through the hand-off, which refuses them once the state stops or goes.
    AWSOperations::MainThreadExecutor mainThread = [handOff = mainThreadHandOff_](std::function<void()> work) {
        handOff->post(std::move(work));
    };
    // QPointer reads as null once the state is destroyed, so an alert raised after that is
    // dropped. The test and the call are two steps, so the sink belongs on the state's own thread.
    QPointer<AppState> self(this);
    AWSOperations::AlertSink alert = [self](const std::string& title, const std::string& message) {
        if (self) {
            self->setActiveError(ErrorPresentation(title, message));
        }
    };
    AWSOperations::Environment environment{dependencies_.userDefaults, std::move(alert), std::move(mainThread),
                                           awsProxyManager_};
    environment.homeDirectory = dependencies_.awsHomeDirectory;
    // A snapshot taken when the environment is built: a fixture set on the state later does not
    // alter this flag.
    environment.uiTestFixtureActive = uiTestFixture_.has_value();
    return environment;
}

void AppState::bindAWSOperations() {
    // The setters below emit nothing themselves; a changed value is announced when the operations
    // report it through this handler.
    aws_->setChangeHandler([this](AWSOperations::Member member) { fieldChanged(publishedField(member)); });
}

void AppState::bindAWSActiveHelpers() {
    // The observer is set before the current records are read, so a change that falls between the
    // two statements still reaches the mirror. Without the first delivery, records that already
    // exist would wait for the next report.
    awsProxyManager_->setRecordsObserver(
        [this](const std::vector<AWSCredentialProxyRecord>& records) { deliverAWSActiveHelpers(records); });
    deliverAWSActiveHelpers(awsProxyManager_->records());
}

// Takes the records by value because the queued call runs after the observer's reference may have
// gone; the lambda owns its copy and, being mutable, can move it on.
void AppState::deliverAWSActiveHelpers(std::vector<AWSCredentialProxyRecord> records) {
    // Queued to the state itself: a delivery still pending when it goes is dropped with it.
    QMetaObject::invokeMethod(
        this, [this, records = std::move(records)]() mutable { setAWSActiveHelpers(std::move(records)); },
        Qt::QueuedConnection);
}

bool AppState::awsCredentialProxyEnabled() const {
    return aws_->awsCredentialProxyEnabled();
}

void AppState::setAWSCredentialProxyEnabled(bool enabled) {
    // Setting the value already held stops here, so the operations get no call. The other setters
    // below keep the same rule.
    if (enabled != aws_->awsCredentialProxyEnabled()) {
        aws_->setAWSCredentialProxyEnabled(enabled);
    }
}

AWSCredentialResolverMode AppState::awsResolverMode() const {
    return aws_->awsResolverMode();
}

void AppState::setAWSResolverMode(AWSCredentialResolverMode mode) {
    if (mode != aws_->awsResolverMode()) {
        aws_->setAWSResolverMode(mode);
    }
}

const std::string& AppState::awsCLIBinaryPath() const {
    return aws_->awsCLIBinaryPath();
}

void AppState::setAWSCLIBinaryPath(std::string path) {
    // The comparison has to come before the move, which may leave path empty.
    if (path != aws_->awsCLIBinaryPath()) {
        aws_->setAWSCLIBinaryPath(std::move(path));
    }
}

const std::optional<std::string>& AppState::awsCLIVersion() const {
    return aws_->awsCLIVersion();
}

const std::string& AppState::awsDefaultRegion() const {
    return aws_->awsDefaultRegion();
}

void AppState::setAWSDefaultRegion(std::string region) {
    if (region != aws_->awsDefaultRegion()) {
        aws_->setAWSDefaultRegion(std::move(region));
    }
}

const std::vector<AWSAccountLabel>& AppState::awsAccountLabels() const {
    return aws_->awsAccountLabels();
}

void AppState::setAWSAccountLabels(std::vector<AWSAccountLabel> labels) {
    // Vectors compare element by element in order, so the same labels rearranged, say A, B to B,
    // A, count as a change.
    if (labels != aws_->awsAccountLabels()) {
        aws_->setAWSAccountLabels(std::move(labels));
    }
}

const std::vector<AWSProfile>& AppState::awsProfiles() const {
    return aws_->awsProfiles();
}

const std::optional<std::string>& AppState::selectedAWSProfileName() const {
    return aws_->selectedAWSProfileName();
}

void AppState::setSelectedAWSProfileName(std::optional<std::string> name) {
    // No selection and an empty name are different values here: going from a name to nullopt is
    // passed on, while nullopt over nullopt is skipped.
    if (name != aws_->selectedAWSProfileName()) {
        aws_->setSelectedAWSProfileName(std::move(name));
    }
}

const std::optional<AWSProfileTestResult>& AppState::awsProfileTestResult() const {
    return aws_->awsProfileTestResult();
}

// QCoro tasks start at once, so the check and the mark both run before the caller gets the task
// back, and two calls in a row for one name cannot both start a test. The second returns nullopt,
// which therefore does not by itself show that a test ran.
QCoro::Task<std::optional<std::string>> AppState::testAWSProfile(AWSProfile profile) {
    // The mark lives here, not in a page, so a page built while the test runs holds off a second `aws` too.
    if (awsProfilesUnderTest().contains(profile.name)) {
        co_return std::nullopt;
    }
    // Copied before profile is moved into the worker's lambda, since the name is needed again to
    // take the mark off.
    const std::string name = profile.name;
    IdentifierSet marked = awsProfilesUnderTest();
    marked.insert(name);
    setAWSProfilesUnderTest(std::move(marked));
    // The worker gets its own copy of the aws_ handle and owns the profile, so it never goes
    // through the state's members.
    auto testing = offMain(
        *dependencies_.workerPool,
        [operations = aws_, profile = std::move(profile)] { return operations->testAWSProfile(profile); },
        WorkerPool::Lane::longCommand);
    std::optional<std::string> failure = co_await testing;
    // Read afresh, because other tests may have started or ended during the wait. If A is marked
    // and then B, the set is A, B when A finishes, and B must stay; writing back a set kept from
    // before the wait would lose it.
    IdentifierSet unmarked = awsProfilesUnderTest();
    unmarked.erase(name);
    setAWSProfilesUnderTest(std::move(unmarked));
    co_return failure;
}

// Completion means only that the worker's call has returned; the task carries no result. Unlike
// the profile test, nothing here holds off a second call for the same profile.
QCoro::Task<> AppState::runAWSSSOLogin(AWSProfile profile) {
    auto signingIn = offMain(
        *dependencies_.workerPool,
        [operations = aws_, profile = std::move(profile)] { operations->runAWSSSOLogin(profile); },
        WorkerPool::Lane::longCommand);
    co_await signingIn;
}

// The strings are taken by value so that the coroutine owns them whatever the caller does next,
// then moved into the worker's lambda. The result is the operations' own answer, unchanged.
QCoro::Task<bool> AppState::addAWSStaticCredentialsProfile(std::string name, std::string accessKeyId,
                                                           std::string secretAccessKey, std::string sessionToken) {
    auto adding = offMain(
        *dependencies_.workerPool,
        [operations = aws_, name = std::move(name), accessKeyId = std::move(accessKeyId),
         secretAccessKey = std::move(secretAccessKey), sessionToken = std::move(sessionToken)] {
            return operations->addAWSStaticCredentialsProfile(name, accessKeyId, secretAccessKey, sessionToken);
        },
        WorkerPool::Lane::longCommand);
    const bool added = co_await adding;
    co_return added;
}

QCoro::Task<AWSResolvedLaunchContext> AppState::resolveAWSLaunchContext(std::string profileName,
                                                                        std::string regionOverride) {
    // The override is handed on as given, and how it weighs against the profile is settled in the
    // operations. The context goes back to the caller alone and is not stored in the state here.
    auto resolving = offMain(
        *dependencies_.workerPool,
        [operations = aws_, profileName = std::move(profileName), regionOverride = std::move(regionOverride)] {
            return operations->resolveAWSLaunchContext(profileName, regionOverride);
        },
        WorkerPool::Lane::longCommand);
    AWSResolvedLaunchContext context = co_await resolving;
    co_return context;
}

} // namespace pallinor
