// Utility: the routines the container command line's commands share: container identifiers, the system's own
// images, short digests, MAC checks, key=value lists, and the steps of building a container: the guest kernel,
// a named volume found or created, the network options turned into attachments, and the whole configuration
// from the option groups (containerConfigFromFlags). The pure routines never block and only validMACAddress and
// getAttachmentConfigurations throw; the building steps block on the API server and the images service and pass
// their failures on unchanged (ContainerRuntimeError, VolumeError, file and JSON errors). No state; thread-safe.
//   const std::string id = Utility::createContainerID(management.name.value());
//   auto [configuration, kernel, initImage] = Utility::containerConfigFromFlags(id, "alpine", {"sh"}, ...);
//   Utility::trimDigest("sha256:0123456789abcdef...");   // "0123456789ab"
#pragma once

#include "ContainerLog/Logger.h"
#include "ContainerPersistence/ContainerSystemConfig.h"
#include "ContainerResource/Container/ContainerConfiguration.h"
#include "ContainerResource/Network/Attachment.h"
#include "ContainerResource/Volume/VolumeConfiguration.h"
#include "Services/ContainerAPIService/Client/ManagementFlags.h"
#include "Services/ContainerAPIService/Client/ParserMounts.h"
#include "Services/ContainerAPIService/Client/ParserNetwork.h"
#include "Services/ContainerAPIService/Client/ProcessFlags.h"
#include "Services/ContainerAPIService/Client/SettingFlags.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include "Cofferly/GuestKernel.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace ContainerAPIClient {

struct Utility {
    static constexpr const char* macAddressPattern = "^([0-9A-Fa-f]{2}[:-]){5}([0-9A-Fa-f]{2})$";
    static constexpr std::uint32_t defaultMTU = 1280;
    static constexpr const char* volumeDriver = "local";
    static constexpr std::size_t digestPrefixLength = 12;
    static constexpr std::size_t maxPublishedPorts = 64;

    // The name unchanged when given (even empty), else a new random UUID in lower case.
    static std::string createContainerID(const std::optional<std::string>& name);
    // Plain text equality with either reference.
    static bool isInfraImage(const std::string& name, const std::string& builderImage, const std::string& initImage);
    // The first 12 characters after the first ":" (of the whole text without one).
    static std::string trimDigest(const std::string& digest);
    // invalidArgument "invalid MAC address format <mac>, expected format: XX:XX:XX:XX:XX:XX".
    static void validMACAddress(const std::string& mac);
    // Each text split at its first "=" after any leading ones; a text that does not give two pieces is a key with
    // an empty value. A later key wins.
    static std::map<std::string, std::string> parseKeyValuePairs(const std::vector<std::string>& texts);

    // One attachment per network (the first gets the fully qualified host name), or the built-in network alone
    // when none is given: invalidState "builtin network is not present" without it. MAC texts are checked first.
    static std::vector<ContainerResource::AttachmentConfiguration>
    getAttachmentConfigurations(const std::string& containerId, const std::optional<std::string>& builtinNetworkId,
                                const std::vector<Parser::ParsedNetwork>& networks,
                                const std::optional<std::string>& dnsDomain);

    // The kernel file the kernel option names (notFound "kernel file not found at path <path>" when nothing is
    // there), else the API server's default for the host's guest platform, with the kernel arguments appended.
    // `host` is this machine's platform, given by tests that play another host.
    static Cofferly::GuestKernel getKernel(const Flags::Management& management,
                                           const Cofferly::OCIPlatform& host = Cofferly::OCIPlatform::current());
    // The volume created (a named one with one warning in the log), or read when it already exists.
    static ContainerResource::VolumeConfiguration getOrCreateVolume(const ParsedVolume& parsed,
                                                                    const ContainerLog::Logger& log);

    struct ContainerConfigResult {
        ContainerResource::ContainerConfiguration configuration;
        Cofferly::GuestKernel kernel;
        // The init image option as given, not the reference that was fetched.
        std::optional<std::string> initImage;
    };

    // The configuration the create and run commands send, with the image and the init image fetched and
    // unpacked, the kernel found, missing volumes created and the networks checked, in that order; progress
    // goes to the handler in five announced stages, and late progress of a stage that is over is dropped.
    // The flags must hold values. What was done before a failure stays done. `host` as for getKernel.
    static ContainerConfigResult containerConfigFromFlags(
        const std::string& id, const std::string& image, const std::vector<std::string>& arguments,
        const Flags::Process& process, const Flags::Management& management, const Flags::Resource& resource,
        const Flags::Registry& registry, const Flags::ImageFetch& imageFetch,
        const ContainerPersistence::ContainerSystemConfig& containerSystemConfig,
        const TerminalProgress::ProgressUpdateHandler& progressUpdate, const ContainerLog::Logger& log,
        const Cofferly::OCIPlatform& host = Cofferly::OCIPlatform::current());
};

} // namespace ContainerAPIClient
