// The fake machine service's ten routes over the model's "machines", each {"snapshot": MachineSnapshot, ...}, and
// "defaultMachine", the default machine's name. A machine's logs are S/machines/<id>/output.log and boot.log.
#include "RequestValues.h"
#include "ServiceRoutes.h"

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCServer;

const Json::json_pointer machineId("/snapshot/configuration/id");

Json& machineIn(Json& model, const std::string& id) {
    Json* machine = findEntry(listIn(model, "machines"), machineId, id);
    if (machine == nullptr) {
        throw ContainerRuntimeError(Code::notFound, "machine " + id + " not found");
    }
    return *machine;
}

XPCMessage snapshotReply(const XPCMessage& request, const Json& machine) {
    XPCMessage reply = request.reply();
    setJson(reply, "snapshot", machine["snapshot"]);
    return reply;
}

// A route that changes one named machine and answers with nothing.
ContainerXPC::RouteHandler machineChange(FakeServices& services, std::function<void(Json& model, Json& machine)> work) {
    return XPCServer::route([&services, work = std::move(work)](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        services.change([&](Json& model) { work(model, machineIn(model, id)); });
        return request.reply();
    });
}

} // namespace

Routes machineRoutes(FakeServices& services) {
    Routes routes;
    routes["listMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        Json model = services.read();
        Json snapshots = Json::array();
        for (const Json& machine : listIn(model, "machines")) {
            snapshots.push_back(machine["snapshot"]);
        }
        XPCMessage reply = request.reply();
        setJson(reply, "machines", snapshots);
        return reply;
    });
    routes["createMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json configuration = requiredJson(request, "machineConfig");
        Json machine = {{"snapshot",
                         {{"configuration", configuration},
                          {"status", "stopped"},
                          {"createdDate", nowSinceReferenceDate()},
                          {"bootConfig", requiredJson(request, "bootConfig")},
                          {"initialized", false}}}};
        if (request.dataNoCopy("machineResources")) {
            machine["resources"] = requiredJson(request, "machineResources");
        }
        const std::string id = configuration.value("id", "");
        checkResourceName("machine", id);
        services.change([&](Json& model) {
            Json& machines = listIn(model, "machines");
            if (findEntry(machines, machineId, id) != nullptr) {
                throw ContainerRuntimeError(Code::exists, "machine " + id + " already exists");
            }
            machines.push_back(machine);
        });
        return request.reply();
    });
    routes["deleteMachine"] = machineChange(services, [](Json& model, Json& machine) {
        const std::string id = machine[machineId].get<std::string>();
        if (machine["snapshot"]["status"] == "running") {
            throw ContainerRuntimeError(Code::invalidState, "machine " + id + " is running");
        }
        if (model.value("defaultMachine", Json()) == id) {
            model.erase("defaultMachine");
        }
        removeEntry(listIn(model, "machines"), machineId, id);
    });
    routes["getDefault"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json model = services.read();
        XPCMessage reply = request.reply();
        if (model.contains("defaultMachine") && model["defaultMachine"].is_string()) {
            reply.set("id", model["defaultMachine"].get<std::string>());
        }
        return reply;
    });
    routes["setDefault"] =
        machineChange(services, [](Json& model, Json& machine) { model["defaultMachine"] = machine[machineId]; });
    routes["bootMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json environment = requiredJson(request, "dynamicEnv");
        const Json booted = services.change([&](Json& model) {
            const std::optional<std::string> named = request.string("id");
            if (!named && !model.value("defaultMachine", Json()).is_string()) {
                throw ContainerRuntimeError(Code::notFound, "no default machine");
            }
            Json& machine = machineIn(model, named.value_or(model.value("defaultMachine", "")));
            Json& snapshot = machine["snapshot"];
            if (snapshot["status"] != "running") {
                snapshot["status"] = "running";
                snapshot["startedDate"] = nowSinceReferenceDate();
                snapshot["containerId"] = "machine-" + snapshot["configuration"].value("id", "");
                snapshot["initialized"] = true;
            }
            machine["dynamicEnv"] = environment;
            return machine;
        });
        return snapshotReply(request, booted);
    });
    routes["stopMachine"] = machineChange(services, [](Json&, Json& machine) {
        machine["snapshot"]["status"] = "stopped";
        machine["snapshot"].erase("startedDate");
    });
    routes["inspectMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        Json model = services.read();
        return snapshotReply(request, machineIn(model, requiredString(request, "id")));
    });
    routes["setConfig"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        const Json bootConfig = requiredJson(request, "bootConfig");
        services.change([&](Json& model) { machineIn(model, id)["snapshot"]["bootConfig"] = bootConfig; });
        return request.reply();
    });
    routes["logsMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        Json model = services.read();
        const Json& machine = machineIn(model, id);
        const auto folder = services.stateDirectory() / "machines" / id;
        auto descriptors = openLogPair(folder / "output.log", machine.value("outputLog", ""), folder / "boot.log",
                                       machine.value("bootLog", ""));
        XPCMessage reply = request.reply();
        reply.set("logs", descriptors);
        return reply;
    });
    return routes;
}

} // namespace fakeservices
