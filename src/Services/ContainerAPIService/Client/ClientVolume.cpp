/*
 * Carries volume operations to the API server, one request and one reply each. Requests that need
 * just a volume's name share sendNamed(); create() adds the driver and two JSON maps, and list()
 * sends a bare route. The operations differ in how they take a reply without the expected value:
 * create() and inspect() throw, while list() and volumeDiskUsage() return an empty result.
 */
#include "Services/ContainerAPIService/Client/ClientVolume.h"

#include "Services/ContainerAPIService/Client/APIServerRequest.h"
#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerAPIService/Client/XPCRoute.h"

namespace ContainerAPIClient {
namespace {

using ContainerResource::VolumeConfiguration;
using ContainerResource::VolumeError;

XPCMessage sendNamed(XPCRoute route, const std::string& name, std::stop_token stop) {
    XPCMessage request = makeRequest(route);
    set(request, XPCKeys::volumeName, name);
    return sendToAPIServer(request, std::nullopt, std::move(stop));
}

} // namespace

VolumeConfiguration ClientVolume::create(const std::string& name, const std::string& driver, const TextMap& driverOpts,
                                         const TextMap& labels, std::stop_token stop) {
    XPCMessage request = makeRequest(XPCRoute::volumeCreate);
    set(request, XPCKeys::volumeName, name);
    set(request, XPCKeys::volumeDriver, driver);
    setJson(request, XPCKeys::volumeDriverOpts, driverOpts);
    setJson(request, XPCKeys::volumeLabels, labels);
    const XPCMessage reply = sendToAPIServer(request, std::nullopt, std::move(stop));
    auto volume = decodedJson<VolumeConfiguration>(reply, XPCKeys::volume);
    if (!volume) {
        throw VolumeError(VolumeError::Kind::storageError, "invalid response from server");
    }
    // The move is spelled out because returning `*volume` would copy: the optional is the local
    // here, not the volume inside it.
    return std::move(*volume);
}

void ClientVolume::remove(const std::string& name, std::stop_token stop) {
    sendNamed(XPCRoute::volumeDelete, name, std::move(stop));
}

std::vector<VolumeConfiguration> ClientVolume::list(std::stop_token stop) {
    const XPCMessage reply = sendToAPIServer(makeRequest(XPCRoute::volumeList), std::nullopt, std::move(stop));
    // An absent list counts as no volumes, so a caller cannot tell it from an empty one.
    return decodedJson<std::vector<VolumeConfiguration>>(reply, XPCKeys::volumes)
        .value_or(std::vector<VolumeConfiguration>{});
}

VolumeConfiguration ClientVolume::inspect(const std::string& name, std::stop_token stop) {
    auto volume =
        decodedJson<VolumeConfiguration>(sendNamed(XPCRoute::volumeInspect, name, std::move(stop)), XPCKeys::volume);
    if (!volume) {
        // An error reply has already been thrown by the send, so this covers a reply that
        // succeeded but holds no volume.
        throw VolumeError(VolumeError::Kind::volumeNotFound, name);
    }
    return std::move(*volume);
}

std::uint64_t ClientVolume::volumeDiskUsage(const std::string& name, std::stop_token stop) {
    return uint64(sendNamed(XPCRoute::volumeDiskUsage, name, std::move(stop)), XPCKeys::volumeSize);
}

} // namespace ContainerAPIClient
