// The Registries page: the container system's list from its command line, Docker's from the engine's system
// information and the client configuration file, and the two logins.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppStateDockerBridge.h"

#include "app/container/ContainerCLICommands.h"
#include "app/docker/DockerCLI.h"
#include "app/log/Logger.h"
#include "app/model/DockerRegistryRows.h"
#include "app/state/FailureDescription.h"
#include "app/state/RegistryLoginError.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pallinor {

namespace {

constexpr double registryLoginTimeoutSeconds = 5;

// Where `docker login` writes, as `docker` finds it: $DOCKER_CONFIG/config.json when that is set, else
// ~/.docker/config.json; nothing without either.
std::optional<std::filesystem::path> dockerConfigPath() {
    if (const char* folder = std::getenv("DOCKER_CONFIG"); folder != nullptr && *folder != '\0') {
        return std::filesystem::path(folder) / "config.json";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(home) / ".docker" / "config.json";
}

// The configuration file's rows; none when it does not exist. Throws when it cannot be read or is not JSON.
std::vector<RegistryRow> loadDockerConfigRegistries(const std::optional<std::filesystem::path>& path) {
    if (!path || !std::filesystem::exists(*path)) {
        return {};
    }
    std::ifstream file(*path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        throw std::runtime_error("Could not read " + path->string());
    }
    return dockerConfigRegistryRows(text.str());
}

} // namespace

QCoro::Task<> AppState::refreshContainerRegistries() {
    QPointer<AppState> self(this);
    std::optional<std::vector<RegistryRow>> rows;
    std::exception_ptr failure;
    auto fetch = offMain(*dependencies_.workerPool, [] { return ContainerCLI::fetchRegistries(); });
    try {
        rows = co_await fetch;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (rows) {
        setContainerRegistries(std::move(*rows));
        markContainerAvailable();
        co_return;
    }
    // This page's rule in either mode: only the command's exit status 1 means the runtime is not there.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        if (isCommandExitCodeOne(error)) {
            markContainerUnavailable();
        }
    } catch (...) {
        // Not a command's failure: nothing to mark, only the log line below.
    }
    Logger::shared().log("[AppState] Error fetching Container registries: " + describeFailure(failure));
    setContainerRegistries({});
}

QCoro::Task<> AppState::refreshDockerRegistries() {
    QPointer<AppState> self(this);
    std::vector<RegistryRow> rows;
    std::exception_ptr failure;
    QCoro::Task<DockerInfoPayload> info =
        withDockerSocket(false, [](DockerSocket& socket) { return socket.fetchInfo(); });
    try {
        const DockerInfoPayload payload = co_await info;
        rows = dockerInfoRegistryRows(payload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        Logger::shared().log("[AppState] Error fetching Docker registries via socket: " + describeFailure(failure));
    } else {
        Logger::shared().log("[AppState] Fetched " + std::to_string(rows.size()) + " docker registries via socket");
    }
    std::exception_ptr configFailure;
    std::vector<RegistryRow> configRows;
    auto load =
        offMain(*dependencies_.workerPool, [path = dockerConfigPath()] { return loadDockerConfigRegistries(path); });
    try {
        configRows = co_await load;
    } catch (...) {
        configFailure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (configFailure) {
        Logger::shared().log("[AppState] Error loading Docker config registries: " + describeFailure(configFailure));
    }
    rows.insert(rows.end(), std::make_move_iterator(configRows.begin()), std::make_move_iterator(configRows.end()));
    setDockerRegistries(std::move(rows));
}

std::vector<RegistryRow> AppState::allRegistries() const {
    std::vector<RegistryRow> rows = containerRegistries();
    rows.insert(rows.end(), dockerRegistries().begin(), dockerRegistries().end());
    return rows;
}

QCoro::Task<> AppState::loginToDockerRegistry(std::optional<std::string> server, std::string username,
                                              std::string password) {
    QPointer<AppState> self(this);
    if (dockerRuntimeLocation()) {
        DockerCLI::setDockerRuntimePath(*dockerRuntimeLocation());
    }
    auto login = offMain(
        *dependencies_.workerPool,
        [server = std::move(server), username = std::move(username), password = std::move(password)] {
            DockerCLI::loginRegistry(server, username, password, registryLoginTimeoutSeconds);
        },
        WorkerPool::Lane::longCommand);
    co_await login;
    if (!self) {
        co_return;
    }
    QCoro::Task<> refresh = refreshCurrentMenu(true);
    co_await refresh;
}

QCoro::Task<> AppState::loginToContainerRegistry(std::string server, std::string username, std::string password,
                                                 std::optional<std::string> scheme) {
    QPointer<AppState> self(this);
    const std::string trimmedServer = trimmingWhitespaceAndNewlines(server);
    if (trimmedServer.empty()) {
        throw RegistryLoginError::serverRequired();
    }
    if (containerRuntimeLocation()) {
        ContainerCLI::setContainerRuntimePath(*containerRuntimeLocation());
    }
    std::vector<std::string> arguments = {"registry", "login", "--username", trimmingWhitespaceAndNewlines(username),
                                          "--password-stdin"};
    if (scheme && !trimmingWhitespaceAndNewlines(*scheme).empty()) {
        arguments.insert(arguments.end(), {"--scheme", trimmingWhitespaceAndNewlines(*scheme)});
    }
    arguments.push_back(trimmedServer);
    // The password travels on standard input only, so no argument list or log line holds it.
    auto login = offMain(
        *dependencies_.workerPool,
        [arguments = std::move(arguments), input = std::move(password) + "\n"] {
            ContainerCLI::run(arguments, input, registryLoginTimeoutSeconds);
        },
        WorkerPool::Lane::longCommand);
    co_await login;
    if (!self) {
        co_return;
    }
    QCoro::Task<> refresh = refreshCurrentMenu(true);
    co_await refresh;
}

} // namespace pallinor
