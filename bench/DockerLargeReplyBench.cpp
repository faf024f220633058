// Peak memory of a large Docker reply: a valid container list of 60 MiB (under the 64 MiB limit), served on a Unix
// socket of the benchmark's own, read by the transport alone and by DockerSocket::fetchContainers (reading, rows and
// their raw JSON). Each benchmark resets the process's peak resident size first and reports how far above the size
// before the call it rose, in MiB and as a multiple of the reply (goal for the transport: at most 2).
//   build/bench/docker_large_reply_bench
#include "app/docker/DockerSocket.h"
#include "app/log/Logger.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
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

// One connection at a time: reads a request head and sends the list with its length.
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
                const std::string replyHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n";
                ::send(connection, replyHead.data(), replyHead.size(), MSG_NOSIGNAL);
                for (std::size_t sent = 0; sent < body.size();) {
                    const ssize_t count = ::send(connection, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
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

private:
    std::string path_;
    int listener_ = -1;
    std::thread thread_;
};

std::size_t statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoul(line.substr(std::strlen(field)));
        }
    }
    return 0;
}

// Runs the call with the peak reset before it; reports the rise of the peak over the size before the call.
template<class Call>
void measurePeak(benchmark::State& state, std::size_t reply, Call call) {
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::size_t before = statusKiB("VmRSS:");
        call();
        const std::size_t rise = statusKiB("VmHWM:") - before;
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
BENCHMARK(transportReadsTheReply)->Iterations(1)->Unit(benchmark::kMillisecond);

void socketMakesTheRows(benchmark::State& state) {
    ListServer server(socketPath(), sharedList());
    pallinor::DockerSocket docker(socketPath(), quietLogger());
    measurePeak(state, sharedList().size(), [&] { benchmark::DoNotOptimize(docker.fetchContainers()); });
}
BENCHMARK(socketMakesTheRows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
