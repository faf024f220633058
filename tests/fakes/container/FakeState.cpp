/*
 * Holds the fake's state as one JSON document that separate invocations share through a directory.
 * A command calls model(), which takes the lock and loads the document, edits it in place, and
 * then calls release(), which writes it back and lets the next process in. While a model is loaded
 * the lock stays held, and the call log and fault rules respect that by unlocking only when no
 * model is loaded. The remaining functions supply the starting document, digests and time stamps.
 */
#include "FakeState.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace fakecontainer {

namespace {

// A file that can't be opened gives nullopt, which model() answers with the default fixture and
// takeFault() with no fault.
std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The rename replaces the old file in one step, so a process that dies while writing leaves the
// previous content in place. The temporary name is fixed, so two writers of one path must not
// overlap; the callers here hold the lock.
void writeText(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // The inner scope closes and flushes the stream before the rename.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
    }
    std::filesystem::rename(temporary, path);
}

// An unset variable selects the two default references, but one set to an empty string gives an
// empty list. Empty items are dropped, so "a,,b" yields a and b; spaces around a comma are kept as
// part of the reference.
std::vector<std::string> protectedImages() {
    const char* listed = std::getenv("FAKE_CONTAINER_PROTECTED_IMAGES");
    std::string text = listed != nullptr ? listed : "fake.local/builder:1,fake.local/vminit:1";
    std::vector<std::string> references;
    std::stringstream stream(text);
    for (std::string reference; std::getline(stream, reference, ',');) {
        if (!reference.empty()) {
            references.push_back(reference);
        }
    }
    return references;
}

} // namespace

// Hashes the whole text four times, each pass from a different starting value, and joins the
// results: 4 passes of 16 digits make 64. The multiplication wraps modulo 2^64, which is well
// defined for unsigned values. This gives stable, digest-shaped ids, not a cryptographic hash.
std::string hex64(const std::string& text) {
    std::string digits;
    for (std::uint64_t seed = 0; seed < 4; ++seed) {
        std::uint64_t hash = 1469598103934665603ULL ^ (seed * 0x9E3779B97F4A7C15ULL);
        for (unsigned char c : text) {
            hash = (hash ^ c) * 1099511628211ULL;
        }
        // 16 digits and the terminating null; the zero padding in the format keeps each part at
        // full width.
        char part[17];
        std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(hash));
        digits += part;
    }
    return digits;
}

// Whole seconds in UTC, which the literal Z in the format relies on, such as 2025-01-02T03:04:05Z.
std::string nowISO8601() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Builds the document in memory only; it reaches state.json when release() writes it. Dates and
// counters are constants, so tests can compare against them, while the volume source depends on
// the directory and the protected images on the environment.
Json defaultFixture(const std::filesystem::path& directory) {
    Json images = Json::array();
    for (const char* reference : {"docker.io/library/nginx:1.27", "docker.io/library/alpine:3.20"}) {
        images.push_back({{"reference", reference}, {"size", 67108864}, {"tagged", true}, {"protected", false}});
    }
    for (const std::string& reference : protectedImages()) {
        images.push_back({{"reference", reference}, {"size", 33554432}, {"tagged", true}, {"protected", true}});
    }
    // Both containers get a copy of these numbers, the stopped one included.
    const Json counters = {{"blockReadBytes", 4096},       {"blockWriteBytes", 8192},
                           {"cpuUsageUsec", 100000},       {"memoryLimitBytes", 1073741824},
                           {"memoryUsageBytes", 52428800}, {"networkRxBytes", 1500},
                           {"networkTxBytes", 900},        {"numProcesses", 3}};
    return {
        {"systemStatus", "running"},
        {"imageShape", "container"},
        {"containers", Json::array({{{"id", "web"},
                                     {"image", "docker.io/library/nginx:1.27"},
                                     {"state", "running"},
                                     {"startedDate", "2025-01-02T03:05:00Z"},
                                     {"networks", Json::array({"default"})},
                                     {"env", Json::array()},
                                     {"volumes", Json::array()},
                                     {"stats", counters}},
                                    {{"id", "job"},
                                     {"image", "docker.io/library/alpine:3.20"},
                                     {"state", "stopped"},
                                     {"networks", Json::array({"default"})},
                                     {"env", Json::array()},
                                     {"volumes", Json::array()},
                                     {"stats", counters}}})},
        {"images", images},
        {"networks", Json::array({{{"id", "default"},
                                   {"configuration",
                                    {{"creationDate", "2025-01-01T00:00:00Z"},
                                     {"labels", Json::object()},
                                     {"mode", "nat"},
                                     {"name", "default"},
                                     {"options", Json::object()},
                                     {"plugin", "container-network-vmnet"},
                                     {"ipv4Subnet", "192.168.64.0/24"}}},
                                   {"status", {{"ipv4Gateway", "192.168.64.1"}, {"ipv4Subnet", "192.168.64.0/24"}}}}})},
        {"volumes", Json::array({{{"id", "data"},
                                  {"configuration",
                                   {{"driver", "local"},
                                    {"name", "data"},
                                    {"labels", {{"a", "1"}}},
                                    {"source", (directory / "volumes" / "data").string()},
                                    {"sizeInBytes", 1073741824}}}}})},
        {"machines", Json::array({{{"id", "dev"},
                                   {"status", "running"},
                                   {"memory", 4294967296},
                                   {"default", true},
                                   {"cpus", 4},
                                   {"diskSize", 68719476736},
                                   {"createdDate", "2025-01-02T03:04:05Z"},
                                   {"ipAddress", "192.168.64.10"},
                                   {"bootConfig",
                                    {{"cpus", 4},
                                     {"memory", 4294967296},
                                     {"homeMount", "rw"},
                                     {"virtualization", false},
                                     {"kernelPath", nullptr}}}}})},
        {"registries",
         Json::array({{{"server", "ghcr.io"}, {"username", "octo"}, {"default", true}, {"secure", true}}})},
    };
}

