// What the `container` command line prints, through every reader of it: the tolerant and strict JSON readers,
// the statistics, an `export` listing and the file browser's listing. Only DecodingError may escape a reader.
#include "FuzzInput.h"

#include "app/base/Date.h"
#include "app/base/DecodingError.h"
#include "app/container/ContainerCLIParsers.h"
#include "app/container/ContainerFileEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    const std::string_view output = input.rest();
    try {
        switch (input.choice(9)) {
        case 0:
            ContainerCLI::parseContainers(output);
            break;
        case 1:
            ContainerCLI::parseImages(output);
            break;
        case 2:
            ContainerCLI::parseRegistries(output);
            break;
        case 3:
            ContainerCLI::parseNetworks(output);
            break;
        case 4:
            ContainerCLI::parseVolumes(output);
            break;
        case 5:
            ContainerCLI::parseMachines(output);
            break;
        case 6:
            ContainerCLI::parseStats(output, Date::fromUnixSeconds(1'700'000'000.0));
            break;
        case 7:
            ContainerCLI::parseEnvironmentVariables(output);
            break;
        default:
            for (const ContainerFileEntry& entry : ContainerFileEntry::parse(output)) {
                fuzz::check(entry.name != "." && entry.name != ".." && entry.name.find('/') == std::string::npos,
                            "a listed name leaves its folder");
            }
        }
    } catch (const DecodingError&) {
    }
    return 0;
}
