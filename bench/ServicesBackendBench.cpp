// The services backend against the fake container services in process. fetchContainers of 2,000 containers
// against a bare containerList round trip through XPCClient plus nlohmann::json::parse of its reply (goal: at
// most 4 times); a 50 MB append to a container's log followed through streamContainerLogs against read(2) of the
// same file (goal: at least half its rate, so at most twice its time). Two bounds are printed beside it: the
// append alone, as no follow ends before its writer, and a bare pread loop behind the same writer, the least a
// follow of a growing file costs on the machine. The fake's state goes to a temporary folder, which
// PALLINOR_XPC_SERVICE_DIR names.
//   build/bench/services_backend_bench --benchmark_repetitions=5
#include "app/base/JsonText.h"
#include "app/container/ContainerAPIBackend.h"

#include "BaselineReporter.h"
#include "FakeServiceHost.h"

#include "ContainerXPC/Clock.h"
#include "ContainerXPC/XPCClient.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pallinor::Json;

constexpr std::size_t containerCount = 2000;
constexpr std::size_t logBytes = 50 * 1000 * 1000;
constexpr std::size_t writeSize = 64 * 1024;

fs::path scratch;

fs::path logFile() {
    return scratch / "state" / "logs" / "web" / "output.log";
}

Json snapshot(std::size_t index) {
    const std::string id = "container-" + std::to_string(index);
    return {{"configuration",
             {{"id", id},
              {"image",
               {{"reference", "docker.io/library/alpine:3.20"},
                {"descriptor",
                 {{"mediaType", "application/vnd.oci.image.index.v1+json"},
                  {"digest", "sha256:" + std::string(64, 'a')},
                  {"size", 1024}}}}},
              {"initProcess",
               {{"executable", "/bin/sh"},
                {"arguments", Json::array()},
                {"environment", Json::array({"PATH=/usr/bin:/bin"})},
                {"workingDirectory", "/"},
                {"terminal", false},
                {"user", {{"id", {{"uid", 0}, {"gid", 0}}}}},
                {"supplementalGroups", Json::array()},
                {"rlimits", Json::array()}}},
              {"labels", {{"app", "site"}}},
              {"networks", Json::array({{{"network", "default"}, {"options", {{"hostname", id}}}}})},
              {"platform", {{"os", "linux"}, {"architecture", "arm64"}}},
              {"creationDate", 757382400}}},
            {"status", index % 2 == 0 ? "running" : "stopped"},
            {"networks", Json::array({{{"network", "default"},
                                       {"hostname", id},
                                       {"ipv4Address", "192.168.64.2/24"},
                                       {"ipv4Gateway", "192.168.64.1"}}})},
            {"startedDate", 757382400}};
}

void writeState() {
    Json containers = Json::array();
    for (std::size_t index = 0; index < containerCount; ++index) {
        containers.push_back({{"snapshot", snapshot(index)}});
    }
    containers[0]["snapshot"]["configuration"]["id"] = "web";
    fs::create_directories(scratch / "state");
    std::ofstream(scratch / "state" / "state.json") << Json{{"containers", containers}}.dump();
}

