// The Containers page refresh against the real engine holding 200 containers it made for the run: the state's
// refreshCurrentMenu against a bare GET /v1.40/containers/json?all=1 with libcurl on the same socket (goal: at
// most 1.5 times the bare request plus 5 ms), and the main thread's own time per refresh (goal: under 5 ms; the
// request and its parsing run on the worker pool). The container runtime is switched off, so only Docker is
// asked. The containers are created before the benchmarks and removed after them. The log goes to a temporary
// folder.
//   d=$(scripts/start-dockerd); export PALLINOR_TEST_DOCKER_SOCKET=$d/docker.sock
//   build/bench/containers_refresh_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//   >/dev/null scripts/stop-dockerd $d
#include "app/base/Json.h"
#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppState.h"

#include "BaselineReporter.h"
#include "EngineSleepers.h"

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using pallinor::bench::engineSocket;

constexpr int containerCount = 200;

// libcurl may call this several times for one reply, so each piece is appended. The data has no
// terminating zero, hence the explicit length. Returning anything other than the number of bytes
// received would make curl abort the transfer.
std::size_t appendTo(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One request on the engine's socket; the status, or 0 when it could not be made.
long request(const std::string& method, const std::string& path, const std::string* body, std::string& reply) {
    // Each request has a handle of its own, so the bare baseline pays for a new connection every
    // time.
    CURL* handle = curl_easy_init();
    // The connection goes to the Unix socket; the host name only completes the URL and the Host
    // header.
    const std::string url = "http://localhost" + path;
    curl_easy_setopt(handle, CURLOPT_UNIX_SOCKET_PATH, engineSocket());
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    curl_slist* headers = nullptr;
    if (body != nullptr) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        // curl keeps this pointer without copying the text, so the body must stay alive until the
        // transfer is over. Its length is taken up to the first zero byte.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->c_str());
    }
    long status = 0;
    // An HTTP error such as 404 still counts as a completed transfer and returns its own status.
    // Only a failed transfer leaves 0, which no caller accepts as success.
    if (curl_easy_perform(handle) == CURLE_OK) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    return status;
}

// The containers are created but not started, and the engine must already have the image, since
// creating does not pull it. The first failure ends the loop, and the ids made so far are still
// returned so that main can remove them.
std::vector<std::string> createContainers() {
    // The time in the prefix keeps the names apart from those of an earlier run, because the
    // engine refuses a name already in use.
    const std::string prefix = "pallinor-bench-" + std::to_string(std::time(nullptr)) + "-";
    const std::string body =
        pallinor::dumpJson({{"Image", "busybox:local"}, {"Cmd", {"true"}}, {"HostConfig", {{"NetworkMode", "none"}}}});
    std::vector<std::string> ids;
    for (int index = 0; index < containerCount; ++index) {
        std::string reply;
        if (request("POST", "/v1.40/containers/create?name=" + prefix + std::to_string(index), &body, reply) != 201) {
            std::fprintf(stderr, "creating a container failed: %s\n", reply.c_str());
            break;
        }
        ids.push_back(pallinor::parseJson(reply)["Id"].get<std::string>());
    }
    return ids;
}

// The status is ignored, so one failed removal does not stop the others.
void removeContainers(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        std::string reply;
        request("DELETE", "/v1.40/containers/" + id + "?force=1", nullptr, reply);
    }
}

// main sets this before the benchmarks and keeps ownership; it stays null when no engine socket is
// given. The two totals below grow with every call of containersPageRefresh and are averaged in
// main.
pallinor::AppState* refreshedState = nullptr;
double mainThreadSeconds = 0;
long refreshCount = 0;

