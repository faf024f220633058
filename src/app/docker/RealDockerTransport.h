// RealDockerTransport: the Docker transport on libcurl, one easy handle per request on the calling thread (a
// stream's request on a thread of its own). The head deadline, the low-speed limit on execute's body and
// cancellation are checked in libcurl's progress callback, which runs at least once a second even while nothing
// arrives.
// Logs every request as "[DockerSocket] <method> <path>" (with " body=<N bytes <type>>" for a body, never its
// content) and every reply of execute with its status and text, cut after loggedReplyLimitBytes; streamed replies
// are not logged.
// A stream ends with DockerSocketError connectionFailed when it fails before the reply head, and with a plain
// std::runtime_error carrying libcurl's description when its body fails after the head (cut off, or a failure
// reply too large to read). Its lines keep a "\r" before the "\n".
// A stream's thread holds copies of what it needs, not the transport, and ends when the reply ends or the
// stream's consumer goes; the logger given must outlive every stream.
//   auto transport = std::make_shared<RealDockerTransport>("unix:///var/run/docker.sock");
//   ChunkStream lines = transport->executeStreaming("POST", "/v1.40/build?...", tar, "application/x-tar", 900);
#pragma once

#include "app/docker/DockerTransport.h"
#include "app/log/Logger.h"

#include <chrono>
#include <string>

namespace pallinor {

// After the reply head, execute's body must bring at least `bytes` in every `period`, or the call fails: the head
// deadline alone would let a peer that drips its body hold a call for ever, and a deadline on the whole body would cut
// off an image pull, whose body is its progress for as long as the pull runs.
struct DockerReplyLowSpeedLimit {
    std::size_t bytes = 1024;
    std::chrono::milliseconds period{20'000};
};

class RealDockerTransport : public DockerTransport {
public:
    // Only the error bodies of failed streams are read whole, up to this size.
    static constexpr std::size_t streamErrorBodyLimitBytes = 268'435'456;
    // A reply's text in the log stops after this many bytes, followed by the whole size.
    static constexpr std::size_t loggedReplyLimitBytes = 4096;

    // `socketPath` is a file-system path, or "unix://" followed by one; nothing is checked until a request.
    explicit RealDockerTransport(std::string socketPath, Logger& logger = Logger::shared(),
                                 DockerReplyLowSpeedLimit lowSpeedLimit = {});
    RealDockerTransport(const RealDockerTransport&) = delete;
    RealDockerTransport& operator=(const RealDockerTransport&) = delete;

    const std::string& socketPath() const { return socketPath_; }

    DockerTransportReply execute(const std::string& method, const std::string& path,
                                 const std::optional<std::string>& body, const std::string& contentType,
                                 std::int64_t timeoutSeconds, std::size_t responseLimitBytes) override;

    ChunkStream executeStreaming(const std::string& method, const std::string& path, std::optional<std::string> body,
                                 const std::string& contentType, std::int64_t timeoutSeconds) override;

private:
    std::string socketPath_;
    Logger& logger_;
    DockerReplyLowSpeedLimit lowSpeedLimit_;
};

} // namespace pallinor
