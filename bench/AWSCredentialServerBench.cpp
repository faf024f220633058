// One credential server's cached hand-outs over loopback (connect, request, reply, close), against the same reply
// computed in-process: the difference is the socket path (accept, bounded read, reply pool, write).
//   build/bench/aws_credential_server_bench --benchmark_repetitions=5
// With --serve it only starts a server on 127.0.0.1, prints "PORT TOKEN" and serves until its standard input
// closes: bench/credential-server-load.sh drives it with wrk.
#include "app/aws/AWSCredentialProxyHelper.h"

#include "BaselineReporter.h"
#include "app/process/RealCLIProcessRunner.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The helper is built with this value and request() sends the same one in its Authorization
// header, so both must keep using this constant.
const std::string token = "YmVuY2htYXJrLXRva2VuLW9mLWZvcnR5LWZvdXItY2g=";

// A credential source that answers at once, so the first request fills the cache for good (no expiry).
struct Server {
    Server()
        : folder(std::filesystem::temp_directory_path() / ("pallinor-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder);
        // The stream is a temporary, closed at the end of this statement: Linux refuses to execute
        // a file still open for writing.
        std::ofstream(folder / "aws") << "#!/bin/sh\necho '{\"Version\":1,\"AccessKeyId\":\"AKIA\","
                                         "\"SecretAccessKey\":\"secret\"}'\n";
        std::filesystem::permissions(folder / "aws", std::filesystem::perms::owner_all);
        const pallinor::Date now = pallinor::Date::now();
        // The resolver gets the full path of the script above, so the script has to exist and be
        // executable before the first request.
        helper = std::make_unique<pallinor::AWSCredentialProxyHelper>(
            pallinor::UUID::random(), token,
            pallinor::AWSTokenMetadata{"sha256:-", "bench", "eu-west-1", "pending-bench", now,
                                       pallinor::Date::fromUnixSeconds(now.unixSeconds() + 86'400)},
            pallinor::AWSCLIResolver{(folder / "aws").string(), std::make_shared<pallinor::RealCLIProcessRunner>()},
            "bench", "eu-west-1", "-", std::nullopt, "127.0.0.1");
        helper->start();
        helper->response(request()); // fill the cache
    }
    // The helper goes first because its resolver points at the script in the folder; left to
    // member destruction, it would outlive the files.
    ~Server() {
        helper.reset();
        std::filesystem::remove_all(folder);
    }
    static std::string request() {
        return "GET /credential-process HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + token + "\r\n\r\n";
    }

    std::filesystem::path folder;
    std::unique_ptr<pallinor::AWSCredentialProxyHelper> helper;
};

// Makes one connection per call and reads until the server closes it, so the server's close is
// part of the measured time.
bool roundTrip(std::uint16_t port, const std::string& request) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect skips the send, and a partial send counts as failure. MSG_NOSIGNAL turns a
    // connection closed by the peer into an error return instead of a SIGPIPE that would end the
    // process.
    bool ok = ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    char buffer[4096];
    std::size_t received = 0;
    for (ssize_t count; ok && (count = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0;) {
        received += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    // With nothing received the buffer is uninitialised, so the count is tested before the 12
    // characters of the status are compared.
    return ok && received > 0 && std::strncmp(buffer, "HTTP/1.1 200", 12) == 0;
}

void cachedHandOutOverLoopback(benchmark::State& state) {
    // Built before the timed loop, so starting the server, running the script and filling the
    // cache stay out of the figures.
    Server server;
    const std::uint16_t port = *server.helper->port();
    const std::string request = Server::request();
    for (auto _ : state) {
        if (!roundTrip(port, request)) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("no 200 reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void cachedHandOutInProcess(benchmark::State& state) {
    Server server;
    const std::string request = Server::request();
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.helper->response(request));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(cachedHandOutInProcess)->Unit(benchmark::kMicrosecond);
// Wall time sets the iteration count, since this thread spends part of each round trip blocked on
// the socket, which its processor time would miss.
BENCHMARK(cachedHandOutOverLoopback)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, as it would reject this one as
    // unrecognised.
    if (argc == 2 && std::string(argv[1]) == "--serve") {
        Server server;
        // std::endl flushes, so a script reading through a pipe gets the line before the loop
        // below blocks.
        std::cout << *server.helper->port() << ' ' << token << std::endl;
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
        return 0;
    }
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto loopback = times.time("cachedHandOutOverLoopback");
        const auto inProcess = times.time("cachedHandOutInProcess");
        // A benchmark left out by a filter has no time, and then no ratio is printed. Both are
        // registered in microseconds, so they divide directly: 60 over 20 prints 3.00.
        if (loopback && inProcess) {
            std::printf("a hand-out over loopback takes %.2f times the reply computed in-process (no goal is set)\n",
                        *loopback / *inProcess);
        }
    });
}
