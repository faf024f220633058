/*
 * Maps a mode to a newly made backend that the caller owns; any mode other than api gets the
 * command line.
 */
#include "app/container/ContainerBackend.h"

#include "app/container/ContainerAPIBackend.h"
#include "app/container/ContainerCLIBackend.h"

namespace pallinor {

std::unique_ptr<ContainerBackend> makeContainerBackend(ContainerBackendMode mode) {
    if (mode == ContainerBackendMode::api) {
        return std::make_unique<ContainerAPIBackend>();
    }
    return std::make_unique<ContainerCLIBackend>();
}

} // namespace pallinor