FakeState::FakeState(std::filesystem::path directory)
    : directory_(std::move(directory)) {
    std::filesystem::create_directories(directory_);
}

// Unlocks without writing, so changes to the model that were not followed by release() are lost.
FakeState::~FakeState() {
    unlock();
}

// Does nothing when this object already holds the lock, so model(), recordCall() and takeFault()
// can call it in any order. Otherwise it waits, without a time limit, until the other holder lets
// go.
void FakeState::lock() {
    if (lockFd_ < 0) {
        // Close-on-exec keeps the descriptor, and with it the lock, out of programs started from
        // here.
        lockFd_ = ::open((directory_ / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        flock(lockFd_, LOCK_EX);
    }
}

void FakeState::unlock() {
    if (lockFd_ >= 0) {
        flock(lockFd_, LOCK_UN);
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

// The returned reference is valid until release(), which destroys the model. The lock is taken
// before the read so that no other lock holder can change the file between this load and the write
// back.
Json& FakeState::model() {
    if (!model_) {
        lock();
        const std::optional<std::string> text = readText(directory_ / "state.json");
        model_ = text ? pallinor::parseJson(*text) : defaultFixture(directory_);
    }
    return *model_;
}

void FakeState::release() {
    if (model_) {
        // Written before unlocking, so the next holder loads these changes.
        writeText(directory_ / "state.json", model_->dump(2));
        model_.reset();
    }
    unlock();
}

void FakeState::recordCall(const std::vector<std::string>& argv, const std::optional<std::string>& standardInput) {
    lock();
    Json line = {{"argv", argv},
                 {"stdin", standardInput ? Json(*standardInput) : Json(nullptr)},
                 {"pid", getpid()},
                 {"time", nowISO8601()}};
    std::ofstream file(directory_ / "calls.jsonl", std::ios::app | std::ios::binary);
    file << pallinor::dumpJson(line) << '\n';
    // Flushes the line while the lock is still held, so lines of different processes don't mix.
    file.close();
    // With a model loaded the lock must outlast this call; otherwise another process could change
    // state.json and release() would overwrite its work.
    if (!model_) {
        unlock();
    }
}

std::optional<Json> FakeState::takeFault(const std::vector<std::string>& argv) {
    lock();
    std::optional<Json> taken;
    const std::filesystem::path path = directory_ / "faults.json";
    if (const std::optional<std::string> text = readText(path)) {
        Json rules = pallinor::parseJson(*text);
        for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
            const Json& prefix = (*rule)["argvPrefix"];
            // A prefix longer than argv can't match, and this also keeps argv[i] in range. The
            // prefix ["image", "pull"] matches image pull x but not image alone; an empty prefix
            // matches any call.
            bool matches = prefix.size() <= argv.size();
            for (std::size_t i = 0; matches && i < prefix.size(); ++i) {
                matches = prefix[i] == argv[i];
            }
            if (matches) {
                // Copied before the erase, which destroys the rule and invalidates the iterator;
                // the break below then leaves the loop.
                taken = *rule;
                if (rule->value("once", false)) {
                    rules.erase(rule);
                    writeText(path, rules.dump(2));
                }
                break;
            }
        }
    }
    if (!model_) {
        unlock();
    }
    return taken;
}

} // namespace fakecontainer
