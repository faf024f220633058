// The Docker client's costs. Requests: GET /_ping and GET /v1.40/containers/json?all=1 through DockerSocket against
// the same requests made with bare libcurl on the same socket (goal: at most 1.25 times plus 0.2 ms). The run
// form's run action (the body made from the options, create, start) against the same create and start through
// bare libcurl (goal: at most 1.2 times; the ratio is printed). Build output:
// 100 MB of engine lines through the line splitter and the formatter (goal: at least 50 MB/s). Statistics: one
// refresh of 10 and of 20 running containers against one sample of one container (goal: at most 1.25 times), and
// beside it the engine's own time for the same samples asked at once through bare libcurl.
// The engine benchmarks need a running engine:
//   d=$(scripts/start-dockerd); export PALLINOR_TEST_DOCKER_SOCKET=$d/docker.sock
//   build/bench/docker_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//   scripts/stop-dockerd $d
#include "BaselineReporter.h"
#include "EngineSleepers.h"

#include "app/base/Json.h"
#include "app/docker/DockerBuildOutput.h"
#include "app/docker/DockerContainerCreateBody.h"
#include "app/docker/DockerRunOptions.h"
#include "app/docker/DockerSocket.h"
#include "app/process/LineSplitter.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using pallinor::DockerSocket;

using pallinor::bench::engineSocket;
using pallinor::bench::quietLogger;
using pallinor::bench::removeContainers;
using pallinor::bench::RunningSleepers;

// The engine's socket, or nothing with the benchmark marked skipped.
const char* engineSocketOrSkip(benchmark::State& state) {
    const char* socket = engineSocket();
    if (socket == nullptr) {
        state.SkipWithError("PALLINOR_TEST_DOCKER_SOCKET is unset");
    }
    return socket;
}

void throughDockerSocket(benchmark::State& state, const std::string& path) {
    const char* socket = engineSocketOrSkip(state);
    if (socket == nullptr) {
        return;
    }
    DockerSocket docker(socket, quietLogger());
    for (auto _ : state) {
        if (path == "/_ping") {
            benchmark::DoNotOptimize(docker.transport()->execute("GET", path, std::nullopt, "application/json", 5,
                                                                 DockerSocket::responseLimitBytes));
        } else {
            benchmark::DoNotOptimize(docker.fetchContainers());
        }
    }
}

std::size_t appendTo(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void throughBareCurl(benchmark::State& state, const std::string& path) {
    const char* socket = engineSocketOrSkip(state);
    if (socket == nullptr) {
        return;
    }
    const std::string url = "http://localhost" + path;
    for (auto _ : state) {
        std::string body;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_UNIX_SOCKET_PATH, socket);
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendTo);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(handle) != CURLE_OK) {
            state.SkipWithError("curl failed");
        }
        curl_easy_cleanup(handle);
        benchmark::DoNotOptimize(body);
    }
}

BENCHMARK_CAPTURE(throughDockerSocket, ping, std::string("/_ping"))->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(throughBareCurl, ping, std::string("/_ping"))->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(throughDockerSocket, containers, std::string("/v1.40/containers/json?all=1"))
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(throughBareCurl, containers, std::string("/v1.40/containers/json?all=1"))
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A run form with a few options on, as a user fills it; the containers print nothing and exit at once.
pallinor::DockerRunOptions runFormOptions() {
    pallinor::DockerRunOptions options;
    options.entrypointEnabled = true;
    options.entrypointValue = "/bin/true";
    options.envEnabled = true;
    options.envValues = {"MODE=bench", "LEVEL=2"};
    options.labelEnabled = true;
    options.labelValues = {"pallinor.bench=run"};
    options.memoryEnabled = true;
    options.memoryValue = "64m";
    options.networkEnabled = true;
    options.networkValue = "none";
    return options;
}

void runActionThroughDockerSocket(benchmark::State& state) {
    const char* socket = engineSocketOrSkip(state);
    if (socket == nullptr) {
        return;
    }
    const pallinor::DockerRunOptions options = runFormOptions();
    std::vector<std::string> ids;
    for (auto _ : state) {
        pallinor::Json body = options.makeContainerCreateBody(quietLogger());
        body["Image"] = "busybox:local";
        DockerSocket docker(socket, quietLogger());
        ids.push_back(docker
                          .runContainer("busybox:local", std::nullopt, DockerSocket::PullPolicy::never,
                                        *pallinor::serializeContainerCreateBody(body))
                          .id);
    }
    removeContainers(socket, ids);
}
BENCHMARK(runActionThroughDockerSocket)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// One POST with a JSON body through bare libcurl; the reply's text.
std::string postThroughBareCurl(const char* socket, const std::string& path, const std::string& body) {
    std::string reply;
    const std::string url = "http://localhost" + path;
    CURL* handle = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(handle, CURLOPT_UNIX_SOCKET_PATH, socket);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    const CURLcode result = curl_easy_perform(handle);
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    return result == CURLE_OK ? reply : std::string();
}

