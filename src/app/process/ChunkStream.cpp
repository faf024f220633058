#include "app/process/ChunkStream.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace pallinor::detail {

struct ChunkStreamState {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<std::string> chunks;
    std::exception_ptr error;
    bool ended = false;     // no more chunks will come
    bool cancelled = false; // the consumer went: buffered chunks are dropped too
    std::function<void()> onTermination;
};

} // namespace pallinor::detail

namespace pallinor {

using detail::ChunkStreamState;

namespace {

// The termination action runs outside the lock, so an action that touches the stream again cannot deadlock.
void endStream(ChunkStreamState& state, std::exception_ptr error, bool cancelled) {
    std::function<void()> action;
    {
        std::lock_guard lock(state.mutex);
        if (state.ended) {
            if (cancelled) {
                state.cancelled = true;
                state.chunks.clear();
            }
            return;
        }
        state.error = std::move(error);
        state.cancelled = cancelled;
        if (cancelled) {
            state.chunks.clear();
        }
        state.ended = true;
        state.changed.notify_all();
        action = std::exchange(state.onTermination, nullptr);
    }
    if (action) {
        action();
    }
}

} // namespace

bool ChunkSink::yield(std::string chunk) const {
    std::lock_guard lock(state_->mutex);
    if (state_->ended) {
        return false;
    }
    // The consumer waits only on an empty queue: a chunk behind others wakes nobody.
    const bool wasEmpty = state_->chunks.empty();
    state_->chunks.push_back(std::move(chunk));
    if (wasEmpty) {
        state_->changed.notify_all();
    }
    return true;
}

void ChunkSink::finish() const {
    endStream(*state_, nullptr, false);
}

void ChunkSink::fail(std::exception_ptr error) const {
    endStream(*state_, std::move(error), false);
}

void ChunkSink::setOnTermination(std::function<void()> action) const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->ended) {
            state_->onTermination = std::move(action);
            return;
        }
    }
    if (action) {
        action();
    }
}

bool ChunkSink::isTerminated() const {
    std::lock_guard lock(state_->mutex);
    return state_->ended;
}

std::pair<ChunkStream, ChunkSink> ChunkStream::make() {
    auto state = std::make_shared<ChunkStreamState>();
    return {ChunkStream(state), ChunkSink(state)};
}

ChunkStream ChunkStream::failed(std::exception_ptr error) {
    auto [stream, sink] = make();
    sink.fail(std::move(error));
    return std::move(stream);
}

ChunkStream& ChunkStream::operator=(ChunkStream&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

ChunkStream::~ChunkStream() {
    cancel();
}

void ChunkStream::cancel() {
    if (state_) {
        endStream(*state_, nullptr, true);
    }
}

std::optional<std::string> ChunkStream::next(std::stop_token stop) {
    if (!state_) {
        return std::nullopt;
    }
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, stop, [this] { return !state_->chunks.empty() || state_->ended; });
    if (!state_->chunks.empty() && !state_->cancelled) {
        std::string chunk = std::move(state_->chunks.front());
        state_->chunks.pop_front();
        return chunk;
    }
    if (!state_->ended) {
        // Woken by the stop request: the consumer goes, which ends the producer too.
        lock.unlock();
        cancel();
        return std::nullopt;
    }
    if (state_->error) {
        std::rethrow_exception(std::exchange(state_->error, nullptr));
    }
    return std::nullopt;
}

std::string ChunkStream::collect(std::stop_token stop) {
    std::string all;
    while (auto chunk = next(stop)) {
        all += *chunk;
    }
    return all;
}

} // namespace pallinor