// This clock counts only the CPU time of the calling thread, so neither waiting nor work on other
// threads is included.
double threadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void bareContainersRequest(benchmark::State& state) {
    if (engineSocket() == nullptr) {
        state.SkipWithError("PALLINOR_TEST_DOCKER_SOCKET is unset");
        return;
    }
    for (auto _ : state) {
        std::string reply;
        if (request("GET", "/v1.40/containers/json?all=1", nullptr, reply) != 200) {
            state.SkipWithError("the request failed");
        }
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(bareContainersRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

void containersPageRefresh(benchmark::State& state) {
    if (refreshedState == nullptr) {
        state.SkipWithError("PALLINOR_TEST_DOCKER_SOCKET is unset");
        return;
    }
    double mainThread = 0;
    for (auto _ : state) {
        const double start = threadCPUSeconds();
        // waitFor runs an event loop on this thread until the refresh is done, so the parts of the
        // refresh that resume here fall between the two clock readings.
        QCoro::waitFor(refreshedState->refreshCurrentMenu(true));
        mainThread += threadCPUSeconds() - start;
    }
    // The engine may hold containers besides those of this run, so more than 200 is accepted and
    // only fewer is an error.
    if (refreshedState->dockerContainers().size() < containerCount) {
        state.SkipWithError("the refresh did not list the containers");
    }
    // The library calls this function more than once, for trial runs and repetitions, so the
    // totals are added to, not replaced.
    mainThreadSeconds += mainThread;
    refreshCount += state.iterations();
    // kAvgIterations divides by the iteration count: 0.5 s of main thread time over 250 iterations
    // is shown as 2 ms.
    state.counters["main_thread_ms"] = benchmark::Counter(mainThread * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(containersPageRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The state's log lines go to a folder of the run's own, not the user's log.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("pallinor-bench-" + std::to_string(std::time(nullptr)));
    std::filesystem::create_directories(scratch);
    ::setenv("XDG_CACHE_HOME", scratch.c_str(), 1);
    // Qt needs the application object before an event loop can run. It is declared before the
    // state and so outlives it.
    QCoreApplication application(argc, argv);

    std::vector<std::string> created;
    std::unique_ptr<pallinor::AppState> appState;
    if (engineSocket() != nullptr) {
        // Runs only with a socket given; otherwise nothing is created and both benchmarks report
        // that the variable is unset.
        created = createContainers();
        auto defaults = std::make_shared<pallinor::InMemoryUserDefaults>();
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setBool("containerEnabled", false);
        defaults->setString("dockerSocketLocation", engineSocket());
        pallinor::AppStateDependencies dependencies = pallinor::AppStateDependencies::makeDefault(
            defaults, std::make_shared<pallinor::InMemorySymmetricKeyStore>());
        dependencies.credentialTokenRoot = scratch / "tokens";
        dependencies.buildLogFolder = scratch / "build-logs";
        appState = std::make_unique<pallinor::AppState>(std::move(dependencies));
        appState->setSelectedMenu(pallinor::SidebarItem::containers);
        refreshedState = appState.get();
    }

    const int status =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            const auto bare = times.time("bareContainersRequest");
            const auto refresh = times.time("containersPageRefresh");
            // Without any refresh counted, the average below would divide by zero.
            if (!bare || !refresh || refreshCount == 0) {
                return;
            }
            // A bare request of 10 ms gives a limit of 1.5 * 10 + 5 = 20 ms, so a refresh of 18 ms
            // is "met" and one of 21 ms is "missed".
            const double limit = 1.5 * *bare + 5.0;
            const double mainThread = mainThreadSeconds * 1000 / static_cast<double>(refreshCount);
            std::fprintf(stderr,
                         "containers refresh: %.3f ms, bare request: %.3f ms, ratio %.2f, limit %.3f ms: %s\n"
                         "main thread per refresh: %.3f ms (goal: under 5 ms): %s\n",
                         *refresh, *bare, *refresh / *bare, limit, *refresh <= limit ? "met" : "missed", mainThread,
                         mainThread < 5.0 ? "met" : "missed");
        });
    // The state goes first, while the application object, the containers and its folders still
    // exist; refreshedState must not be used after this.
    appState.reset();
    removeContainers(created);
    std::filesystem::remove_all(scratch);
    return status;
}
