/*
 * Sends each listing or copy to DockerCLI or ContainerCLI by the flag isDockerContainer, passing
 * the arguments on unchanged. Nothing is kept between calls and nothing is caught, so what the
 * chosen runtime throws reaches the caller.
 */
#include "app/ui/panels/ContainerFileCommands.h"

#include "app/container/ContainerCLICommands.h"
#include "app/docker/DockerCLI.h"

namespace pallinor {

std::vector<ContainerFileEntry> ContainerFileCommands::listDirectory(const std::string& containerID,
                                                                     const std::string& path) const {
    return isDockerContainer ? DockerCLI::listDirectory(containerID, path)
                             : ContainerCLI::listDirectory(containerID, path);
}

void ContainerFileCommands::copyFromContainer(const std::string& containerID, const std::string& containerPath,
                                              const std::string& localPath) const {
    if (isDockerContainer) {
        DockerCLI::copyFromContainer(containerID, containerPath, localPath);
    } else {
        ContainerCLI::copyFromContainer(containerID, containerPath, localPath);
    }
}

// The local path comes before the container path here, the reverse of copyFromContainer(); all
// three parameters are strings, so swapped arguments would still compile.
void ContainerFileCommands::copyToContainer(const std::string& containerID, const std::string& localPath,
                                            const std::string& containerPath) const {
    if (isDockerContainer) {
        DockerCLI::copyToContainer(containerID, localPath, containerPath);
    } else {
        ContainerCLI::copyToContainer(containerID, localPath, containerPath);
    }
}

} // namespace pallinor
