/*
 * Works out the executable's path from the name the kernel recorded at exec, falling back to the
 * /proc link.
 */
#include "ContainerVersion/CommandLine.h"

#include <filesystem>
#include <system_error>

#include <sys/auxv.h>

namespace ContainerVersion::CommandLine {
namespace {

// Taken when the program starts, before anything can change the working directory.
const std::string startupDirectory = [] {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}();

pallinor::FilePath startedPath() {
    const auto* execfn = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    // A relative name is useless without the startup directory: "bin/tool" started in /srv becomes
    // /srv/bin/tool, but with no directory it could not be made absolute.
    if (execfn == nullptr || *execfn == '\0' || (*execfn != '/' && startupDirectory.empty())) {
        std::error_code error;
        return pallinor::FilePath(std::filesystem::read_symlink("/proc/self/exe", error).string());
    }
    const pallinor::FilePath given(execfn);
    return given.isAbsolute() ? given : pallinor::FilePath(startupDirectory).appending(given);
}

} // namespace

const pallinor::FilePath& executablePath() {
    static const pallinor::FilePath path = startedPath();
    return path;
}

} // namespace ContainerVersion::CommandLine
