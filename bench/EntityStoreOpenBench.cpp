// Opening an entity store of 10,000 entities, against reading and parsing the same files with the JSON library
// alone.
#include "ContainerPersistence/FilesystemEntityStore.h"

#include "BaselineReporter.h"

#include "app/base/JsonWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The entity type the store is opened with. fromJSON and toJSON name the same three keys, so a key
// changed in one must be changed in the other.
struct Network {
    std::string name;
    std::string subnet;
    std::map<std::string, std::string> labels;

    // The name doubles as the id, so names must differ; the index in network-0 to network-9999
    // sees to that.
    std::string id() const { return name; }
    static Network fromJSON(const pallinor::ObjectReader& reader) {
        return Network{reader.required<std::string>("name"), reader.required<std::string>("subnet"),
                       reader.required<std::map<std::string, std::string>>("labels")};
    }
    pallinor::Json toJSON() const {
        return pallinor::ObjectWriter().set("name", name).set("subnet", subnet).set("labels", labels).take();
    }
};

// Fills the folder on the first call and then only returns its path. The process id in the
// folder's name keeps runs at the same time apart.
const fs::path& root() {
    static const fs::path path = [] {
        const fs::path folder = fs::temp_directory_path() / ("entity-store-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ContainerPersistence::FilesystemEntityStore<Network> store(folder, "network", ContainerLog::Logger("bench"));
        for (int index = 0; index < 10000; ++index) {
            const std::string name = "network-" + std::to_string(index);
            store.create(Network{name,
                                 "192.168." + std::to_string(index % 256) + ".0/24",
                                 {{"div.azeva.ririzurud.owner", "bench"}, {"index", std::to_string(index)}}});
        }
        return folder;
    }();
    return path;
}

void BM_ReadAndParseAlone(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t parsed = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(root())) {
            std::ifstream file(entry.path() / "entity.json", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // The library throws on empty text, so a missing entity.json stops the run instead of
            // counting as a quick read.
            benchmark::DoNotOptimize(nlohmann::json::parse(text));
            ++parsed;
        }
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ReadAndParseAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Times the opening, one lookup and the store's destruction together, over the folder root() has
// filled.
void BM_OpenStore(benchmark::State& state) {
    for (auto _ : state) {
        ContainerPersistence::FilesystemEntityStore<Network> store(root(), "network", ContainerLog::Logger("bench"));
        benchmark::DoNotOptimize(store.retrieve("network-1"));
    }
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Counting the entries is the first call of root(), so the 10,000 creates happen here, before
    // anything is timed.
    std::printf("entities: %zu\n", static_cast<std::size_t>(std::distance(fs::directory_iterator(root()), {})));
    const int status =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            const auto alone = times.time("BM_ReadAndParseAlone");
            const auto open = times.time("BM_OpenStore");
            if (alone && open) {
                std::printf("open / read and parse alone: %.2f (at most 1.50)\n", *open / *alone);
            }
        });
    // Both benchmarks read this folder, so it can go only after they have run.
    fs::remove_all(root());
    return status;
}
