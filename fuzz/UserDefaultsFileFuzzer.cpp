// The settings file as a crash or a hand edit may leave it. Loading never throws; what the store keeps and saves
// again must load without a problem and save to the same bytes.
#include "FuzzInput.h"

#include "app/settings/JsonFileUserDefaults.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Emptied before every input: a damaged file is set aside beside the settings.
std::filesystem::path folder() {
    return pallinor::fuzz::processFolder() / "defaults";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    const std::filesystem::path file = folder() / "defaults.json";
    {
        std::ofstream stream(file, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        JsonFileUserDefaults first(file);
        first.setBool("fuzz.saved", true);
    }
    const std::string saved = contents(file);
    {
        JsonFileUserDefaults second(file);
        fuzz::check(!second.loadProblem(), "the store cannot load what it saved");
        second.setBool("fuzz.saved", true);
    }
    fuzz::check(contents(file) == saved, "saving what was loaded changed the file");
    return 0;
}