void bareContainerListRoundTrip(benchmark::State& state) {
    const std::string filters = R"json({"ids":[],"labels":{"div.azeva.ririzurud.plugin":"^(?!machine$)"}})json";
    for (auto _ : state) {
        ContainerXPC::XPCClient client("div.azeva.ririzurud.apiserver");
        ContainerXPC::XPCMessage request("containerList");
        request.set("listFilters", ContainerXPC::XPCMessage::Bytes(filters.begin(), filters.end()));
        const ContainerXPC::XPCMessage reply = client.send(request, std::chrono::seconds(10));
        const auto bytes = reply.dataNoCopy("containers");
        const nlohmann::json parsed = nlohmann::json::parse(bytes->begin(), bytes->end());
        if (parsed.size() != containerCount) {
            state.SkipWithError("the list is short");
        }
    }
}
BENCHMARK(bareContainerListRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void fetchContainers(benchmark::State& state) {
    for (auto _ : state) {
        const auto rows = pallinor::ContainerAPIBackend().fetchContainers();
        if (rows.size() != containerCount) {
            state.SkipWithError("the rows are short");
        }
    }
}
BENCHMARK(fetchContainers)->Unit(benchmark::kMillisecond)->UseRealTime();

// 64 KiB of log lines.
const std::string& piece() {
    static const std::string text = [] {
        const std::string line = "2026-07-16T08:00:00Z web[1]: GET /index.html 200 0.4ms\n";
        std::string built;
        while (built.size() + line.size() <= writeSize) {
            built += line;
        }
        return built + std::string(writeSize - built.size(), '\n');
    }();
    return text;
}

// A log holding only its first line, as the followed one begins. Every side starts from it alike: the short head
// shifts each 64 KiB write of the append off the page cache's large-page boundaries, which slows the writer and
// leaves the file in small pages for read(2).
constexpr std::string_view firstLine = "ready\n";

void startLog(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << firstLine;
}

void appendToLog(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    for (std::size_t written = 0; written < logBytes; written += writeSize) {
        const std::size_t size = std::min(writeSize, logBytes - written);
        if (::write(fd, piece().data(), size) != static_cast<ssize_t>(size)) {
            break;
        }
    }
    ::close(fd);
}

// The whole file through read(2) in 64 KiB reads, as the follower reads it. Run before any follow (random
// interleaving), it writes the 50 MB first, untimed: reading a missing file would time nothing.
void readLogFile(benchmark::State& state) {
    if (!fs::exists(logFile()) || fs::file_size(logFile()) < logBytes) {
        startLog(logFile());
        appendToLog(logFile());
    }
    std::string buffer(writeSize, '\0');
    for (auto _ : state) {
        const int fd = ::open(logFile().c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        for (ssize_t count; (count = ::read(fd, buffer.data(), buffer.size())) > 0;) {
            total += static_cast<std::size_t>(count);
        }
        ::close(fd);
        if (total < logBytes) {
            state.SkipWithError("the log is short");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * logBytes));
}

// The writer alone, into a file of its own: the floor under any follow of a growing log.
void appendOnly(benchmark::State& state) {
    const fs::path file = scratch / "append-only.log";
    for (auto _ : state) {
        state.PauseTiming();
        startLog(file);
        state.ResumeTiming();
        appendToLog(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * logBytes));
}

// 50 MB appended in 64 KiB writes by a writer thread to the one-line log while a follower takes it in; timed from
// the first write until the follower returns the count it took, which must be the whole append. `open` readies the
// follower, untimed, and returns it.
template<typename Open>
void timeFollow(benchmark::State& state, const Open& open) {
    for (auto _ : state) {
        state.PauseTiming();
        startLog(logFile());
        auto follower = open();
        state.ResumeTiming();
        std::thread writer([] { appendToLog(logFile()); });
        const std::size_t received = follower();
        writer.join();
        if (received != logBytes) {
            state.SkipWithError("the follow did not take in the whole append");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * logBytes));
}

void followAppendedLog(benchmark::State& state) {
    timeFollow(state, [] {
        pallinor::ChunkStream stream = pallinor::ContainerAPIBackend().streamContainerLogs("web", false, true);
        const bool ready = stream.next() == std::optional<std::string>(firstLine);
        return [ready, stream = std::move(stream)]() mutable {
            std::size_t received = 0;
            while (ready && received < logBytes) {
                const auto chunk = stream.next();
                if (!chunk) {
                    break;
                }
                received += chunk->size();
            }
            return received;
        };
    });
}

// pread into one 1 MiB buffer in a busy loop from the end of the first line: nothing waited on, decoded or handed
// over.
void barePreadFollow(benchmark::State& state) {
    std::vector<char> buffer(1024 * 1024);
    timeFollow(state, [&buffer] {
        return [&buffer, fd = ::open(logFile().c_str(), O_RDONLY | O_CLOEXEC)] {
            auto offset = static_cast<off_t>(firstLine.size());
            std::size_t received = 0;
            while (fd >= 0 && received < logBytes) {
                const ssize_t count = ::pread(fd, buffer.data(), buffer.size(), offset);
                if (count < 0) {
                    break;
                }
                offset += count;
                received += static_cast<std::size_t>(count);
            }
            ::close(fd);
            return received;
        };
    });
}
BENCHMARK(followAppendedLog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(barePreadFollow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readLogFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(appendOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    scratch = fs::temp_directory_path() / ("pallinor-services-bench-" + std::to_string(std::time(nullptr)));
    fs::create_directories(scratch / "sockets");
    fs::permissions(scratch / "sockets", fs::perms::owner_all);
    ::setenv("PALLINOR_XPC_SERVICE_DIR", (scratch / "sockets").c_str(), 1);
    writeState();
    int status = 0;
    {
        fakeservices::FakeServiceHost host(scratch / "sockets", scratch / "state", ContainerXPC::Clock::continuous(),
                                           {"api"});
        status =
            pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
                const auto bare = times.time("bareContainerListRoundTrip");
                const auto fetched = times.time("fetchContainers");
                const auto read = times.time("readLogFile");
                const auto followed = times.time("followAppendedLog");
                if (bare && fetched) {
                    std::fprintf(stderr,
                                 "fetchContainers of 2,000: %.1f ms, bare round trip and parse: %.1f ms, ratio "
                                 "%.2f (goal: at most 4): %s\n",
                                 *fetched, *bare, *fetched / *bare, *fetched / *bare <= 4 ? "met" : "missed");
                }
                if (const auto written = times.time("appendOnly"); written && read) {
                    // No follow can end before its writer does.
                    std::fprintf(stderr,
                                 "the 50 MB append alone: %.1f ms, so no follow can pass %.2f of read(2)'s rate\n",
                                 *written, *read / *written);
                }
                if (const auto barePread = times.time("barePreadFollow"); barePread && read) {
                    std::fprintf(stderr, "a bare pread loop behind the same append: %.1f ms, rate %.2f of read(2)'s\n",
                                 *barePread, *read / *barePread);
                }
                if (read && followed) {
                    std::fprintf(stderr,
                                 "50 MB followed: %.1f ms, read(2) of the file: %.1f ms; rate %.2f of read(2)'s (goal: "
                                 "at least 0.5): %s\n",
                                 *followed, *read, *read / *followed, *read / *followed >= 0.5 ? "met" : "missed");
                }
            });
    }
    fs::remove_all(scratch);
    return status;
}
