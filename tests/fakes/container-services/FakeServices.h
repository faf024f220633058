// FakeServices: what every route of the fake container services shares: the state folder S with its locked model,
// the clock its delays wait on, a notice of state changes for the routes that wait (containerWait), and the echo
// streams that containerDial hands out, which end when the services stop. Thread-safe.
//   services.change([&](Json& model) { model["volumes"].push_back(volume); });
//   services.waitUntil([&](const Json& model) { return exited(model); }, clientGone);
#pragma once

#include "ContainerXPC/Clock.h"
#include "app/process/ChildProcess.h"
#include "state/FakeState.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace fakeservices {

using Json = pallinor::Json;
using fakestate::FakeState;

inline constexpr const char* apiServerName = "div.azeva.ririzurud.apiserver";
inline constexpr const char* imagesServiceName = "div.azeva.ririzurud.core.container-core-images";
inline constexpr const char* machineServiceName = "div.azeva.ririzurud.core.machine-apiserver";

// A fixture file of the fake services: fixtures/<name>.json.
std::filesystem::path servicesFixture(const std::string& name);
// The state when S holds none (fixture "default"): the network "default" with the built-in role label, nothing
// else.
Json defaultServicesFixture(const std::filesystem::path& stateDirectory);

class FakeServices {
public:
    FakeServices(std::filesystem::path stateDirectory, ContainerXPC::Clock& clock);
    ~FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    const std::filesystem::path& stateDirectory() const { return stateDirectory_; }
    ContainerXPC::Clock& clock() const { return clock_; }
    // A FakeState on S, for the record log and the fault rules.
    std::unique_ptr<FakeState> openState() const;

    // Runs `work` on the locked model; the model is written back when it returns, and dropped when it throws.
    template<class Work>
    auto change(Work&& work) {
        FakeState state(stateDirectory_, defaultServicesFixture);
        try {
            if constexpr (std::is_void_v<decltype(work(state.model()))>) {
                work(state.model());
                state.release();
                notifyChanged();
            } else {
                auto result = work(state.model());
                state.release();
                notifyChanged();
                return result;
            }
        } catch (...) {
            state.discard();
            throw;
        }
    }
    // A copy of the model, read under the lock.
    Json read() const;

    // Returns once `done` holds for the model, or when `stop` is requested; the lock is free while it waits, and
    // changes written by another process are seen within a few milliseconds.
    void waitUntil(const std::function<bool(const Json&)>& done, std::stop_token stop) const;
    // Waits `delay` on the clock, or until `stop` is requested.
    void sleep(ContainerXPC::Clock::Duration delay, std::stop_token stop) const;

    // Echoes what arrives on `stream` back to it until the peer closes it or the services stop.
    void echo(pallinor::FileDescriptor stream);
    // Runs `work` on a thread of its own, beside the request that asked for it; stop() joins it.
    void runBeside(std::function<void()> work);
    // Ends every echo stream and joins their threads and those of runBeside.
    void stop();

private:
    void notifyChanged();

    std::filesystem::path stateDirectory_;
    ContainerXPC::Clock& clock_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    std::uint64_t generation_ = 0;
    std::vector<int> echoStreams_;
    std::vector<std::jthread> echoThreads_;
    std::vector<std::jthread> besideThreads_;
};

} // namespace fakeservices
