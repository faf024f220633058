// EngineSleepers: what the engine benchmarks share: the private engine's socket (PALLINOR_TEST_DOCKER_SOCKET),
// a logger that writes nothing, the removal of containers a benchmark made, and running containers made for a
// statistics benchmark (busybox:local sleeping) and removed when they go.
//   const RunningSleepers sleepers(engineSocket(), 20);
#pragma once

#include "app/base/Json.h"
#include "app/docker/DockerSocket.h"
#include "app/log/Logger.h"
#include "app/process/RealCLIProcessRunner.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor::bench {

inline const char* engineSocket() {
    const char* socket = std::getenv("PALLINOR_TEST_DOCKER_SOCKET");
    return socket != nullptr && *socket != '\0' ? socket : nullptr;
}

inline Logger& quietLogger() {
    static Logger logger(
        std::nullopt, [] { return std::chrono::system_clock::now(); }, [](std::string_view) {});
    return logger;
}

inline void removeContainers(const char* socket, const std::vector<std::string>& ids) {
    std::vector<std::string> arguments = {"-H", std::string("unix://") + socket, "rm", "-f"};
    arguments.insert(arguments.end(), ids.begin(), ids.end());
    RealCLIProcessRunner().run("/usr/local/bin/docker", arguments, std::nullopt, std::nullopt, 120.0);
}

class RunningSleepers {
public:
    // Each sleeps `seconds`, longer than the benchmark that uses it runs.
    RunningSleepers(const char* socket, int count, int seconds = 300)
        : socket_(socket) {
        DockerSocket docker(socket, quietLogger());
        const std::string body =
            dumpJson(Json{{"Image", "busybox:local"}, {"Cmd", {"sleep", std::to_string(seconds)}}});
        for (int index = 0; index < count; ++index) {
            ids_.push_back(docker.createContainer(std::nullopt, body).id);
            docker.startContainer(ids_.back());
        }
    }
    ~RunningSleepers() { removeContainers(socket_, ids_); }
    RunningSleepers(const RunningSleepers&) = delete;
    RunningSleepers& operator=(const RunningSleepers&) = delete;

    const std::vector<std::string>& ids() const { return ids_; }

private:
    const char* socket_;
    std::vector<std::string> ids_;
};

} // namespace pallinor::bench
