// FakeState: the model behind the fake `container` in <state dir>/state.json (the default fixture when absent),
// read and written under an exclusive flock on <state dir>/lock, the call log calls.jsonl and the fault rules
// of faults.json. Long-running commands release the lock while they wait.
#pragma once

#include "app/base/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fakecontainer {

using Json = pallinor::Json;

class FakeState {
public:
    explicit FakeState(std::filesystem::path directory);
    ~FakeState();
    FakeState(const FakeState&) = delete;
    FakeState& operator=(const FakeState&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    // Locks and loads on first use after a release.
    Json& model();
    // Writes the model back (when it was loaded) and releases the lock.
    void release();

    void recordCall(const std::vector<std::string>& argv, const std::optional<std::string>& standardInput);
    // The first rule whose argvPrefix starts argv; a once-rule is deleted from faults.json as it is taken.
    std::optional<Json> takeFault(const std::vector<std::string>& argv);

private:
    void lock();
    void unlock();

    std::filesystem::path directory_;
    int lockFd_ = -1;
    std::optional<Json> model_;
};

// The default fixture: running system, containers web and job, the images, network default, volume data,
// machine dev and one registry.
Json defaultFixture(const std::filesystem::path& directory);

// 64 hexadecimal digits that depend only on the text.
std::string hex64(const std::string& text);
std::string nowISO8601();

} // namespace fakecontainer
