// The command runner's cost per run of /bin/true, against the bare posix_spawn + waitpid it is built on. The
// difference is the runner's own overhead (pipes, pidfd, the poll loop), meant to stay under 1 ms per run.
// Large output: 64 MiB of text in and out through /bin/cat, and 64 MiB out of `head -c`, each against a bare
// posix_spawn + poll loop that reads into a std::string (goal: at most 1.3 times the bare loop).
// Spawning is noisy on a busy machine; compare medians of interleaved repetitions:
//   build/bench/runner_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include "app/process/RealCLIProcessRunner.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

void realRunnerTrue(benchmark::State& state) {
    pallinor::RealCLIProcessRunner runner;
    for (auto _ : state) {
        const auto result = runner.run("/bin/true", {}, std::nullopt, std::nullopt, std::nullopt);
        if (result.exitCode != 0) {
            state.SkipWithError("/bin/true failed");
        }
    }
}

void barePosixSpawnTrue(benchmark::State& state) {
    char path[] = "/bin/true";
    char* const argv[] = {path, nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        int status = 0;
        if (::posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid) {
            state.SkipWithError("posix_spawn failed");
        }
    }
}

constexpr std::size_t largeOutputBytes = 64 * 1024 * 1024;

// Plain text lines, as a script's output is: valid UTF-8.
const std::string& largeText() {
    static const std::string text = [] {
        std::string line = "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ some output\n";
        std::string all;
        all.reserve(largeOutputBytes);
        while (all.size() + line.size() <= largeOutputBytes) {
            all += line;
        }
        all.append(largeOutputBytes - all.size(), 'x');
        return all;
    }();
    return text;
}

// The least a program can do to run a command and collect its output: posix_spawn with pipes, one poll loop
// that writes the input and reads the output into a std::string, then waitpid.
std::size_t bareSpawnAndCollect(const std::vector<std::string>& command, const std::string* input) {
    int out[2];
    int in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || (input && ::pipe2(in, O_CLOEXEC) != 0)) {
        throw std::runtime_error("pipe2");
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (input) {
        ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("posix_spawn");
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (input) {
        ::close(in[0]);
        ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    }
    std::string collected;
    std::vector<char> chunk(64 * 1024);
    std::size_t written = 0;
    int writeEnd = input ? in[1] : -1;
    while (true) {
        pollfd entries[] = {{out[0], POLLIN, 0}, {writeEnd, POLLOUT, 0}};
        if (::poll(entries, 2, -1) < 0) {
            continue;
        }
        if (entries[1].revents != 0) {
            const ssize_t count = ::write(writeEnd, input->data() + written, input->size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
            }
            if (written == input->size() || (count < 0 && errno != EAGAIN)) {
                ::close(writeEnd);
                writeEnd = -1;
            }
        }
        if (entries[0].revents != 0) {
            const ssize_t count = ::read(out[0], chunk.data(), chunk.size());
            if (count <= 0) {
                break;
            }
            collected.append(chunk.data(), static_cast<std::size_t>(count));
        }
    }
    ::close(out[0]);
    if (writeEnd >= 0) {
        ::close(writeEnd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return collected.size();
}

void checkSize(benchmark::State& state, std::size_t size) {
    if (size != largeOutputBytes) {
        state.SkipWithError("the command's output was cut short");
    }
}

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeOutputBytes));
}

void realRunnerCat(benchmark::State& state) {
    pallinor::RealCLIProcessRunner runner;
    // Made once: the copy into the optional is the caller's cost, not the runner's.
    const std::optional<std::string> input = largeText();
    for (auto _ : state) {
        checkSize(state, runner.run("/bin/cat", {}, std::nullopt, input, std::nullopt).stdout.size());
    }
    countBytes(state);
}

void bareLoopCat(benchmark::State& state) {
    for (auto _ : state) {
        checkSize(state, bareSpawnAndCollect({"/bin/cat"}, &largeText()));
    }
    countBytes(state);
}

const std::string headCount = std::to_string(largeOutputBytes);

void realRunnerHead(benchmark::State& state) {
    pallinor::RealCLIProcessRunner runner;
    for (auto _ : state) {
        checkSize(state,
                  runner.run("/usr/bin/head", {"-c", headCount, "/dev/zero"}, std::nullopt, std::nullopt, std::nullopt)
                      .stdout.size());
    }
    countBytes(state);
}

void bareLoopHead(benchmark::State& state) {
    for (auto _ : state) {
        checkSize(state, bareSpawnAndCollect({"/usr/bin/head", "-c", headCount, "/dev/zero"}, nullptr));
    }
    countBytes(state);
}

BENCHMARK(realRunnerTrue)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(barePosixSpawnTrue)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(realRunnerCat)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bareLoopCat)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(realRunnerHead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bareLoopHead)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// Prints the usual table, then the runner's overhead against the bare spawn.
int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto runner = times.time("realRunnerTrue");
        const auto bare = times.time("barePosixSpawnTrue");
        if (runner && bare) {
            std::printf("runner overhead per run: %.1f us (%.2fx the bare spawn; goal: at most 1000 us)\n",
                        *runner - *bare, *runner / *bare);
        }
        for (const auto& [name, runnerName, bareName] :
             {std::tuple{"64 MiB through /bin/cat", "realRunnerCat", "bareLoopCat"},
              std::tuple{"64 MiB out of head -c", "realRunnerHead", "bareLoopHead"}}) {
            const auto runnerTime = times.time(runnerName);
            const auto bareTime = times.time(bareName);
            if (runnerTime && bareTime) {
                std::printf("%s: %.1f ms against %.1f ms for the bare loop (%.2fx; goal: at most 1.30x)\n", name,
                            *runnerTime, *bareTime, *runnerTime / *bareTime);
            }
        }
    });
}
