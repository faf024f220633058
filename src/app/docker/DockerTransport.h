// DockerTransport: one HTTP/1.1 request to the Docker Engine over its Unix socket. It knows nothing of the
// engine's paths or JSON: callers give the method, the target (already percent-encoded), the body and the
// limits, and judge the status themselves. RealDockerTransport is the implementation; tests put their own in
// DockerSocket's place.
// Both calls may be made from any thread at once. execute blocks until the whole reply is in memory and throws
// DockerSocketError, or JobStoppedError within a second of a stop of the calling thread's job (JobStop.h);
// executeStreaming returns at once a stream of the reply's lines.
//   DockerTransportReply reply = transport.execute("GET", "/v1.40/info", std::nullopt, "application/json", 5,
//                                                  64 * 1024 * 1024);
//   if (reply.status == 200) use(reply.data);
#pragma once

#include "app/process/ChunkStream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pallinor {

struct DockerTransportReply {
    int status = 0;
    std::string data;
};

class DockerTransport {
public:
    virtual ~DockerTransport() = default;

    // `timeoutSeconds` bounds only the wait for the reply head; the body is then read to its end, which may take long
    // (an image pull's body is its progress), though a body that stalls fails with connectionFailed. A body over
    // `responseLimitBytes` (declared, or counted as it arrives) fails with connectionFailed. Any status is returned.
    virtual DockerTransportReply execute(const std::string& method, const std::string& path,
                                         const std::optional<std::string>& body, const std::string& contentType,
                                         std::int64_t timeoutSeconds, std::size_t responseLimitBytes) = 0;

    // The reply body of a 200 reply as lines (without "\n"), the text after the last line feed as the last element
    // even when empty. Any other status ends the stream with apiError and the engine's message, yielding nothing.
    // Ending the stream from the consumer's side (dropping it, a stop request) aborts the request within a second.
    virtual ChunkStream executeStreaming(const std::string& method, const std::string& path,
                                         std::optional<std::string> body, const std::string& contentType,
                                         std::int64_t timeoutSeconds) = 0;
};

} // namespace pallinor
