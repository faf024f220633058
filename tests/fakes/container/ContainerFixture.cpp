/*
 * Supplies the fake command line with its starting model, its repeatable digests and its
 * timestamps, and with the two steps that main takes ahead of a command. The Fake class hands
 * defaultFixture to its FakeState, and its handlers then work on a model of that layout. main
 * calls recordCall before takeCommandFault with the same words, so a call that a fault rule
 * answers is in the log as well. The fixture's records refer to each other by plain text, such as
 * a container's image reference and network names, so both sides must change together.
 */
#include "ContainerFixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace fakecontainer {

namespace {

// Splits the variable at commas and drops empty pieces, so "a,,b" gives a and b. The two built-in
// references apply just when the variable is unset; set to an empty text, it yields no protected
// image.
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

// Runs one hash over the text four times from different starting values and joins the four results
// of 16 digits. It is not a SHA-256, although callers put "sha256:" in front of it to fill digest
// fields.
std::string hex64(const std::string& text) {
    std::string digits;
    for (std::uint64_t seed = 0; seed < 4; ++seed) {
        // Seed 0 leaves the constant as it is and seeds 1 to 3 change it, so the four parts differ
        // for the same text.
        std::uint64_t hash = 1469598103934665603ULL ^ (seed * 0x9E3779B97F4A7C15ULL);
        // Unsigned bytes keep the result the same where plain char is signed; a byte above 127
        // would otherwise be sign-extended before the xor.
        for (unsigned char c : text) {
            hash = (hash ^ c) * 1099511628211ULL;
        }
        // Room for 16 digits and the closing null. The zero padding in the format keeps a small
        // hash at 16 digits, and so the whole at 64.
        char part[17];
        std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(hash));
        digits += part;
    }
    return digits;
}

// UTC in whole seconds, as in "2025-01-02T03:04:05Z"; two calls within a second give the same
// text.
std::string nowISO8601() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

Json defaultFixture(const std::filesystem::path& directory) {
    Json images = Json::array();
    // These two are the images that the containers web and job name below. Being unprotected, they
    // can go in an `image prune --all` once no container names them.
    for (const char* reference : {"docker.io/library/nginx:1.27", "docker.io/library/alpine:3.20"}) {
        images.push_back({{"reference", reference}, {"size", 67108864}, {"tagged", true}, {"protected", false}});
    }
    // The protected flag is what keeps these through `image prune`, even with --all.
    for (const std::string& reference : protectedImages()) {
        images.push_back({{"reference", reference}, {"size", 33554432}, {"tagged", true}, {"protected", true}});
    }
    // Both containers start with their own copy of these counters; `stats` raises cpuUsageUsec in
    // the copy of a running one.
    const Json counters = {{"blockReadBytes", 4096},       {"blockWriteBytes", 8192},
                           {"cpuUsageUsec", 100000},       {"memoryLimitBytes", 1073741824},
                           {"memoryUsageBytes", 52428800}, {"networkRxBytes", 1500},
                           {"networkTxBytes", 900},        {"numProcesses", 3}};
    // imageShape chooses between the two record layouts of `image ls`, with "engine" as the other
    // value. The stopped container has no startedDate, in line with what `stop` leaves behind.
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

void recordCall(FakeState& state, const std::vector<std::string>& argv,
                const std::optional<std::string>& standardInput) {
    // A null stdin means that standard input was not read for this call, while an empty text means
    // it was read and held nothing.
    state.appendRecord("calls.jsonl", {{"argv", argv},
                                       {"stdin", standardInput ? Json(*standardInput) : Json(nullptr)},
                                       {"pid", getpid()},
                                       {"time", nowISO8601()}});
}

// The prefix is compared word by word from the start: ["image", "pull"] matches `image pull
// alpine` but not `image ls`. An empty prefix matches any call.
std::optional<Json> takeCommandFault(FakeState& state, const std::vector<std::string>& argv) {
    return state.takeFault([&argv](const Json& rule) {
        const Json& prefix = rule["argvPrefix"];
        // The length test comes first, so argv is not read past its end when the prefix is longer
        // than the call.
        bool matches = prefix.size() <= argv.size();
        for (std::size_t i = 0; matches && i < prefix.size(); ++i) {
            matches = prefix[i] == argv[i];
        }
        return matches;
    });
}

} // namespace fakecontainer
