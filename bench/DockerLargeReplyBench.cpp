// Peak memory of a large Docker reply: a valid container list of 60 MiB (under the 64 MiB limit), served on a Unix
// socket of the benchmark's own, read by the transport alone, by DockerSocket::fetchContainers (reading, rows and
// their raw JSON), decoded alone from text already in memory, and shown by the whole application on the offscreen
// platform as a user starts it. The baseline of the decode is the parse library alone building its tree of the same
// text; the baseline of the application is the same application shown an empty list. In-process benchmarks reset the
// process's peak resident size first and report how far above the size before the call it rose; the application reports
// its peak resident size (and its rise over the empty list's). Figures are in MiB and as multiples of the reply; goals:
// the transport at most 2, the decode at most 2, the application's rise at most 3. Repetitions alternate the
// benchmarks and keep medians:
//   build/bench/docker_large_reply_bench --benchmark_enable_random_interleaving=true
#include "app/docker/DockerRows.h"
#include "app/docker/DockerSocket.h"
#include "app/log/Logger.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t replyBytes = 60u << 20;

// Rows as the engine writes them, each with a few labels, until the list reaches the size.
std::string containerList() {
    std::string list = "[";
    for (std::size_t row = 0; list.size() < replyBytes - 4096; ++row) {
        const std::string id = std::to_string(1'000'000'000 + row);
        list += row == 0 ? "" : ",";
        list += R"({"Id":")" + id + id + id + id + id + id + R"(abcd","Names":["/web-)" + id +
                R"("],"Image":"docker.io/library/busybox:latest","ImageID":"sha256:)" + id + id + id + id + id + id +
                R"(abcd","Command":"sleep 3600","Created":1700000000,"Ports":[{"PrivatePort":80,"Type":"tcp"}],)"
                R"("Labels":{"com.example.team":"platform","com.example.owner":"row-)" +
                id +
                R"("},"State":"running","Status":"Up 2 hours","HostConfig":{"NetworkMode":"host"},)"
                R"("NetworkSettings":{"Networks":{"host":{"NetworkID":")" +
                id + R"(","IPAddress":""}}},"Mounts":[]})";
    }
    list += "]";
    list.resize(list.size()); // keep it valid JSON, a little under the size
    return list;
}

// The container lists the application asks for; everything else is not found.
bool asksForTheList(const std::string& head) {
    return head.rfind("GET /containers/json?all=1 ", 0) == 0 || head.rfind("GET /v1.40/containers/json?all=1 ", 0) == 0;
}

// One connection at a time: reads a request head and sends the list with its length (a 404 for other targets).
class ListServer {
public:
    ListServer(std::string path, const std::string& body)
        : path_(std::move(path)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        ::unlink(path_.c_str());
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 4) != 0) {
            throw std::runtime_error("cannot listen on " + path_);
        }
        thread_ = std::thread([this, &body] {
            for (;;) {
                const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) {
                    return;
                }
                std::string head;
                char buffer[4096];
                while (head.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
                    if (count <= 0) {
                        break;
                    }
                    head.append(buffer, static_cast<std::size_t>(count));
                }
                static const std::string notFound = R"({"message":"page not found"})";
                const std::string& reply = asksForTheList(head) ? body : notFound;
                listReplies_ += &reply == &body ? 1 : 0;
                const std::string replyHead =
                    std::string(&reply == &body ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                    "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(reply.size()) +
                    "\r\n\r\n";
                ::send(connection, replyHead.data(), replyHead.size(), MSG_NOSIGNAL);
                for (std::size_t sent = 0; sent < reply.size();) {
                    const ssize_t count = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                    if (count <= 0) {
                        break;
                    }
                    sent += static_cast<std::size_t>(count);
                }
                ::close(connection);
            }
        });
    }
    ~ListServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        ::unlink(path_.c_str());
    }
    ListServer(const ListServer&) = delete;
    ListServer& operator=(const ListServer&) = delete;

    int listReplies() const { return listReplies_; }

private:
    std::atomic<int> listReplies_ = 0;
    std::string path_;
    int listener_ = -1;
    std::thread thread_;
};

std::size_t statusKiB(const std::string& file, const char* field) {
    std::ifstream status(file);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoul(line.substr(std::strlen(field)));
        }
    }
    return 0;
}

// Runs the call with the peak reset before it; reports the rise of the peak over the size before the call.
// Memory freed by an earlier repetition is given back first, so that no call is measured into reused pages.
template<class Call>
void measurePeak(benchmark::State& state, std::size_t reply, Call call) {
    for (auto _ : state) {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::size_t before = statusKiB("/proc/self/status", "VmRSS:");
        call();
        const std::size_t rise = statusKiB("/proc/self/status", "VmHWM:") - before;
        state.counters["peak_rise_MiB"] = static_cast<double>(rise) / 1024.0;
        state.counters["times_reply"] = static_cast<double>(rise) * 1024.0 / static_cast<double>(reply);
    }
}

pallinor::Logger& quietLogger() {
    static pallinor::Logger logger(
        std::nullopt, [] { return std::chrono::system_clock::now(); }, [](std::string_view) {});
    return logger;
}

const std::string& sharedList() {
    static const std::string list = containerList();
    return list;
}

std::string socketPath() {
    return "/tmp/pallinor-large-reply-" + std::to_string(::getpid()) + ".sock";
}

