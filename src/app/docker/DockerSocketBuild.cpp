#include "app/docker/DockerBuildContext.h"
#include "app/docker/DockerBuildOutput.h"
#include "app/docker/DockerBuildRequest.h"
#include "app/docker/DockerSocket.h"
#include "app/docker/DockerSocketError.h"

#include <stop_token>
#include <thread>

namespace pallinor {
namespace {

// Passes the engine's lines on as display text; a reported error ends the stream as failed after its line.
void relayBuildOutput(ChunkStream& lines, const ChunkSink& sink, std::stop_token stop) {
    std::optional<std::string> failure;
    while (std::optional<std::string> line = lines.next(stop)) {
        std::optional<std::string> text = formatBuildOutputLine(*line);
        if (!text) {
            continue;
        }
        if (text->starts_with("Error: ")) {
            if (auto error = buildErrorText(*line)) {
                failure = std::move(error);
            }
        }
        if (!sink.yield(std::move(*text))) {
            return;
        }
    }
    if (stop.stop_requested()) {
        sink.finish();
    } else if (failure) {
        // The engine reports a failed build inside its 200 reply; the history must record a failure.
        sink.fail(std::make_exception_ptr(DockerSocketError::apiError(200, *failure)));
    } else {
        sink.finish();
    }
}

} // namespace

std::string DockerSocket::makeBuildCommandString(const DockerBuildOptions& options, const std::string& executablePath) {
    return pallinor::makeBuildCommandString(options, executablePath);
}

ChunkStream DockerSocket::streamBuildImage(const DockerBuildOptions& options,
                                           const std::function<void(std::function<void()>)>& registerCancellation) {
    const std::string dockerfile = dockerfileRelativePath(options.dockerfilePath, options.contextDirectoryPath);
    std::string archive = makeBuildContextTar(options.contextDirectoryPath, dockerfile);
    const std::string path = makeBuildPath(options);

    auto [stream, sink] = ChunkStream::make();
    std::stop_source cancellation;
    sink.setOnTermination([cancellation]() mutable { cancellation.request_stop(); });
    if (registerCancellation) {
        registerCancellation([cancellation]() mutable { cancellation.request_stop(); });
    }
    // The thread keeps the transport alive for as long as the reply streams; it ends with the reply, or when the
    // stop request has ended the inner stream, whose request then aborts within a second.
    std::thread([transport = transport_, path, archive = std::move(archive), sink = sink,
                 stop = cancellation.get_token()]() mutable {
        try {
            ChunkStream lines =
                transport->executeStreaming("POST", path, std::move(archive), "application/x-tar", buildTimeoutSeconds);
            relayBuildOutput(lines, sink, stop);
        } catch (...) {
            sink.fail(std::current_exception());
        }
    }).detach();
    return std::move(stream);
}

} // namespace pallinor
