// FakeState: the model of a fake peer in <state dir>/state.json (the fake's own default fixture when absent),
// read and written under an exclusive flock on <state dir>/lock, with an append-only record log and the fault
// rules of faults.json, of which a rule marked "once" is taken only once. The fake `container` and the fake
// container services share it; each instance locks on its own descriptor, so threads of one process exclude each
// other as processes do. Long-running work releases the lock while it waits.
//   FakeState state(directory, defaultFixture);
//   state.model()["containers"].push_back(record);
//   state.release();
#pragma once

#include "app/base/Json.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fakestate {

using Json = pallinor::Json;

class FakeState {
public:
    using Fixture = std::function<Json(const std::filesystem::path& directory)>;
    using RuleMatch = std::function<bool(const Json& rule)>;

    FakeState(std::filesystem::path directory, Fixture fixture);
    ~FakeState();
    FakeState(const FakeState&) = delete;
    FakeState& operator=(const FakeState&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    // Locks and loads on first use after a release.
    Json& model();
    // Writes the model back (when it was loaded) and releases the lock.
    void release();
    // Drops the loaded model unwritten and releases the lock.
    void discard();

    // Appends one JSON line to <state dir>/<fileName>.
    void appendRecord(const std::string& fileName, const Json& line);
    // The first rule of faults.json that `matches`; a once-rule is deleted from the file as it is taken.
    std::optional<Json> takeFault(const RuleMatch& matches);

private:
    void lock();
    void unlock();

    std::filesystem::path directory_;
    Fixture fixture_;
    int lockFd_ = -1;
    std::optional<Json> model_;
};

std::optional<std::string> readText(const std::filesystem::path& path);
// Written to a temporary file and renamed, so a reader never sees half of it.
void writeTextAtomically(const std::filesystem::path& path, const std::string& text);

} // namespace fakestate
