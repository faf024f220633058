// The services backend's network and volume operations, on the API server. A network is created from the
// full configuration record, read back through its own reader so every check runs before anything is sent;
// a volume always with the driver "local", its size as the driver option "size".
#include "app/container/ContainerAPIBackend.h"

#include "app/base/ByteCountText.h"
#include "app/base/UnicodeText.h"
#include "app/model/LocalizedTextOrder.h"
#include "app/model/MissingRecordValue.h"

#include "ContainerXPC/XPCClient.h"
#include "Services/ContainerAPIService/Client/ClientVolume.h"
#include "Services/ContainerAPIService/Client/NetworkClient.h"
#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerAPIService/Client/XPCRoute.h"

#include <algorithm>

namespace pallinor {
namespace {

using ContainerAPIClient::ClientVolume;
using ContainerAPIClient::NetworkClient;

// Orders rows of any type with a name member. The sort is stable, so rows whose names the
// comparison treats as equal keep the order in which the service listed them.
template<class Row>
void sortByName(std::vector<Row>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& left, const Row& right) {
        // Strictly below zero: with "<= 0" two equal names would each come before the other, which
        // std::stable_sort does not allow.
        return localizedCaseInsensitiveCompare(left.name, right.name) < 0;
    });
}

// Flattens the configuration and the live status into display texts. The name doubles as the id,
// so the two fields must stay equal. Any mode other than hostOnly shows as "nat", and of the
// addresses only the IPv6 subnet may be absent, which gives the placeholder text.
NetworkRow makeNetworkRow(const ContainerResource::NetworkResource& network) {
    const ContainerResource::NetworkStatus& status = network.status;
    return NetworkRow{.id = network.name(),
                      .name = network.name(),
                      .mode =
                          network.configuration.mode() == ContainerResource::NetworkMode::hostOnly ? "hostOnly" : "nat",
                      .ipv4Subnet = status.ipv4Subnet.text(),
                      .ipv4Gateway = status.ipv4Gateway.text(),
                      .ipv6Subnet = status.ipv6Subnet ? status.ipv6Subnet->text() : std::string(missingRecordValue)};
}

// The "size" option wins over the byte count and is shown exactly as stored: a volume with the
// option "10G" shows "10G" even when sizeInBytes is set. The placeholder appears only when both
// are absent.
std::string volumeSizeText(const ContainerResource::VolumeConfiguration& volume) {
    if (const auto size = volume.options.find("size"); size != volume.options.end()) {
        return size->second;
    }
    if (volume.sizeInBytes) {
        return unsignedByteCountText(*volume.sizeInBytes);
    }
    return std::string(missingRecordValue);
}

// Joins the labels for display: a=1 and b=2 become "a=1, b=2", and an empty map gives the
// placeholder rather than a blank cell.
std::string labelsText(const std::map<std::string, std::string>& labels) {
    if (labels.empty()) {
        return std::string(missingRecordValue);
    }
    // The map already holds its keys in code-point order.
    std::string text;
    for (const auto& [key, value] : labels) {
        // The empty test finds the first entry reliably, because each entry adds at least its "="
        // to the text.
        text += (text.empty() ? "" : ", ") + key + "=" + value;
    }
    return text;
}

VolumeRow makeVolumeRow(const ContainerResource::VolumeConfiguration& volume) {
    return VolumeRow{.id = volume.name,
                     .name = volume.name,
                     .driver = volume.driver,
                     .size = volumeSizeText(volume),
                     .labelsDisplay = labelsText(volume.labels)};
}

// "a=1, b=2" as a map: pieces without a key or a value are passed over, a later key wins.
std::map<std::string, std::string> keyValueOptions(const std::optional<std::string>& text) {
    std::map<std::string, std::string> options;
    const std::optional<std::string> trimmed = trimmedNonEmpty(text);
    if (!trimmed) {
        return options;
    }
    // A view into trimmed, which therefore has to outlive the loop. For "a=1, b=2" the first pass
    // takes "a=1" and leaves " b=2"; the second takes " b=2" and leaves nothing.
    std::string_view rest = *trimmed;
    while (!rest.empty()) {
        // Without a further comma find gives npos; the minimum turns that into the remaining
        // length, so the last piece is the whole rest.
        const std::size_t comma = std::min(rest.find(','), rest.size());
        const std::string_view piece = rest.substr(0, comma);
        // Skips the comma too. On the last piece comma + 1 lies past the end, and remove_prefix
        // must not be given more than the view holds.
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        const std::size_t equals = piece.find('=');
        // Only the first "=" splits, so "o=a=b" gives the key "o" with the value "a=b". Pieces
        // such as "a", "=1" and "a=" are dropped here without an error.
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == piece.size()) {
            continue;
        }
        std::string key = trimmingWhitespaceAndNewlines(piece.substr(0, equals));
        // A key of spaces alone passes the test above and becomes empty only after trimming, so it
        // is checked again.
        if (!key.empty()) {
            options[std::move(key)] = trimmingWhitespaceAndNewlines(piece.substr(equals + 1));
        }
    }
    return options;
}

} // namespace

