// The Docker run form's run: its AWS grant and the create-and-start through the engine.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/base/AtomicFile.h"
#include "app/log/Logger.h"
#include "app/state/AppStateDockerBridge.h"
#include "app/state/FailureDescription.h"
#include "app/state/OffMain.h"

#include <QPointer>

#include <filesystem>
#include <system_error>

namespace pallinor {

namespace {

// Docker rows, selections and credential-server bindings use the short identifier the engine lists.
constexpr std::size_t listedIdentifierLength = 12;

// The identifier alone, no line break. The folder must exist: `docker run --cidfile` makes none either.
void writeCidfile(const std::string& path, const std::string& id) {
    // A bare name such as "run.cid" has no parent path, so the current folder is checked instead.
    // The error_code overload makes a folder that cannot be examined count as missing, and the
    // caller gets one kind of message.
    const std::filesystem::path target(path);
    std::error_code error;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                "no folder " + folder.string());
    }
    using std::filesystem::perms;
    writeFileAtomically(target, id, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

} // namespace

// The lambda captures aws_ and the options instead of this, so the worker does not reach into the
// state object. The long lane keeps a slow preparation away from the short calls.
QCoro::Task<std::optional<AWSPreparedLaunch>>
AppState::prepareAWSCredentialProxyLaunch(AWSContainerLaunchOptions options) {
    auto preparing = offMain(
        *dependencies_.workerPool,
        [operations = aws_, options = std::move(options)] {
            return operations->prepareAWSCredentialProxyLaunch(options);
        },
        WorkerPool::Lane::longCommand);
    std::optional<AWSPreparedLaunch> launch = co_await preparing;
    co_return launch;
}

// Creates and starts the container, then ties the prepared AWS launch to it, writes the identifier
// file, refreshes the list and reveals the new row. The batch flag is held for the whole run, so
// every container reads as busy until the end.
QCoro::Task<> AppState::runDockerContainer(std::string image, std::optional<std::string> name,
                                           DockerSocket::PullPolicy pullPolicy, std::string bodyData,
                                           std::optional<std::string> cidfilePath,
                                           std::optional<AWSPreparedLaunch> awsLaunch) {
    QPointer<AppState> self(this);
    setIsBatchActionRunning(true);
    DockerSocket::CreatedContainer created;
    std::exception_ptr failure;
    try {
        // With false, a restricted Docker navigation makes this fail at the co_await, inside the
        // try, and it is reported like any other failed run.
        auto running = withDockerSocket(
            false,
            [image, name, pullPolicy, bodyData](DockerSocket& socket) {
                Logger::shared().log("[AppState] Running docker container from image " + image + " via socket");
                return socket.runContainer(image, name, pullPolicy, bodyData);
            },
            WorkerPool::Lane::longCommand);
        created = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // The credential server was prepared before the run; with no container to bind it to, it
        // has to be stopped here.
        if (awsLaunch) {
            awsProxyManager_->stopHelper(awsLaunch->helperID);
        }
        const std::string description = describeFailure(failure);
        Logger::shared().log("[AppState] Docker run container failed: " + description);
        setActiveError(ErrorPresentation("Run Container Failed", description));
        setIsBatchActionRunning(false);
        co_return;
    }
    const std::string& id = created.id;
    Logger::shared().log("[AppState] Docker container created and started: " + id);
    for (const std::string& warning : created.warnings) {
        Logger::shared().log("[AppState] Docker warning: " + warning);
    }
    // A 64-character identifier is cut to its first 12; a shorter one is kept whole.
    const std::string listedID = id.substr(0, listedIdentifierLength);
    if (awsLaunch) {
        // Binding must use the listed form, because stopRuntimeContainer and
        // deleteRuntimeContainers later stop servers by row.id. A binding under the full
        // identifier would not match.
        awsProxyManager_->bind(awsLaunch->helperID, listedID);
    }
    // The file gets the full identifier. A failed write is only logged, since the container is
    // already running by then.
    if (cidfilePath && !cidfilePath->empty()) {
        try {
            writeCidfile(*cidfilePath, id);
        } catch (const std::exception& error) {
            Logger::shared().log("[AppState] Failed to write cidfile at " + *cidfilePath + ": " + error.what());
        }
    }
    // The refresh comes before the reveal so that the new container has a row to be revealed.
    QCoro::Task<> refreshing = refreshDockerContainers();
    co_await refreshing;
    if (!self) {
        co_return;
    }
    revealLaunchedContainer(listedID);
    setIsBatchActionRunning(false);
}

} // namespace pallinor
