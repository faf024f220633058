// Copying a 1 GiB sparse disk image into a bundle with clone, against `cp --reflink=auto` of the same file.
#include "ContainerResource/Container/Filesystem.h"

#include "BaselineReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so that cp runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// These three sizes give 1024 / 64 = 16 runs of 1 MiB each, so 16 MiB of data in a 1 GiB image.
constexpr std::uintmax_t imageSize = std::uintmax_t{1} << 30;
constexpr std::uintmax_t dataRunSize = std::uintmax_t{1} << 20;
constexpr std::uintmax_t dataRunSpacing = std::uintmax_t{64} << 20;

// A folder of its own beside the other temporary files, removed when the run ends.
struct Workspace {
    Workspace() {
        // mkdtemp rewrites the six X in place, so the string holds the created folder's path
        // afterwards.
        std::string pattern = (fs::temp_directory_path() / "pallinor-clone-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        image = folder / "disk.img";
        // An image as a fresh file system leaves it: a few data runs spread through a large hole.
        std::ofstream file(image, std::ios::binary);
        const std::string run(dataRunSize, 'x');
        // Writes at 0, 64 MiB and so on up to 960 MiB. Seeking past the end before a write leaves
        // a hole between the runs where the file system supports it.
        for (std::uintmax_t offset = 0; offset < imageSize; offset += dataRunSpacing) {
            file.seekp(static_cast<std::streamoff>(offset));
            file.write(run.data(), static_cast<std::streamsize>(run.size()));
        }
        file.close();
        // The last run ends at 961 MiB, so the file is extended to the full 1 GiB without writing
        // data. The stream is closed first, so its buffered bytes are already in the file.
        fs::resize_file(image, imageSize);
    }
    ~Workspace() { fs::remove_all(folder); }

    fs::path folder;
    fs::path image;
};

const Workspace& workspace() {
    static const Workspace instance;
    return instance;
}

// Runs cp and waits for it. Any failure ends the whole program, since a time for a copy that
// wasn't made would spoil the ratio.
void copyWithCp(const fs::path& from, const fs::path& to) {
    const std::string source = from.string();
    const std::string destination = to.string();
    char program[] = "cp";
    char reflink[] = "--reflink=auto";
    // The array points into the two local strings, which must live until the spawn. The casts are
    // there because the argument array takes non-const pointers.
    char* arguments[] = {program, reflink, const_cast<char*>(source.c_str()), const_cast<char*>(destination.c_str()),
                         nullptr};
    pid_t child = 0;
    int status = 0;
    // The order of the tests matters: waitpid needs a child that was started, and status means
    // something only after waitpid has succeeded.
    if (posix_spawnp(&child, "cp", nullptr, nullptr, arguments, environ) != 0 || waitpid(child, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cp failed\n");
        std::exit(1);
    }
}

template<class Copy>
void measureCopies(benchmark::State& state, const Copy& copy) {
    // The first call of workspace() builds the image here, ahead of the timed loop.
    const fs::path destination = workspace().folder / "copy.img";
    for (auto _ : state) {
        copy(workspace().image, destination);
        state.PauseTiming();
        // Each copy must start without a destination file, and the pause keeps the cost of
        // deleting the last one out of the result.
        fs::remove(destination);
        state.ResumeTiming();
    }
}

void BM_CpReflinkAuto(benchmark::State& state) {
    measureCopies(state, copyWithCp);
}
BENCHMARK(BM_CpReflinkAuto)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FilesystemClone(benchmark::State& state) {
    const ContainerResource::Filesystem image = ContainerResource::Filesystem::block(
        "ext4", workspace().image.string(), "/", {}, ContainerResource::Filesystem::CacheMode::automatic,
        ContainerResource::Filesystem::SyncMode::full);
    // The copy's source is ignored because the Filesystem value already carries the image's path.
    measureCopies(state, [&](const fs::path&, const fs::path& to) { benchmark::DoNotOptimize(image.clone(to)); });
}
BENCHMARK(BM_FilesystemClone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Dividing by the spacing gives the number of runs, which equals the MiB of data only while a
    // run is 1 MiB.
    std::printf("image: %ju bytes, %ju MiB of data\n", imageSize, imageSize / dataRunSpacing);
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto cp = times.time("BM_CpReflinkAuto");
        const auto clone = times.time("BM_FilesystemClone");
        if (cp && clone) {
            std::printf("clone / cp --reflink=auto: %.2f (at most 1.20)\n", *clone / *cp);
        }
    });
}
