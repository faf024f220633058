/*
 * Keeps the fake services' state in files: each read or change opens the state directory afresh,
 * and change() first releases the state, then raises generation_ to wake waitUntil(). That wait
 * also polls, because a write by another process raises no counter here. One mutex guards the
 * counter, the list of echo sockets and both thread lists; it is never held while the model is
 * read.
 */
#include "FakeServices.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace fakeservices {
namespace {

// How often a wait looks again at state another process may have changed.
constexpr std::chrono::milliseconds statePollInterval{20};

} // namespace

std::filesystem::path servicesFixture(const std::string& name) {
    return std::filesystem::path(PALLINOR_FAKE_SERVICES_FIXTURES) / (name + ".json");
}

Json defaultServicesFixture(const std::filesystem::path&) {
    const std::optional<std::string> text = fakestate::readText(servicesFixture("default"));
    if (!text) {
        throw std::runtime_error("the fake services' default fixture is missing");
    }
    return pallinor::parseJson(*text);
}

FakeServices::FakeServices(std::filesystem::path stateDirectory, ContainerXPC::Clock& clock)
    : stateDirectory_(std::move(stateDirectory))
    , clock_(clock) {
    std::filesystem::create_directories(stateDirectory_);
}

FakeServices::~FakeServices() {
    stop();
}

std::unique_ptr<FakeState> FakeServices::openState() const {
    return std::make_unique<FakeState>(stateDirectory_, defaultServicesFixture);
}

Json FakeServices::read() const {
    FakeState state(stateDirectory_, defaultServicesFixture);
    Json model = state.model();
    state.discard();
    return model;
}

void FakeServices::notifyChanged() {
    std::lock_guard lock(mutex_);
    ++generation_;
    changed_.notify_all();
}

// A change that lands between read() and the lock is already counted in `seen`, so the notice
// misses it and the poll finds it, about 20 ms later at most.
void FakeServices::waitUntil(const std::function<bool(const Json&)>& done, std::stop_token stop) const {
    while (!stop.stop_requested()) {
        if (done(read())) {
            return;
        }
        std::unique_lock lock(mutex_);
        const std::uint64_t seen = generation_;
        changed_.wait_for(lock, stop, statePollInterval, [&] { return generation_ != seen; });
    }
}

void FakeServices::sleep(ContainerXPC::Clock::Duration delay, std::stop_token stop) const {
    struct Alarm {
        std::mutex mutex;
        std::condition_variable_any rang;
        bool due = false;
    };
    // Shared with the callback, so the alarm still exists if the timer fires after a stop request
    // has ended this wait.
    auto alarm = std::make_shared<Alarm>();
    auto timer = clock_.schedule(delay, [alarm] {
        std::lock_guard lock(alarm->mutex);
        alarm->due = true;
        alarm->rang.notify_all();
    });
    std::unique_lock lock(alarm->mutex);
    alarm->rang.wait(lock, stop, [&] { return alarm->due; });
    // The callback locks this mutex, so it is freed before cancel() in case a callback is running.
    lock.unlock();
    timer->cancel();
}

void FakeServices::echo(pallinor::FileDescriptor stream) {
    const int fd = stream.get();
    std::lock_guard lock(mutex_);
    echoStreams_.push_back(fd);
    echoThreads_.emplace_back([this, fd, stream = std::move(stream)]() mutable {
        char buffer[16384];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            // A short or failed send ends the echo. MSG_NOSIGNAL turns a closed peer into an error
            // instead of a SIGPIPE that would end the process.
            if (count <= 0 || ::send(fd, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL) != count) {
                break;
            }
        }
        // Closed under the lock, so stop() never shuts down a number the process has given to another file.
        std::lock_guard ended(mutex_);
        echoStreams_.erase(std::find(echoStreams_.begin(), echoStreams_.end(), fd));
        stream.reset();
    });
}

void FakeServices::runBeside(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    besideThreads_.emplace_back(std::move(work));
}

void FakeServices::stop() {
    std::vector<std::jthread> threads;
    std::vector<std::jthread> beside;
    {
        std::lock_guard lock(mutex_);
        for (const int fd : echoStreams_) {
            ::shutdown(fd, SHUT_RDWR);
        }
        // Swapped out so that the joins below run unlocked: an ending echo thread locks mutex_ to
        // leave the list, and joining it under the lock would wait forever.
        threads.swap(echoThreads_);
        beside.swap(besideThreads_);
    }
    threads.clear();
    beside.clear();
}

} // namespace fakeservices
