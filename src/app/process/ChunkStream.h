// ChunkStream: text chunks handed from a producer (a process's pipes, an HTTP reply) to one consumer, with
// unbounded buffering: the producer never waits and nothing is dropped while the consumer reads.
// The stream ends when the producer finishes it, with or without an error, or when the consumer goes: it is
// destroyed, or its stop token is triggered while it waits. Either way the termination action runs exactly
// once, so the producer can kill its process or abort its request.
// The sink may be used from any thread; the stream belongs to one consumer thread at a time.
//   auto [stream, sink] = ChunkStream::make();
//   sink.setOnTermination([process] { process->terminate(); });
//   while (auto chunk = stream.next(stopToken)) append(*chunk);   // rethrows the producer's error at the end
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace pallinor {

namespace detail {
struct ChunkStreamState;
}

class ChunkSink {
public:
    // False once the stream has ended (finished, or the consumer went); the chunk is then dropped.
    bool yield(std::string chunk) const;
    // The chunks in order, as one hand-over: one lock, and one wake-up of the consumer at most.
    bool yieldEach(std::vector<std::string> chunks) const;
    void finish() const;
    void fail(std::exception_ptr error) const;
    // Runs at once when the stream has already ended.
    void setOnTermination(std::function<void()> action) const;
    bool isTerminated() const;

private:
    friend class ChunkStream;
    explicit ChunkSink(std::shared_ptr<detail::ChunkStreamState> state)
        : state_(std::move(state)) {}
    std::shared_ptr<detail::ChunkStreamState> state_;
};

class ChunkStream {
public:
    static std::pair<ChunkStream, ChunkSink> make();
    // A stream that has already ended with that one error: for producers that fail before they start.
    static ChunkStream failed(std::exception_ptr error);

    ChunkStream(ChunkStream&&) noexcept = default;
    ChunkStream& operator=(ChunkStream&& other) noexcept;
    ChunkStream(const ChunkStream&) = delete;
    ChunkStream& operator=(const ChunkStream&) = delete;
    ~ChunkStream();

    // Blocks until a chunk is there or the stream ends. At the end gives nothing, or rethrows the
    // producer's error once the buffered chunks are read. A stop request ends the stream for good.
    std::optional<std::string> next(std::stop_token stop = {});
    // Reads to the end; the chunks joined.
    std::string collect(std::stop_token stop = {});
    // Ends the stream from the consumer's side, as dropping it does.
    void cancel();

private:
    explicit ChunkStream(std::shared_ptr<detail::ChunkStreamState> state)
        : state_(std::move(state)) {}
    std::shared_ptr<detail::ChunkStreamState> state_;
};

} // namespace pallinor
