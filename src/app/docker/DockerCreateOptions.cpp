/*
 * Turns the option structs into request bodies for the engine. Text fields are trimmed and left
 * out when blank, except the name, which is trimmed and sent even if empty. Lists of pairs go
 * through parseKeyValues into a sorted map and then through stringMapJson into a JSON object,
 * which is added only when it has members. An absent member leaves the choice to the engine. The
 * functions share no state, so they may be called in any order.
 */
#include "app/docker/DockerCreateOptions.h"

#include "app/base/UnicodeText.h"

#include <algorithm>

namespace pallinor {
namespace {

Json stringMapJson(const std::map<std::string, std::string>& values) {
    Json object = Json::object();
    for (const auto& [key, value] : values) {
        object[key] = value;
    }
    return object;
}

} // namespace

std::map<std::string, std::string> parseKeyValues(const std::vector<std::string>& items) {
    std::map<std::string, std::string> values;
    for (const std::string& item : items) {
        // Leading "=" signs are not part of the key: in "==a=b" the key starts at 2 and the next
        // "=" is at 3, giving a to "b". An item of "=" signs alone has no key and is dropped.
        const std::size_t keyStart = item.find_first_not_of('=');
        if (keyStart == std::string::npos) {
            continue;
        }
        const std::size_t equals = item.find('=', keyStart);
        if (equals == std::string::npos || equals + 1 >= item.size()) {
            continue;
        }
        // Assignment, unlike insert, lets a later item replace an earlier one of the same key. The
        // value keeps its own "=" signs: "a==b" gives a to "=b".
        values[item.substr(keyStart, equals - keyStart)] = item.substr(equals + 1);
    }
    return values;
}

Json makeNetworkCreateBody(const DockerNetworkCreateOptions& options) {
    Json body = Json::object();
    body["Name"] = trimmingWhitespaceAndNewlines(options.name);
    // Without it the engine makes a second network of an existing name.
    body["CheckDuplicate"] = true;
    body["Attachable"] = options.attachable;
    body["Ingress"] = options.ingress;
    body["Internal"] = options.isInternal;
    body["ConfigOnly"] = options.configOnly;
    body["EnableIPv6"] = options.ipv6;
    // Sent only to turn IPv4 off, so the usual request has no such member.
    if (!options.ipv4) {
        body["EnableIPv4"] = false; // ignored by engines before API 1.47
    }
    if (auto driver = trimmedNonEmpty(options.driver)) {
        body["Driver"] = *driver;
    }
    if (auto scope = trimmedNonEmpty(options.scope)) {
        body["Scope"] = *scope;
    }
    if (auto configFrom = trimmedNonEmpty(options.configFrom)) {
        body["ConfigFrom"] = Json{{"Network", *configFrom}};
    }
    Json configs = Json::array();
    // The three lists are matched by position and the longest sets the count. Two subnets and one
    // gateway give a first entry with both and a second with the subnet alone; reordering one list
    // would pair the wrong values.
    const std::size_t count = std::max({options.subnets.size(), options.gateways.size(), options.ipRanges.size()});
    for (std::size_t index = 0; index < count; ++index) {
        Json entry = Json::object();
        if (index < options.subnets.size()) {
            entry["Subnet"] = options.subnets[index];
        }
        if (index < options.gateways.size()) {
            entry["Gateway"] = options.gateways[index];
        }
        if (index < options.ipRanges.size()) {
            entry["IPRange"] = options.ipRanges[index];
        }
        if (!entry.empty()) {
            configs.push_back(std::move(entry));
        }
    }
    // Auxiliary addresses have no position of their own, so they go to the first entry, which is
    // made here if the lists gave none. This must come before configs is moved into the IPAM
    // object below.
    if (const auto auxiliary = parseKeyValues(options.auxiliaryAddresses); !auxiliary.empty()) {
        if (configs.empty()) {
            configs.push_back(Json::object());
        }
        configs[0]["AuxiliaryAddresses"] = stringMapJson(auxiliary);
    }
    Json ipam = Json::object();
    if (auto driver = trimmedNonEmpty(options.ipamDriver)) {
        ipam["Driver"] = *driver;
    }
    if (!configs.empty()) {
        ipam["Config"] = std::move(configs);
    }
    if (const auto ipamOptions = parseKeyValues(options.ipamOptions); !ipamOptions.empty()) {
        ipam["Options"] = stringMapJson(ipamOptions);
    }
    // Without a driver, entry or option there is no "IPAM" member, and the engine assigns
    // addresses by its defaults.
    if (!ipam.empty()) {
        body["IPAM"] = std::move(ipam);
    }
    if (const auto labels = parseKeyValues(options.labels); !labels.empty()) {
        body["Labels"] = stringMapJson(labels);
    }
    if (const auto driverOptions = parseKeyValues(options.driverOptions); !driverOptions.empty()) {
        body["Options"] = stringMapJson(driverOptions);
    }
    return body;
}

Json makeVolumeCreateBody(const DockerVolumeCreateOptions& options) {
    Json body = Json::object();
    body["Name"] = trimmingWhitespaceAndNewlines(options.name);
    if (auto driver = trimmedNonEmpty(options.driver)) {
        body["Driver"] = *driver;
    }
    if (const auto labels = parseKeyValues(options.labels); !labels.empty()) {
        body["Labels"] = stringMapJson(labels);
    }
    if (const auto driverOptions = parseKeyValues(options.driverOptions); !driverOptions.empty()) {
        // The volume request names its driver options "DriverOpts", where the network request says
        // "Options".
        body["DriverOpts"] = stringMapJson(driverOptions);
    }
    return body;
}

} // namespace pallinor
