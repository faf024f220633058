/*
 * Turns a service name into its socket path, checking the name and the path's length before it
 * creates the folder or tests that it is private.
 */
#include "ContainerXPC/Transport/ServiceDirectory.h"

#include "app/base/PrivateFolder.h"
#include "app/base/TextPattern.h"

#include <cstdlib>
#include <sys/stat.h>
#include <sys/un.h>

namespace ContainerXPC::Transport {
namespace fs = std::filesystem;

bool isValidServiceName(const std::string& name) {
    // The pattern has no slash and no leading dot, so a name like "../x" cannot point outside the
    // folder.
    static const pallinor::TextPattern pattern("[A-Za-z0-9][A-Za-z0-9._-]{0,200}");
    return pattern.matchesWhole(name);
}

namespace {
const char* explicitServiceDirectory() {
    const char* directory = std::getenv("PALLINOR_XPC_SERVICE_DIR");
    return directory && directory[0] != '\0' ? directory : nullptr;
}

// Made 0700 when missing; an existing folder must already be private, since others may have used it meanwhile.
bool makePrivateDirectory(const fs::path& path) {
    ::mkdir(path.c_str(), 0700);
    // The result of mkdir is not looked at, since it also fails when the folder exists; this check
    // alone decides.
    return pallinor::isOwnDirectory(path, true);
}

bool prepareServiceDirectory(const fs::path& directory) {
    if (!explicitServiceDirectory()) {
        // mkdir makes one level only, so the parents come first; a folder named by the environment
        // needs an existing parent.
        if (!pallinor::preparePrivateFolder(pallinor::privateFolder()) ||
            !makePrivateDirectory(directory.parent_path())) {
            return false;
        }
    }
    return makePrivateDirectory(directory);
}
} // namespace

fs::path serviceDirectory() {
    if (const char* directory = explicitServiceDirectory()) {
        return fs::path(directory);
    }
    return pallinor::privateFolder() / "Pallinor" / "xpc";
}

std::optional<fs::path> serviceSocketPath(const std::string& name) {
    if (!isValidServiceName(name)) {
        return std::nullopt;
    }
    const fs::path directory = serviceDirectory();
    fs::path path = directory / name;
    // sun_path also holds the closing null: of Linux's 108 bytes a path may use 107.
    if (path.native().size() >= sizeof(sockaddr_un::sun_path) || !prepareServiceDirectory(directory)) {
        return std::nullopt;
    }
    return path;
}

} // namespace ContainerXPC::Transport
