// Running the selected image: always through the `container` command line, in both backend modes. A failure is
// only logged; the run form shows nothing of it.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/container/ContainerCLI.h"
#include "app/container/ContainerCLIArguments.h"
#include "app/log/Logger.h"
#include "app/state/FailureDescription.h"
#include "app/state/ImageRunArguments.h"
#include "app/state/OffMain.h"

#include <QPointer>

#include <algorithm>

namespace pallinor {

// Starts a container from the selected image and ties the result back to the state. The container
// IDs are taken before the launch, since recordCreatedContainer gets them along with the ID read
// from the command's output. Then come the variables of the chosen environment, the optional AWS
// preparation, the run itself and the display of the new container. A failure in the AWS step or
// the run is held in one exception pointer, so both reach the same log line and the lowering of
// the busy flag.
QCoro::Task<> AppState::runSelectedImage(std::vector<std::string> extraArguments, std::optional<UUID> environmentID,
                                         std::optional<AWSContainerLaunchOptions> awsOptions, bool detached) {
    QPointer<AppState> self(this);
    const std::optional<ImageRow> image = selectedImage();
    if (!image) {
        co_return;
    }
    const std::string imageName = image->name;
    QCoro::Task<IdentifierSet> tracking = currentContainerIDsForTracking();
    const IdentifierSet previousIDs = co_await tracking;
    if (!self) {
        co_return;
    }
    std::vector<EnvVarItemData> variables;
    if (environmentID) {
        const std::vector<Environment>& saved = environments();
        const auto found = std::find_if(saved.begin(), saved.end(), [&](const Environment& environment) {
            return environment.id == *environmentID;
        });
        if (found == saved.end()) {
            Logger::shared().log("[AppState] Run image skipped: selected environment could not be found.");
            co_return;
        }
        // A copy, as a reference into the saved environments might not last through the waits that
        // follow.
        variables = found->variables;
    }
    // Raised only here, so the early exits above have no flag to lower.
    setIsImageRunActionRunning(true);
    std::optional<AWSPreparedLaunch> launch;
    std::exception_ptr failure;
    if (awsOptions) {
        QCoro::Task<std::optional<AWSPreparedLaunch>> preparing = prepareAWSCredentialProxyLaunch(*awsOptions);
        try {
            launch = co_await preparing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
    }
    // If the AWS step failed, the container is not started at all, rather than started without the
    // arguments that step was to supply.
    if (!failure) {
        const std::vector<std::string> arguments = imageRunArguments(
            variables, launch ? launch->arguments : std::vector<std::string>{}, extraArguments, detached, imageName);
        auto running = offMain(
            *dependencies_.workerPool, [arguments] { return ContainerCLI::run(arguments); },
            WorkerPool::Lane::longCommand);
        std::optional<std::string> output;
        try {
            output = co_await running;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        if (!failure) {
            QCoro::Task<std::optional<std::string>> recording = recordCreatedContainer(
                previousIDs, ObjectCreatorCommand::container, ContainerCLI::createdContainerID(*output));
            const std::optional<std::string> createdID = co_await recording;
            if (!self) {
                co_return;
            }
            if (createdID) {
                if (launch) {
                    awsProxyManager_->bind(launch->helperID, *createdID);
                }
                revealLaunchedContainer(*createdID);
            }
        } else if (launch) {
            // The run failed, so there is no container ID to bind the helper to, and it is stopped
            // here instead.
            awsProxyManager_->stopHelper(launch->helperID);
        }
    }
    if (failure) {
        Logger::shared().log("[AppState] Run image failed: " + describeFailure(failure));
    }
    setIsImageRunActionRunning(false);
}

} // namespace pallinor
