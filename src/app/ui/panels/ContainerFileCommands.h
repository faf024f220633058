// ContainerFileCommands: the listing and the two copies of the Browse Files sheet, through the command line of
// the container's runtime: `docker` for a Docker container, `container` otherwise. Each call blocks until its
// command has ended (run it through offMain) and throws the runtime's CommandExecutionError on failure.
//   const ContainerFileCommands commands{.isDockerContainer = true};
//   auto entries = commands.listDirectory("web", "/etc");
#pragma once

#include "app/container/ContainerFileEntry.h"

#include <string>
#include <vector>

namespace pallinor {

struct ContainerFileCommands {
    bool isDockerContainer = false;

    std::vector<ContainerFileEntry> listDirectory(const std::string& containerID, const std::string& path) const;
    // `cp <id>:<containerPath> <localPath>`.
    void copyFromContainer(const std::string& containerID, const std::string& containerPath,
                           const std::string& localPath) const;
    // `cp <localPath> <id>:<containerPath>`.
    void copyToContainer(const std::string& containerID, const std::string& localPath,
                         const std::string& containerPath) const;
};

} // namespace pallinor
