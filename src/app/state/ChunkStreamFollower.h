// ChunkStreamFollower: the one reader of a followed stream (a log, a build). A thread of its own waits on the
// ChunkStream and gathers its chunks; the main thread hears of them through at most one queued delivery at a
// time, so a fast stream costs one event-loop turn per batch, not per chunk. A coroutine awaits next() as a
// local: it gives the chunks gathered so far, in order (moved, never joined or copied, so a fast log is copied
// once, into its text), nothing at a normal end, or rethrows the stream's own error (a CommandExecutionError
// keeps its status). cancel() ends the follow: nothing more is delivered, the stream's
// termination action runs (its process is killed, its request aborted), and a waiting next() resumes with the
// end through the event loop, so no coroutine stays suspended. The follower may be made before its stream
// exists (the stream is opened off the main thread): follow() hands it over, and a follower cancelled by then
// drops it at once. Destruction cancels and joins the thread, which returns at once. Main thread only, except
// for the reading thread inside.
//   auto follower = std::make_shared<ChunkStreamFollower>();
//   follower->follow(std::move(stream));
//   while (true) { auto piece = follower->next(); std::optional<ChunkBatch> chunks = co_await piece; ... }
#pragma once

#include "app/process/ChunkStream.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pallinor {

// The chunks of one delivery, in the order read; none is empty.
using ChunkBatch = std::vector<std::string>;

class ChunkStreamFollower {
    struct Shared;

public:
    ChunkStreamFollower();
    ~ChunkStreamFollower();
    ChunkStreamFollower(const ChunkStreamFollower&) = delete;
    ChunkStreamFollower& operator=(const ChunkStreamFollower&) = delete;

    // Starts reading; at most once.
    void follow(ChunkStream stream);
    void cancel();
    bool isCancelled() const;

    class NextAwaiter {
    public:
        explicit NextAwaiter(std::shared_ptr<Shared> shared)
            : shared_(std::move(shared)) {}
        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> handle);
        std::optional<ChunkBatch> await_resume();

    private:
        std::shared_ptr<Shared> shared_;
    };
    NextAwaiter next() { return NextAwaiter(shared_); }

private:
    std::shared_ptr<Shared> shared_;
    std::jthread reader_;
};

// The handle the state keeps of a follow: resetting or destroying it cancels the follower. Main thread only.
class FollowerHandle {
public:
    FollowerHandle() = default;
    explicit FollowerHandle(std::shared_ptr<ChunkStreamFollower> follower)
        : follower_(std::move(follower)) {}
    ~FollowerHandle() { reset(); }
    FollowerHandle(FollowerHandle&&) noexcept = default;
    FollowerHandle& operator=(FollowerHandle&& other) noexcept {
        if (this != &other) {
            reset();
            follower_ = std::move(other.follower_);
        }
        return *this;
    }
    FollowerHandle(const FollowerHandle&) = delete;
    FollowerHandle& operator=(const FollowerHandle&) = delete;

    explicit operator bool() const { return follower_ != nullptr; }
    // True when this handle stands for `follower`.
    bool holds(const ChunkStreamFollower* follower) const { return follower_.get() == follower; }
    void reset() {
        if (follower_) {
            std::exchange(follower_, nullptr)->cancel();
        }
    }

private:
    std::shared_ptr<ChunkStreamFollower> follower_;
};

} // namespace pallinor
