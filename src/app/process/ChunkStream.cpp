#include "app/process/ChunkStream.h"

#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <span>

namespace pallinor::detail {

struct ChunkStreamState {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<std::string> chunks;
    // The consumer's alone, unlocked: what it took from the queue in one go, handed out before it locks again.
    std::deque<std::string> taken;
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

bool enqueue(ChunkStreamState& state, std::span<std::string> chunks) {
    std::lock_guard lock(state.mutex);
    if (state.ended) {
        return false;
    }
    // The consumer waits only on an empty queue: a chunk behind others wakes nobody.
    const bool wasEmpty = state.chunks.empty();
    std::move(chunks.begin(), chunks.end(), std::back_inserter(state.chunks));
    if (wasEmpty && !chunks.empty()) {
        state.changed.notify_all();
    }
    return true;
}

std::string takeFirst(std::deque<std::string>& chunks) {
    std::string chunk = std::move(chunks.front());
    chunks.pop_front();
    return chunk;
}

} // namespace

bool ChunkSink::yield(std::string chunk) const {
    return enqueue(*state_, std::span(&chunk, 1));
}

bool ChunkSink::yieldEach(std::vector<std::string> chunks) const {
    return enqueue(*state_, chunks);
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
        state_->taken.clear();
        endStream(*state_, nullptr, true);
    }
}

std::optional<std::string> ChunkStream::next(std::stop_token stop) {
    if (!state_) {
        return std::nullopt;
    }
    if (!state_->taken.empty()) {
        return takeFirst(state_->taken);
    }
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, stop, [this] { return !state_->chunks.empty() || state_->ended; });
    if (!state_->chunks.empty() && !state_->cancelled) {
        // Everything queued at once: a producer that runs ahead costs the consumer one lock per batch.
        state_->taken.swap(state_->chunks);
        return takeFirst(state_->taken);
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