// Asks the service afresh on each call and keeps nothing, so the rows are as current as the reply.
std::vector<NetworkRow> ContainerAPIBackend::fetchNetworks() {
    std::vector<NetworkRow> rows;
    for (const auto& network : NetworkClient(NetworkClient::defaultServiceIdentifier, clock_).list()) {
        rows.push_back(makeNetworkRow(network));
    }
    sortByName(rows);
    return rows;
}

void ContainerAPIBackend::createNetwork(const std::string& name, const Labels& labels, bool isInternal,
                                        const std::optional<std::string>& ipv4Subnet,
                                        const std::optional<std::string>& ipv6Subnet, const std::string& plugin) {
    // Starting from an explicit object keeps "labels" an object in the record even when the map is
    // empty.
    Json labelObject = Json::object();
    for (const auto& [key, value] : labels) {
        labelObject[key] = value;
    }
    // The mode texts are the same two that makeNetworkRow shows, so the spellings have to be
    // changed together. The driver options are always sent empty.
    Json object = {{"name", name},
                   {"mode", isInternal ? "hostOnly" : "nat"},
                   {"labels", std::move(labelObject)},
                   {"plugin", plugin},
                   {"options", Json::object()}};
    // A blank subnet leaves its key out altogether, so the reader sees an absent value and not an
    // empty text to parse.
    if (std::optional<std::string> subnet = trimmedNonEmpty(ipv4Subnet)) {
        object["ipv4Subnet"] = std::move(*subnet);
    }
    if (std::optional<std::string> subnet = trimmedNonEmpty(ipv6Subnet)) {
        object["ipv6Subnet"] = std::move(*subnet);
    }
    // Written and read back, so the record's reader judges the name, the subnets and the labels.
    const auto configuration = decodeJson<ContainerResource::NetworkConfiguration>(object.dump());
    NetworkClient(NetworkClient::defaultServiceIdentifier, clock_).create(configuration);
}

// Builds the request by hand instead of going through NetworkClient, but addresses the same
// service identifier. The id is the network's name as makeNetworkRow stores it.
void ContainerAPIBackend::deleteNetwork(const std::string& id) {
    using namespace ContainerAPIClient;
    ContainerXPC::XPCMessage request = makeRequest(XPCRoute::networkDelete);
    set(request, XPCKeys::networkId, id);
    // Nothing is taken from the reply; the call returns once send does.
    ContainerXPC::XPCClient(NetworkClient::defaultServiceIdentifier, clock_)
        .send(request, ContainerXPC::XPCClient::xpcRegistrationTimeout);
}

std::vector<VolumeRow> ContainerAPIBackend::fetchVolumes() {
    std::vector<VolumeRow> rows;
    for (const auto& volume : ClientVolume::list()) {
        rows.push_back(makeVolumeRow(volume));
    }
    sortByName(rows);
    return rows;
}

void ContainerAPIBackend::createVolume(const std::string& name, const Labels& labels,
                                       const std::optional<std::string>& driverOpt,
                                       const std::optional<std::string>& size) {
    // Parsed before the separate size is applied, so that size wins: driver options "size=1G" with
    // size "5G" send "5G". A blank size leaves "1G" in place.
    std::map<std::string, std::string> options = keyValueOptions(driverOpt);
    if (std::optional<std::string> trimmedSize = trimmedNonEmpty(size)) {
        options["size"] = std::move(*trimmedSize);
    }
    ClientVolume::create(name, "local", options, labels);
}

// The id is the volume's name, which makeVolumeRow puts in both fields.
void ContainerAPIBackend::deleteVolume(const std::string& id) {
    ClientVolume::remove(id);
}

} // namespace pallinor
