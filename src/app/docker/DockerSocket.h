// DockerSocket: the typed client of the Docker Engine API over the engine's Unix socket, made for one operation
// (or one run, or one build) and let go afterwards. Every call blocks its thread and throws DockerSocketError,
// or DecodingError for a reply that is not the JSON it should be. One thread uses a socket at a time; any number
// of sockets may work at once. A build stream keeps the transport alive until it ends, so it outlives the socket.
//   DockerSocket docker("unix:///var/run/docker.sock");
//   for (const ContainerRow& row : docker.fetchContainers()) show(row);
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"
#include "app/docker/DockerBuildOptions.h"
#include "app/docker/DockerTransport.h"
#include "app/model/ChunkStream.h"
#include "app/model/Logger.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class DockerSocket {
public:
    static constexpr std::string_view apiVersionPrefix = "/v1.40";
    static constexpr std::int64_t requestTimeoutSeconds = 5;
    // The engine sends a pull's reply head only once the registry has answered.
    static constexpr std::int64_t pullTimeoutSeconds = 300;
    static constexpr std::int64_t buildTimeoutSeconds = 900;
    static constexpr std::size_t responseLimitBytes = 67'108'864;

    // Never fails: a bad location shows at the first request. The logger must outlive the socket's streams.
    explicit DockerSocket(std::string socketPath, Logger& logger = Logger::shared());
    DockerSocket(const DockerSocket&) = delete;
    DockerSocket& operator=(const DockerSocket&) = delete;

    const std::string& socketPath() const { return socketPath_; }
    const std::shared_ptr<DockerTransport>& transport() const { return transport_; }
    void setTransport(std::shared_ptr<DockerTransport> transport) { transport_ = std::move(transport); }

    // Image build. Throws before returning when the context cannot be archived or the query made; the stream then
    // yields the display text of the engine's progress, and ends with apiError when the build failed (after its
    // "Error: ..." line). `registerCancellation` receives, once and before the call returns, an action that ends
    // the stream and aborts the request from any thread.
    ChunkStream streamBuildImage(const DockerBuildOptions& options,
                                 const std::function<void(std::function<void()>)>& registerCancellation = {});

    // The "Host" of the first context's docker endpoint in `docker context inspect` output, or nothing.
    static std::optional<std::string> parseSocketPath(std::string_view contextInspectOutput);

private:
    // The standard request (5 s head deadline, 64 MiB); throws apiError for a status outside [first, last].
    DockerTransportReply request(const std::string& method, const std::string& path,
                                 const std::optional<std::string>& body, int firstAccepted, int lastAccepted,
                                 std::int64_t timeoutSeconds = requestTimeoutSeconds);
    // GET of a JSON list of objects; invalidResponse "Expected JSON array" for anything else.
    std::vector<Json> requestJSON(const std::string& path);
    template<class T>
    T requestDecodable(const std::string& path) {
        return decodeJson<T>(request("GET", path, std::nullopt, 200, 299).data);
    }
    // `read` of the path without the version prefix, and once more with it when that fails in any way.
    template<class Read>
    auto unversionedFirst(const std::string& path, Read read) {
        try {
            return read(path);
        } catch (const std::exception&) {
            return read(std::string(apiVersionPrefix) + path);
        }
    }

    std::string socketPath_;
    std::shared_ptr<DockerTransport> transport_;
};

} // namespace pallinor
