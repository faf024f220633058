// The attached process's output relay: a child's output (head -c of /dev/zero, 1 GiB unless --size_mib says
// otherwise) relayed by ProcessIO to /dev/null, against the same child's output copied by a bare read/write loop on
// one pipe. Both start the child the same way and wait for its exit, so the difference is the relay's own (its
// threads, poll, the drain). Goal: at least 0.8 times the bare loop's throughput. Compare medians:
//   build/bench/process_io_relay_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//   build/bench/process_io_relay_bench --size_mib=64        # a quick run
#include "ShellClientProcess.h"

#include "BaselineReporter.h"
#include "ContainerLog/Logger.h"
#include "Services/ContainerAPIService/Client/ProcessIO.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::size_t outputBytes = std::size_t{1024} * 1024 * 1024;

std::string producer() {
    return "exec head -c " + std::to_string(outputBytes) + " /dev/zero";
}

class NullDevice {
public:
    NullDevice()
        : fd_(::open("/dev/null", O_RDWR | O_CLOEXEC)) {}
    ~NullDevice() { ::close(fd_); }
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * outputBytes));
}

void relayedByProcessIO(benchmark::State& state) {
    const NullDevice null;
    const ContainerLog::Logger log("bench", [](const ContainerLog::LogEntry&) {});
    for (auto _ : state) {
        ContainerAPIClient::ProcessIO io =
            ContainerAPIClient::ProcessIO::create(false, false, false, {null.get(), null.get(), null.get()});
        const pallinor::test::ShellClientProcess process(producer(), io.stdio());
        if (io.handleProcess(process, log) != 0) {
            state.SkipWithError("the child failed");
        }
        io.close();
    }
    countBytes(state);
}

void bareReadWriteLoop(benchmark::State& state) {
    const NullDevice null;
    std::vector<char> chunk(64 * 1024);
    for (auto _ : state) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe2");
            return;
        }
        std::vector<std::optional<pallinor::FileDescriptor>> stdio(3);
        stdio[1].emplace(ends[1]);
        const pallinor::test::ShellClientProcess process(producer(), std::move(stdio));
        process.start({});
        std::size_t copied = 0;
        while (true) {
            const ssize_t count = ::read(ends[0], chunk.data(), chunk.size());
            if (count <= 0) {
                break;
            }
            copied += static_cast<std::size_t>(::write(null.get(), chunk.data(), static_cast<std::size_t>(count)));
        }
        ::close(ends[0]);
        if (process.wait({}) != 0 || copied != outputBytes) {
            state.SkipWithError("the child's output was cut short");
        }
    }
    countBytes(state);
}

BENCHMARK(relayedByProcessIO)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bareReadWriteLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

// Takes --size_mib=N out of the arguments before Google Benchmark reads them.
void readSizeArgument(int& argc, char** argv) {
    constexpr const char* prefix = "--size_mib=";
    int kept = 1;
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], prefix, std::strlen(prefix)) == 0) {
            outputBytes = std::strtoull(argv[index] + std::strlen(prefix), nullptr, 10) * 1024 * 1024;
        } else {
            argv[kept++] = argv[index];
        }
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv) {
    readSizeArgument(argc, argv);
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto relayed = times.time("relayedByProcessIO");
        const auto bare = times.time("bareReadWriteLoop");
        if (relayed && bare) {
            std::printf("%zu MiB relayed: %.2f times the bare loop's throughput (goal: at least 0.8)\n",
                        outputBytes / (1024 * 1024), *bare / *relayed);
        }
    });
}
