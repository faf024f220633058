// DockerSocket: the typed client of the Docker Engine API over the engine's Unix socket, made for one operation
// (or one run, or one build) and let go afterwards. Every call blocks its thread and throws DockerSocketError,
// or DecodingError for a reply that is not the JSON it should be. One thread uses a socket at a time; any number
// of sockets may work at once. A build stream keeps the transport alive until it ends, so it outlives the socket.
//   DockerSocket docker("unix:///var/run/docker.sock");
//   for (const ContainerRow& row : docker.fetchContainers()) show(row);
#pragma once

#include "app/base/Date.h"
#include "app/base/Json.h"
#include "app/base/JsonReader.h"
#include "app/docker/DockerBuildOptions.h"
#include "app/docker/DockerCreateOptions.h"
#include "app/docker/DockerTransport.h"
#include "app/log/Logger.h"
#include "app/model/ContainerRow.h"
#include "app/model/ContainerStatsSnapshot.h"
#include "app/model/DockerInfoPayload.h"
#include "app/model/ImageRow.h"
#include "app/model/NetworkRow.h"
#include "app/model/VolumeRow.h"
#include "app/process/ChunkStream.h"

#include <chrono>
#include <initializer_list>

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

    // The run sheet's "--pull" values: "always", "missing", "never".
    enum class PullPolicy { always, missing, never };
    static std::string_view rawValue(PullPolicy policy);
    static std::optional<PullPolicy> pullPolicyFromRawValue(std::string_view text);
    // At most this many statistics samples are asked for at once: the engine takes about two seconds for each,
    // mostly waiting, so a refresh of a few dozen containers costs about one sample's time.
    static constexpr std::size_t concurrentStatsRequests = 32;

    // Containers and images.
    std::vector<ContainerRow> fetchContainers();
    std::vector<ImageRow> fetchImages();
    // A created container: its identifier and the engine's warnings about settings it did not apply.
    struct CreatedContainer {
        std::string id;
        std::vector<std::string> warnings;
    };
    // The new container; `name` is left out when empty.
    CreatedContainer createContainer(const std::optional<std::string>& name, const std::string& bodyData);
    // An already running container (304) is fine.
    void startContainer(const std::string& id);
    // Fails with apiError when the engine reports an error in its progress (a 200 reply), with the last one.
    void pullImage(const std::string& reference);
    // By tag, or by full image Id (see imageDeletionReference); the engine removes the image with its last tag.
    void deleteImage(const std::string& reference, bool force);
    // Pull as the policy says, create (pulling once more after a 404 unless `never`), start; the started
    // container with the create's warnings. A container whose start fails is left in place.
    CreatedContainer runContainer(const std::string& image, const std::optional<std::string>& name,
                                  PullPolicy pullPolicy, const std::string& bodyData);
    // A reference split at its last ":" unless a "/" follows it; "latest" when there is no tag.
    static std::pair<std::string, std::string> splitImageReference(const std::string& reference);

    // System information and events.
    DockerInfoPayload fetchInfo();
    DockerPluginSnapshot fetchPlugins();
    // The event lines from `since` (a local "yyyy-MM-ddTHH:mm:ss" time) until now, in the engine's order.
    std::vector<std::string> fetchSystemEvents(const std::optional<std::string>& since);
    // The start-time form of fetchSystemEvents, in local time; nothing for text that does not follow it.
    static std::optional<std::chrono::system_clock::time_point> parseEventsTimestamp(const std::string& text);
    static std::string formatEventsTimestamp(std::chrono::system_clock::time_point instant);

    // Networks and volumes.
    std::vector<NetworkRow> fetchNetworks();
    void createNetwork(const DockerNetworkCreateOptions& options);
    void deleteNetwork(const std::string& id);
    std::vector<VolumeRow> fetchVolumes();
    // The engine answers a name that exists with that volume, not with an error.
    void createVolume(const DockerVolumeCreateOptions& options);
    void deleteVolume(const std::string& id);

    // One sample of every running container, all with the time `at`, in listing order. A container that stops or
    // goes while it is sampled (a 404 or 409 for it) is left out; any other failure fails the call.
    std::vector<ContainerStatsSnapshot> fetchStats(Date at);

    // Image build. Throws before returning when the context cannot be archived or the query made; the stream then
    // yields the display text of the engine's progress, and ends with apiError when the build failed (after its
    // "Error: ..." line). `registerCancellation` receives, once and before the call returns, an action that ends
    // the stream and aborts the request from any thread.
    ChunkStream streamBuildImage(const DockerBuildOptions& options,
                                 const std::function<void(std::function<void()>)>& registerCancellation = {});

    // The `docker build` command line equivalent to a build, for the head of its log.
    static std::string makeBuildCommandString(const DockerBuildOptions& options, const std::string& executablePath);

    // The "Host" of the first context's docker endpoint in `docker context inspect` output, or nothing.
    static std::optional<std::string> parseSocketPath(std::string_view contextInspectOutput);

private:
    // The standard request: JSON content type, a 5-second head deadline, 64 MiB.
    DockerTransportReply send(const std::string& method, const std::string& path,
                              const std::optional<std::string>& body = std::nullopt,
                              std::int64_t timeoutSeconds = requestTimeoutSeconds);
    // apiError with the engine's message unless the status is one of `accepted` (empty: any of 200 to 299).
    static const DockerTransportReply& requireStatus(const DockerTransportReply& reply,
                                                     std::initializer_list<int> accepted = {});
    // GET of a JSON list of objects, read into rows by one of DockerRows' list readers. The reply's text goes as
    // soon as it is read, before the rows are handed on.
    template<class Row>
    std::vector<Row> requestJSON(const std::string& path, std::vector<Row> (*readRows)(std::string_view)) {
        const DockerTransportReply reply = send("GET", path);
        return readRows(requireStatus(reply).data);
    }
    template<class T>
    T requestDecodable(const std::string& path) {
        return decodeJson<T>(requireStatus(send("GET", path)).data);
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

    // Nothing for a container that is gone or no longer running.
    std::optional<ContainerStatsSnapshot> fetchContainerStats(const std::string& id, Date at);

    std::string socketPath_;
    Logger& logger_;
    std::shared_ptr<DockerTransport> transport_;
};

} // namespace pallinor
