// Finding the Docker socket from the current Docker context. The command runs off the main thread with a time-out
// of its own, so a hanging `docker` can neither freeze the window nor keep the detection going for ever.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/state/OffMain.h"

#include <QPointer>

namespace pallinor {

namespace {

constexpr double socketDetectionTimeoutSeconds = 10.0;
constexpr std::string_view detectionFailedTitle = "Socket Detection Failed";
// What the runner puts in place of every ill-formed sequence.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

} // namespace

QCoro::Task<> AppState::autodetectDockerSocket() {
    if (!dockerRuntimeLocation()) {
        setActiveError(ErrorPresentation("Docker Not Found", "Please set the Docker runtime location first."));
        co_return;
    }
    QPointer<AppState> self(this);
    const std::string executable = *dockerRuntimeLocation();
    const std::shared_ptr<CLIProcessRunning> runner = dependencies_.processRunner;
    auto work = offMain(*dependencies_.workerPool, [runner, executable] {
        return runner->run(executable, {"context", "inspect"}, std::nullopt, std::nullopt,
                           socketDetectionTimeoutSeconds);
    });
    std::optional<CLICommandResult> result;
    std::string failure;
    try {
        result = co_await work;
    } catch (const CLIProcessTimeoutError&) {
        failure = "docker context inspect did not finish within 10 seconds.";
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!self) {
        co_return;
    }
    if (!result) {
        setActiveError(ErrorPresentation(std::string(detectionFailedTitle), failure));
        co_return;
    }
    // Output that needed repair was not text: say nothing rather than guess at a location.
    if (result->stdout.find(replacementCharacter) != std::string::npos) {
        co_return;
    }
    const std::optional<std::string> location = DockerSocket::parseSocketPath(result->stdout);
    if (!location) {
        setActiveError(
            ErrorPresentation(std::string(detectionFailedTitle), "Could not parse docker context inspect output."));
        co_return;
    }
    saveDockerSocketLocation(*location);
    setActiveError(ErrorPresentation("Socket Detected", "Docker socket location: " + *location));
}

} // namespace pallinor
