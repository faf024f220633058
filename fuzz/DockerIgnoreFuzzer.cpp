// A build context's .dockerignore against archive paths: the patterns, a NUL, then one path a line. Reading
// and matching never fail, whatever the patterns.
#include "FuzzInput.h"

#include "app/docker/DockerIgnore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    const std::string_view all = input.all();
    const std::size_t separator = all.find('\0');
    const DockerIgnore ignore = DockerIgnore::parse(all.substr(0, separator));
    if (separator == std::string_view::npos) {
        return 0;
    }
    std::string_view paths = all.substr(separator + 1);
    while (!paths.empty()) {
        const std::size_t end = paths.find('\n');
        ignore.excludes(paths.substr(0, end));
        paths = end == std::string_view::npos ? std::string_view{} : paths.substr(end + 1);
    }
    return 0;
}
