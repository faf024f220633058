// The two steps of building a container that ask the API server: the guest kernel, and a named volume found or
// created.
#include "Services/ContainerAPIService/Client/Utility.h"

#include "Services/ContainerAPIService/Client/ClientKernel.h"
#include "Services/ContainerAPIService/Client/ClientVolume.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/FileURL.h"
#include "app/base/FilePath.h"

#include <filesystem>

namespace ContainerAPIClient {

using Cofferly::ContainerRuntimeError;
using ContainerResource::VolumeConfiguration;
using ContainerResource::VolumeError;

// Uses the file named by the kernel option with a standard command line, or else the default
// kernel that ClientKernel gives for the platform. Both branches meet at the end, where the extra
// arguments are added.
Cofferly::GuestKernel Utility::getKernel(const Flags::Management& management, const Cofferly::OCIPlatform& host) {
    const Cofferly::GuestPlatform platform = currentGuestPlatform(host);
    Cofferly::GuestKernel kernel;
    if (const std::optional<std::string>& path = *management.kernel) {
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // absent and ends in the same notFound.
        if (!std::filesystem::exists(*path, error)) {
            throw ContainerRuntimeError(ContainerRuntimeError::Code::notFound,
                                        "kernel file not found at path " + *path);
        }
        kernel = Cofferly::GuestKernel{.path = Cofferly::fileURL(pallinor::absoluteFilePath(*path)),
                                       .platform = platform,
                                       .commandLine = Cofferly::KernelCommandLine::standard(false, 0, {})};
    } else {
        kernel = ClientKernel::getDefaultKernel(platform);
    }
    const std::vector<std::string>& kernelArgs = *management.kernelArgs;
    // Appended, so arguments already on the command line stay, in front of the new ones.
    kernel.commandLine.kernelArgs.insert(kernel.commandLine.kernelArgs.end(), kernelArgs.begin(), kernelArgs.end());
    return kernel;
}

// Tries to create first and reads the volume only when told that it exists. Looking first would
// leave a gap in which another client could create it.
VolumeConfiguration Utility::getOrCreateVolume(const ParsedVolume& parsed, const ContainerLog::Logger& log) {
    ClientVolume::TextMap labels;
    if (parsed.isAnonymous) {
        labels[VolumeConfiguration::anonymousLabel] = "";
    }
    try {
        VolumeConfiguration created = ClientVolume::create(parsed.name, volumeDriver, {}, labels);
        // Reached only after a successful creation, so using an existing volume logs nothing.
        if (!parsed.isAnonymous) {
            log.log(ContainerLog::LogLevel::warning, "named volume was automatically created",
                    {{"volume", parsed.name}});
        }
        return created;
    } catch (const VolumeError& error) {
        if (error.kind() != VolumeError::Kind::volumeAlreadyExists) {
            throw;
        }
    } catch (const ContainerRuntimeError& error) {
        // Whoever made it and when, an existing volume is simply used.
        if (error.message().find("already exists") == std::string::npos) {
            throw;
        }
    }
    // Outside the try block, so a failure to read the volume, for example because it has been
    // removed since, goes straight to the caller.
    return ClientVolume::inspect(parsed.name);
}

} // namespace ContainerAPIClient