void runActionThroughBareCurl(benchmark::State& state) {
    const char* socket = engineSocketOrSkip(state);
    if (socket == nullptr) {
        return;
    }
    // The same bytes the client sends, made once: this side pays for no options model.
    pallinor::Json made = runFormOptions().makeContainerCreateBody(quietLogger());
    made["Image"] = "busybox:local";
    const std::string body = *pallinor::serializeContainerCreateBody(made);
    std::vector<std::string> ids;
    for (auto _ : state) {
        const std::string created = postThroughBareCurl(socket, "/v1.40/containers/create", body);
        const std::size_t start = created.find("\"Id\":\"");
        if (start == std::string::npos) {
            state.SkipWithError(("create failed: " + created).c_str());
            break;
        }
        ids.push_back(created.substr(start + 6, 64));
        postThroughBareCurl(socket, "/v1.40/containers/" + ids.back() + "/start", "");
    }
    removeContainers(socket, ids);
}
BENCHMARK(runActionThroughBareCurl)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// 100 MB of a build's typical lines, cut into 64 KiB chunks as a reply arrives.
void buildOutputLines(benchmark::State& state) {
    const std::vector<std::string> samples = {
        R"({"stream":"Step 3/9 : RUN make -j8 all\n"})",
        R"({"status":"Downloading","progressDetail":{"current":1024,"total":4096},"progress":"[==>   ]","id":"a1b2"})",
        R"({"stream":" ---> Running in 0123456789ab\n"})",
        "plain text line from an older engine",
    };
    std::string body;
    for (std::size_t index = 0; body.size() < 100'000'000; ++index) {
        body.append(samples[index % samples.size()]).append("\r\n");
    }
    for (auto _ : state) {
        pallinor::LineSplitter splitter;
        std::size_t produced = 0;
        for (std::size_t start = 0; start < body.size(); start += 65536) {
            for (const std::string& line : splitter.push(std::string_view(body).substr(start, 65536))) {
                if (auto text = pallinor::formatBuildOutputLine(line)) {
                    produced += text->size();
                }
            }
        }
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(buildOutputLines)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline: the engine's time for one sample of one running container, a single request.
void oneStatisticsSample(benchmark::State& state) {
    const char* socket = engineSocketOrSkip(state);
    if (socket == nullptr) {
        return;
    }
    const RunningSleepers sleepers(socket, 1);
    DockerSocket docker(socket, quietLogger());
    const std::string path = "/v1.40/containers/" + sleepers.ids().front() + "/stats?stream=false";
    for (auto _ : state) {
        benchmark::DoNotOptimize(docker.transport()->execute("GET", path, std::nullopt, "application/json", 5,
                                                             DockerSocket::responseLimitBytes));
    }
}
BENCHMARK(oneStatisticsSample)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One statistics refresh of `count` running containers.
void statisticsOfRunningContainers(benchmark::State& state, int count) {
    const char* socket = engineSocketOrSkip(state);
    if (socket == nullptr) {
        return;
    }
    const RunningSleepers sleepers(socket, count);
    DockerSocket docker(socket, quietLogger());
    for (auto _ : state) {
        if (docker.fetchStats(pallinor::Date::now()).size() < sleepers.ids().size()) {
            state.SkipWithError("a container went unsampled");
            break;
        }
    }
}
BENCHMARK_CAPTURE(statisticsOfRunningContainers, ten, 10)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(statisticsOfRunningContainers, twenty, 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The engine's own time for the samples of `count` running containers asked all at once: one bare libcurl request
// per container, each on a thread of its own, so what the refresh adds to the engine's wait shows beside it.
void samplesAtOnceThroughBareCurl(benchmark::State& state, int count) {
    const char* socket = engineSocketOrSkip(state);
    if (socket == nullptr) {
        return;
    }
    const RunningSleepers sleepers(socket, count);
    const auto sample = [socket](const std::string& id) {
        const std::string url = "http://localhost/v1.40/containers/" + id + "/stats?stream=false";
        std::string body;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_UNIX_SOCKET_PATH, socket);
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendTo);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        return body;
    };
    for (auto _ : state) {
        std::vector<std::jthread> requests;
        for (const std::string& id : sleepers.ids()) {
            requests.emplace_back([&sample, &id] { benchmark::DoNotOptimize(sample(id)); });
        }
    }
}
BENCHMARK_CAPTURE(samplesAtOnceThroughBareCurl, ten, 10)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(samplesAtOnceThroughBareCurl, twenty, 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto ours = times.time("runActionThroughDockerSocket");
        const auto bare = times.time("runActionThroughBareCurl");
        if (ours && bare) {
            std::printf("the run action takes %.2f times a bare create and start (goal: 1.2 or less)\n", *ours / *bare);
        }
        const auto sample = times.time("oneStatisticsSample");
        for (const char* count : {"ten", "twenty"}) {
            const auto refresh = times.time(std::string("statisticsOfRunningContainers/") + count);
            if (sample && refresh) {
                std::printf("a statistics refresh of %s running containers takes %.0f ms, %.2f times one sample's "
                            "%.0f ms (goal: 1.25 or less)\n",
                            count, *refresh, *refresh / *sample, *sample);
            }
            const auto atOnce = times.time(std::string("samplesAtOnceThroughBareCurl/") + count);
            if (sample && refresh && atOnce) {
                std::printf("  the engine alone answers those samples at once in %.0f ms (%.2f times one sample); the "
                            "refresh takes %.2f times that\n",
                            *atOnce, *atOnce / *sample, *refresh / *atOnce);
            }
        }
    });
}
