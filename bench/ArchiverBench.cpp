// Archiving a tree of many files with the directory archiver, against `tar -cf` of the same tree, both writing
// into the same folder. The tree's size and its number of files are parameters, so a quick run is possible:
//   PALLINOR_BENCH_TREE_MIB=64 PALLINOR_BENCH_TREE_FILES=1000 build/bench/archiver_bench
// (defaults 1024 MiB in 10,000 files). The archiver's reads are counted too: every file must be read once.
#include "Services/ContainerAPIService/Client/Archiver.h"
#include "app/process/RealCLIProcessRunner.h"

#include "BaselineReporter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using ContainerAPIClient::Archiver;

std::uintmax_t parameter(const char* name, std::uintmax_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoumax(value, nullptr, 10) : fallback;
}

const std::uintmax_t treeBytes = parameter("PALLINOR_BENCH_TREE_MIB", 1024) << 20;
const std::uintmax_t fileCount = std::max<std::uintmax_t>(parameter("PALLINOR_BENCH_TREE_FILES", 10'000), 1);

// A tree of `fileCount` files of equal size in folders of 100, removed when the run ends.
struct Workspace {
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "pallinor-archiver-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        tree = folder / "tree";
        std::string contents(treeBytes / fileCount, '\0');
        for (std::size_t index = 0; index < contents.size(); ++index) {
            contents[index] = static_cast<char>((index * 131) >> 3);
        }
        for (std::uintmax_t index = 0; index < fileCount; ++index) {
            const fs::path subfolder = tree / ("d" + std::to_string(index / 100));
            fs::create_directories(subfolder);
            std::ofstream(subfolder / ("f" + std::to_string(index)), std::ios::binary)
                .write(contents.data(), static_cast<std::streamsize>(contents.size()));
        }
    }
    ~Workspace() { fs::remove_all(folder); }

    fs::path folder;
    fs::path tree;
};

const Workspace& workspace() {
    static const Workspace instance;
    return instance;
}

// The bytes this process has read so far, by any call (the kernel's count in /proc/self/io).
std::uintmax_t bytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uintmax_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

void BM_TarCreate(benchmark::State& state) {
    const fs::path archive = workspace().folder / "tar.tar";
    pallinor::RealCLIProcessRunner runner;
    for (auto _ : state) {
        const pallinor::CLICommandResult result =
            runner.run("/usr/bin/tar", {"-cf", archive.string(), "-C", workspace().folder.string(), "tree"},
                       std::nullopt, std::nullopt, std::nullopt);
        if (result.exitCode != 0) {
            state.SkipWithError(("tar failed: " + result.stderr).c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * treeBytes));
}
BENCHMARK(BM_TarCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

void BM_ArchiverCompress(benchmark::State& state) {
    const fs::path archive = workspace().folder / "archiver.tar";
    const fs::path tree = workspace().tree;
    const Archiver::EntryDecision everything = [&tree](const std::string& item) {
        return Archiver::ArchiveEntryInfo{.pathOnHost = item,
                                          .pathInArchive = fs::path(item).lexically_relative(tree).string()};
    };
    std::uintmax_t read = 0;
    for (auto _ : state) {
        const std::uintmax_t before = bytesReadByThisProcess();
        benchmark::DoNotOptimize(Archiver::compress(tree.string(), archive.string(), false, {}, everything));
        read += bytesReadByThisProcess() - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * treeBytes));
    state.counters["reads_per_byte"] =
        static_cast<double>(read) / static_cast<double>(state.iterations() * (treeBytes / fileCount * fileCount));
}
BENCHMARK(BM_ArchiverCompress)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    std::printf("tree: %ju MiB in %ju files\n", treeBytes >> 20, fileCount);
    workspace();
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto tar = times.time("BM_TarCreate");
        const auto archiver = times.time("BM_ArchiverCompress");
        if (tar && archiver) {
            std::printf("archiver speed / tar -cf speed: %.2f (at least 0.70)\n", *tar / *archiver);
        }
    });
}
