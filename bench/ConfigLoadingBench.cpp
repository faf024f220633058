// Loading the system configuration from two 10 KB TOML files, against parsing the same files with toml++ alone.
#include "ContainerPersistence/ConfigurationLoader.h"

#include "BaselineReporter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <toml++/toml.h>

namespace {

namespace fs = std::filesystem;

// The real sections, then plug-in tables until the text is 10 KB.
std::string configText(int cpus) {
    std::string text =
        "[build]\ncpus = " + std::to_string(cpus) +
        "\nrosetta = false\nmemory = \"4g\"\n[container]\ncpus = 4\nmemory = \"2g\"\n"
        "[dns]\ndomain = \"test\"\n[kernel]\nbinaryPath = \"opt/vmlinux\"\n"
        "url = \"https://example.com/kernel.tar.zst\"\ndigest = \"sha256:00\"\n"
        "[machine]\ncpus = 4\nmemory = \"4g\"\nhomeMount = \"ro\"\n[network]\nsubnet = \"192.168.64.0/24\"\n"
        "[registry]\ndomain = \"registry.example\"\n[vminit]\nimage = \"vminit:latest\"\n";
    // The size is tested before each append, so the text ends at or just past 10 * 1024 = 10,240
    // bytes, over by less than one table. The index in the header keeps the table names distinct,
    // since TOML rejects a table that is defined twice.
    for (int index = 0; text.size() < 10 * 1024; ++index) {
        text += "[plugin.extra" + std::to_string(index) + "]\nport = " + std::to_string(2000 + index) +
                "\nname = \"plugin number " + std::to_string(index) + "\"\nenabled = true\n";
    }
    return text;
}

const std::vector<pallinor::FilePath>& files() {
    static const std::vector<pallinor::FilePath> paths = [] {
        // The process id keeps two runs at the same time out of each other's folder.
        const fs::path folder = fs::temp_directory_path() / ("config-loading-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::vector<pallinor::FilePath> written;
        for (const int cpus : {6, 3}) {
            const fs::path path = folder / ("config-" + std::to_string(cpus) + ".toml");
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before the path is handed out.
            std::ofstream(path) << configText(cpus);
            written.emplace_back(path.string());
        }
        return written;
    }();
    return paths;
}

void BM_TomlParseAlone(benchmark::State& state) {
    for (auto _ : state) {
        // One iteration parses both files, as one load() call takes both, so the two times cover
        // the same input.
        for (const pallinor::FilePath& file : files()) {
            benchmark::DoNotOptimize(toml::parse_file(file.string()));
        }
    }
}
BENCHMARK(BM_TomlParseAlone)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadConfiguration(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ContainerPersistence::ConfigurationLoader::load(files()));
    }
}
BENCHMARK(BM_LoadConfiguration)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // This first use of files() writes them before the benchmarks start, which keeps the writing
    // out of the timings.
    std::printf("files: %zu and %zu bytes\n", static_cast<std::size_t>(fs::file_size(files()[0].string())),
                static_cast<std::size_t>(fs::file_size(files()[1].string())));
    const int status =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            const auto alone = times.time("BM_TomlParseAlone");
            const auto load = times.time("BM_LoadConfiguration");
            if (alone && load) {
                std::printf("load / toml++ parse alone: %.2f (at most 2.00)\n", *load / *alone);
            }
        });
    // Both benchmarks read the files in every iteration, so the folder can go only after the run.
    // It is found again as the parent of the first path.
    fs::remove_all(fs::path(files()[0].string()).parent_path());
    return status;
}
