// ClientKernel: asks the API server to install a guest kernel, from a kernel file or from an archive the service
// reads, and which kernel is the default of a platform. Every call opens a connection of its own and waits for
// the reply however long an installation takes (a stop has no effect without a time-out). Failures pass on
// unchanged, except a missing default kernel, which names the command that configures one.
//   ClientKernel::installKernel("/tmp/vmlinux", currentGuestPlatform(), false);
//   GuestKernel kernel = ClientKernel::getDefaultKernel(currentGuestPlatform());
#pragma once

#include "Cofferly/GuestKernel.h"
#include "Cofferly/OCIPlatform.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <optional>
#include <stop_token>
#include <string>

namespace ContainerAPIClient {

struct ClientKernel {
    static void installKernel(const std::string& kernelFilePath, const Cofferly::GuestPlatform& platform, bool force,
                              std::stop_token stop = {});
    // `tarFile` is the archive's location as the service reads it, `kernelFilePath` the kernel's path inside it.
    // With a handler, the service's progress reaches it until the request is over, however it ends. The digest
    // is the service's to check.
    static void installKernelFromTar(const std::string& tarFile, const std::string& kernelFilePath,
                                     const Cofferly::GuestPlatform& platform,
                                     const TerminalProgress::ProgressUpdateHandler& progressUpdate,
                                     const std::optional<std::string>& expectedDigest, bool force,
                                     std::stop_token stop = {});
    // notFound "default kernel not configured for architecture <arch>, ..." when the service has none;
    // internalError "missing kernel data from XPC response" for a reply without one.
    static Cofferly::GuestKernel getDefaultKernel(const Cofferly::GuestPlatform& platform, std::stop_token stop = {});
};

// Linux on the host's architecture; ContainerRuntimeError unsupported "unknown architecture" on a host that is
// neither arm64 nor amd64, for which no guest kernel exists.
Cofferly::GuestPlatform currentGuestPlatform(const Cofferly::OCIPlatform& host = Cofferly::OCIPlatform::current());

} // namespace ContainerAPIClient
