// A new machine's definition from its create form: the image fetched and unpacked for the chosen platform, then
// the name judged, then the image's machine artifact looked up, whose absence never stops the creation.
#include "Services/MachineAPIService/Client/MachineClient.h"

#include "Services/ContainerImagesService/Client/ClientImage.h"
#include "TerminalProgress/ProgressTaskCoordinator.h"

namespace MachineAPIClient {

using ContainerImagesServiceClient::ClientImage;
using TerminalProgress::ProgressTaskCoordinator;
using TerminalProgress::ProgressUpdateEvent;

namespace {

// All three fields are read, so a group left unfilled fails the same way whichever of them is set.
Cofferly::OCIPlatform chosenPlatform(const ContainerAPIClient::Flags::MachineManagement& management) {
    const std::string& arch = *management.arch;
    const std::string& os = *management.os;
    if (const std::optional<std::string>& text = *management.platform) {
        return Cofferly::OCIPlatform::parse(*text);
    }
    return Cofferly::OCIPlatform{os, arch, std::nullopt};
}

void announceStage(const TerminalProgress::ProgressUpdateHandler& progressUpdate, std::string description,
                   std::string itemsName) {
    if (progressUpdate) {
        progressUpdate({ProgressUpdateEvent::setDescription(std::move(description)),
                        ProgressUpdateEvent::setItemsName(std::move(itemsName))});
    }
}

} // namespace

std::pair<MachineConfiguration, std::optional<MachineResources>> MachineClient::machineConfigFromFlags(
    const std::string& id, const std::string& image, const ContainerAPIClient::Flags::MachineManagement& management,
    const ContainerAPIClient::Flags::Registry& registry, const ContainerAPIClient::Flags::ImageFetch& imageFetch,
    const ContainerPersistence::ContainerSystemConfig& containerSystemConfig,
    const TerminalProgress::ProgressUpdateHandler& progressUpdate, std::stop_token stop) {
    const Cofferly::OCIPlatform platform = chosenPlatform(management);
    const Cofferly::RequestScheme scheme = Cofferly::parseRequestScheme(*registry.scheme);

    announceStage(progressUpdate, "Fetching image", "blobs");
    const auto coordinator = ProgressTaskCoordinator::make();
    const ClientImage fetched =
        ClientImage::fetch(image, platform, scheme, containerSystemConfig,
                           ProgressTaskCoordinator::handler(coordinator->startTask(), progressUpdate),
                           *imageFetch.maxConcurrentDownloads, stop);

    announceStage(progressUpdate, "Unpacking image", "entries");
    fetched.getCreateSnapshot(platform, ProgressTaskCoordinator::handler(coordinator->startTask(), progressUpdate),
                              stop);

    MachineConfiguration configuration(id, fetched.description(), platform, UserSetup::current());
    std::optional<MachineResources> resources;
    try {
        resources = fetchMachineArtifact(fetched.reference(), platform, scheme);
    } catch (const std::exception&) {
        // An artifact that cannot be had leaves the machine without resources; it never stops the creation.
    }
    return {std::move(configuration), std::move(resources)};
}

} // namespace MachineAPIClient
