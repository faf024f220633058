// Downloading one large file from python's http.server on loopback with the file downloader, against `curl -o` of
// the same URL into the same folder. The size is a parameter, so a quick run is possible:
//   PALLINOR_BENCH_DOWNLOAD_MIB=64 build/bench/file_downloader_bench
// (default 1024 MiB).
#include "Services/ContainerAPIService/Client/FileDownloader.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/process/StreamingProcess.h"

#include "BaselineReporter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives the fallback. Otherwise the leading decimal digits count: "64"
// and "64MiB" both give 64, and text without digits gives 0.
std::uintmax_t parameter(const char* name, std::uintmax_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoumax(value, nullptr, 10) : fallback;
}

// The shift turns MiB into bytes, so 64 becomes 67,108,864. The size is therefore a whole number
// of MiB, which the loop that writes the payload relies on.
const std::uintmax_t fileBytes = parameter("PALLINOR_BENCH_DOWNLOAD_MIB", 1024) << 20;

// Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one it was.
// The socket is closed before returning so that the server can bind the same port.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Tells whether something listens on the port: connect succeeds only then. No request is sent, and
// the connection is closed at once.
bool answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// The served file and the server, removed and stopped when the run ends.
struct Workspace {
    // The order matters: the payload is complete before the server starts, and the port is polled
    // last.
    Workspace() {
        // mkdtemp needs the six X at the end and replaces them in place, so afterwards the string
        // holds the real folder's path.
        std::string pattern = (fs::temp_directory_path() / "pallinor-download-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        fs::create_directories(folder / "served");
        std::string block(1 << 20, '\0');
        for (std::size_t index = 0; index < block.size(); ++index) {
            // Fills the block with varied bytes rather than zeros. The cast keeps the low eight
            // bits: indexes 0, 1, 2 and 3 give 0, 16, 32 and 49.
            block[index] = static_cast<char>((index * 131) >> 3);
        }
        std::ofstream file(folder / "served" / "payload.bin", std::ios::binary);
        // Writes whole 1 MiB blocks, so 64 MiB takes 64 rounds and the file ends at exactly
        // fileBytes.
        for (std::uintmax_t written = 0; written < fileBytes; written += block.size()) {
            file.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        // Closing writes out what the stream still buffers, before the server can hand the file
        // out.
        file.close();
        const int port = freeLoopbackPort();
        url = "http://127.0.0.1:" + std::to_string(port) + "/payload.bin";
        // Both handlers drop what they are given, so the server's request log stays out of the
        // benchmark's report.
        server = pallinor::StreamingProcess::start(
            {"/usr/bin/python3",
             {"-m", "http.server", "--bind", "127.0.0.1", "--directory", (folder / "served").string(),
              std::to_string(port)}},
            [](pallinor::StreamingProcess::Output, std::string_view) {}, [](std::int32_t) {});
        // Polls every 20 ms until a connection succeeds or 20 seconds have passed. Construction
        // goes on in both cases; with no server there, curl's exit code reports it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!answers(port) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Workspace() {
        // The server is told to stop before the folder it serves from is removed.
        server->terminate();
        fs::remove_all(folder);
    }

    fs::path folder;
    std::string url;
    std::shared_ptr<pallinor::StreamingProcess> server;
};

// Built on the first call and destroyed at normal exit, which stops the server and removes the
// files.
const Workspace& workspace() {
    static const Workspace instance;
    return instance;
}

// Each iteration starts a new curl process, whose start is part of the time. With --fail an HTTP
// error gives a nonzero exit code instead of a saved error page; -sS hides the progress meter but
// keeps error messages.
void BM_CurlOutput(benchmark::State& state) {
    const fs::path destination = workspace().folder / "curl.bin";
    pallinor::RealCLIProcessRunner runner;
    for (auto _ : state) {
        const pallinor::CLICommandResult result =
            runner.run("/usr/bin/curl", {"-sS", "--fail", "-o", destination.string(), workspace().url}, std::nullopt,
                       std::nullopt, std::nullopt);
        if (result.exitCode != 0) {
            state.SkipWithError(("curl failed: " + result.stderr).c_str());
            return;
        }
    }
    // Lets the library print a throughput: 3 iterations of 64 MiB count as 201,326,592 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileBytes));
}
// Wall time is needed because curl works in a child process, whose CPU time this thread's clock
// doesn't include.
BENCHMARK(BM_CurlOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FileDownloader(benchmark::State& state) {
    const std::string destination = (workspace().folder / "downloader.bin").string();
    std::int64_t reported = 0;
    const TerminalProgress::ProgressUpdateHandler progress =
        [&](std::vector<TerminalProgress::ProgressUpdateEvent> batch) {
            // Keeps the value of the batch's last event; back() requires a batch that isn't empty.
            reported = batch.back().value;
        };
    for (auto _ : state) {
        ContainerAPIClient::FileDownloader::downloadFile(workspace().url, destination, progress);
    }
    benchmark::DoNotOptimize(reported);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileBytes));
}
BENCHMARK(BM_FileDownloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    std::printf("download: %ju MiB\n", fileBytes >> 20);
    // Creates the payload and starts the server now, so that neither falls into a timed loop.
    workspace();
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto curl = times.time("BM_CurlOutput");
        const auto downloader = times.time("BM_FileDownloader");
        if (curl && downloader) {
            // Both move the same number of bytes, so the speed ratio is the inverse of the time
            // ratio: curl at 900 ms against the downloader at 1000 ms prints 0.90.
            std::printf("downloader speed / curl -o speed: %.2f (at least 0.90)\n", *curl / *downloader);
        }
    });
}
