/*
 * Lists, creates and deletes the engine's networks and volumes. Creation accepts only 201 and
 * deletion only 204, so another status reaches the caller as an apiError.
 */
#include "app/docker/DockerRows.h"
#include "app/docker/DockerSocket.h"
#include "app/docker/PercentEncoding.h"

namespace pallinor {

std::vector<NetworkRow> DockerSocket::fetchNetworks() {
    return requestJSON("/v1.40/networks", &parseNetworks);
}

void DockerSocket::createNetwork(const DockerNetworkCreateOptions& options) {
    requireStatus(send("POST", "/v1.40/networks/create", dumpJson(makeNetworkCreateBody(options))), {201});
}

void DockerSocket::deleteNetwork(const std::string& id) {
    requireStatus(send("DELETE", "/v1.40/networks/" + id), {204});
}

std::vector<VolumeRow> DockerSocket::fetchVolumes() {
    return parseVolumes(requireStatus(send("GET", "/v1.40/volumes")).data);
}

void DockerSocket::createVolume(const DockerVolumeCreateOptions& options) {
    requireStatus(send("POST", "/v1.40/volumes/create", dumpJson(makeVolumeCreateBody(options))), {201});
}

// The id goes into the path percent-encoded, so that a "?" in it cannot start a query: "a?b" is
// sent as "a%3Fb".
void DockerSocket::deleteVolume(const std::string& id) {
    requireStatus(send("DELETE", "/v1.40/volumes/" + percentEncode(id, PercentEncodingSet::urlPath)), {204});
}

} // namespace pallinor