void transportReadsTheReply(benchmark::State& state) {
    ListServer server(socketPath(), sharedList());
    pallinor::DockerSocket docker(socketPath(), quietLogger());
    measurePeak(state, sharedList().size(), [&] {
        benchmark::DoNotOptimize(docker.transport()->execute("GET", "/containers/json?all=1", std::nullopt,
                                                             "application/json", 5,
                                                             pallinor::DockerSocket::responseLimitBytes));
    });
}
BENCHMARK(transportReadsTheReply)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void socketMakesTheRows(benchmark::State& state) {
    ListServer server(socketPath(), sharedList());
    pallinor::DockerSocket docker(socketPath(), quietLogger());
    measurePeak(state, sharedList().size(), [&] { benchmark::DoNotOptimize(docker.fetchContainers()); });
}
BENCHMARK(socketMakesTheRows)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The decode alone, of a text already in memory: what it adds to the reply.
void rowsFromTheText(benchmark::State& state) {
    measurePeak(state, sharedList().size(), [&] { benchmark::DoNotOptimize(pallinor::parseContainers(sharedList())); });
}
BENCHMARK(rowsFromTheText)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The baseline of the decode: the parse library's own tree of the same text.
void parseLibraryBuildsItsTree(benchmark::State& state) {
    measurePeak(state, sharedList().size(),
                [&] { benchmark::DoNotOptimize(nlohmann::ordered_json::parse(sharedList())); });
}
BENCHMARK(parseLibraryBuildsItsTree)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The CPU time a process has used, in clock ticks.
long long cpuTicks(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2)); // after the command's name, which may hold spaces
    std::string field;
    long long ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) { // utime, stime
            ticks += std::stoll(field);
        }
    }
    return ticks;
}

bool fileHolds(const std::filesystem::path& file, const std::string& text) {
    std::ifstream stream(file);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>()).find(text) !=
           std::string::npos;
}

// The application in a home of its own with Docker on the list's socket, started on the Containers page as a user
// starts it; once its log says it has the Docker containers and it has gone idle (no CPU time used for half a
// second), it is stopped. Its peak resident size in MiB, and how often it was sent the list.
struct ApplicationPeak {
    double peakMiB = 0;
    int listReplies = 0;
};
ApplicationPeak applicationPeak(const std::string& list) {
    char folderTemplate[] = "/tmp/pallinor-large-reply-app-XXXXXX";
    const std::filesystem::path home = ::mkdtemp(folderTemplate);
    const std::string socket = (home / "docker.sock").string();
    ListServer server(socket, list);
    std::filesystem::create_directories(home / "config" / "Pallinor");
    std::ofstream(home / "config" / "Pallinor" / "defaults.json")
        << R"({"containerEnabled":{"bool":false},"dockerEnabled":{"bool":true},"firstRunPreviewEnabled":{"bool":false},)"
        << R"("awsCredentialProxyEnabled":{"bool":false},"dockerRuntimeLocation":{"string":"/bin/false"},)"
        << R"("dockerSocketLocation":{"string":"unix://)" << socket << R"("}})";
    std::vector<std::string> environment{"HOME=" + home.string(),
                                         "XDG_CONFIG_HOME=" + (home / "config").string(),
                                         "XDG_CACHE_HOME=" + (home / "cache").string(),
                                         "XDG_DATA_HOME=" + (home / "data").string(),
                                         "XDG_RUNTIME_DIR=" + home.string(),
                                         "QT_QPA_PLATFORM=offscreen",
                                         std::string("PATH=") +
                                             (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")};
    std::vector<std::string> arguments{PALLINOR_BINARY, "--page", "containers"};
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (std::string& word : arguments) {
        argv.push_back(word.data());
    }
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::filesystem::path output = home / "output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, PALLINOR_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + std::string(PALLINOR_BINARY));
    }
    // The kernel's own account of the child (ru_maxrss) would start from this process's peak, which the child
    // shared until its exec; the peak of the child's own memory is read while it runs. It only ever grows.
    const std::string statusFile = "/proc/" + std::to_string(child) + "/status";
    std::size_t peakKiB = 0;
    bool listed = false;
    long long ticks = -1;
    int idleReads = 0;
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (idleReads < 50) {
        if (::waitpid(child, &status, WNOHANG) != 0) {
            throw std::runtime_error("the application ended by itself");
        }
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            throw std::runtime_error("the application did not list the Docker containers within three minutes");
        }
        peakKiB = std::max(peakKiB, statusKiB(statusFile, "VmHWM:"));
        listed = listed || fileHolds(output, "docker containers via socket");
        const long long now = cpuTicks(child);
        idleReads = listed && now == ticks ? idleReads + 1 : 0;
        ticks = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
    std::filesystem::remove_all(home);
    return {static_cast<double>(peakKiB) / 1024.0, server.listReplies()};
}

// Each repetition shows the empty list and then the large one, so the two stand in the same conditions.
void applicationShowsTheList(benchmark::State& state) {
    static const std::string empty = "[]";
    for (auto _ : state) {
        const double idle = applicationPeak(empty).peakMiB;
        const ApplicationPeak large = applicationPeak(sharedList());
        const double shown = large.peakMiB;
        const double reply = static_cast<double>(sharedList().size()) / 1048576.0;
        state.counters["empty_list_peak_MiB"] = idle;
        state.counters["peak_MiB"] = shown;
        state.counters["lists_sent"] = large.listReplies;
        state.counters["peak_times_reply"] = shown / reply;
        state.counters["rise_times_reply"] = (shown - idle) / reply;
    }
}
BENCHMARK(applicationShowsTheList)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
