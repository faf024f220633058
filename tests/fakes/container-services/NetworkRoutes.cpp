// The fake API server's network routes over the model's "networks", a list of NetworkResource records. A new
// network without a subnet of its own gets the next free 192.168.N.0/24 and its .1 as gateway.
#include "RequestValues.h"
#include "ServiceRoutes.h"

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCServer;

const Json::json_pointer networkName("/configuration/name");
constexpr const char* roleLabel = "div.azeva.ririzurud.resource.role";

std::string freeSubnet(const Json& networks) {
    for (int third = 64;; ++third) {
        const std::string subnet = "192.168." + std::to_string(third) + ".0/24";
        const bool taken = std::any_of(networks.begin(), networks.end(), [&](const Json& network) {
            return network["status"].value("ipv4Subnet", "") == subnet;
        });
        if (!taken) {
            return subnet;
        }
    }
}

// Reads only: adding the model's "containers" here would move the network list the caller holds.
bool attached(const Json& model, const std::string& network) {
    // A model without "containers" yields an empty array, so the network counts as unattached.
    for (const Json& container : model.value("containers", Json::array())) {
        for (const Json& attachment : container["snapshot"]["configuration"].value("networks", Json::array())) {
            if (attachment.value("network", "") == network) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

Routes networkRoutes(FakeServices& services) {
    Routes routes;
    routes["networkCreate"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "networkId");
        const Json configuration = requiredJson(request, "networkConfig");
        // The duplicate check, the choice of subnet and the append share one change callback, so
        // all three work on the same model. Only the configuration is stored, not the id, so later
        // lookups find the network by the name inside networkConfig.
        const Json resource = services.change([&](Json& model) {
            Json& networks = listIn(model, "networks");
            if (findEntry(networks, networkName, id) != nullptr) {
                throw ContainerRuntimeError(Code::exists, "network " + id + " already exists");
            }
            // A subnet in the configuration wins; freeSubnet is still evaluated, as the argument
            // for the default.
            const std::string subnet = configuration.value("ipv4Subnet", freeSubnet(networks));
            const std::string gateway = subnet.substr(0, subnet.rfind('.')) + ".1";
            Json created = {{"configuration", configuration},
                            {"status", {{"ipv4Subnet", subnet}, {"ipv4Gateway", gateway}}}};
            networks.push_back(created);
            return created;
        });
        XPCMessage reply = request.reply();
        setJson(reply, "networkResource", resource);
        return reply;
    });
    routes["networkDelete"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "networkId");
        // The three refusals throw before anything is removed, so a refused delete has not touched
        // the list.
        services.change([&](Json& model) {
            Json& networks = listIn(model, "networks");
            const Json* network = findEntry(networks, networkName, id);
            if (network == nullptr) {
                throw ContainerRuntimeError(Code::notFound, "network " + id + " not found");
            }
            // The nested defaults make a network without labels, or without this label, an
            // ordinary one that may be deleted.
            if ((*network)["configuration"].value("labels", Json::object()).value(roleLabel, "") == "builtin") {
                throw ContainerRuntimeError(Code::invalidArgument, "cannot delete the builtin network " + id);
            }
            if (attached(model, id)) {
                throw ContainerRuntimeError(Code::invalidState, "network " + id + " has containers attached");
            }
            removeEntry(networks, networkName, id);
        });
        return request.reply();
    });
    routes["networkList"] = XPCServer::route([&services](const XPCMessage& request) {
        // A local copy, so the empty list that listIn may add goes into the reply and not into the
        // services' state.
        Json model = services.read();
        XPCMessage reply = request.reply();
        setJson(reply, "networkResources", listIn(model, "networks"));
        return reply;
    });
    return routes;
}

} // namespace fakeservices
