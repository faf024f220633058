// The fake machine service's ten routes. Each machine is a bundle at S/machines/<id> (MachineBundle), which holds
// its definition, boot settings, root file system (a copy of fixtures/machine/rootfs.ext4), programs (stubs from
// fixtures/machine) and first-start marker; the model's "machines" hold what a running service keeps in memory:
// {"id", "status", "startedDate", "containerId", "ipAddress", "dynamicEnv", "stdioLog", "bootLog"} (the log
// texts a machine's log files start with), and "defaultMachine" names the default machine.
#include "RequestValues.h"
#include "ServiceRoutes.h"

#include "Services/MachineAPIService/Client/MachineBundle.h"
#include "Services/MachineAPIService/Client/MachineSnapshot.h"

#include "ContainerResource/Common/DateCoding.h"

#include "app/base/DecodingError.h"

#include <fstream>

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerPersistence::MachineConfig;
using ContainerXPC::XPCServer;
using MachineAPIClient::MachineBundle;

const Json::json_pointer machineId("/id");

// The resource root every bundle's programs come from, with the root file system image beside them.
std::filesystem::path machineFixtures() {
    return std::filesystem::path(PALLINOR_FAKE_SERVICES_FIXTURES) / "machine";
}

MachineBundle bundleOf(const FakeServices& services, const std::string& id) {
    return MachineBundle(services.stateDirectory() / "machines" / id);
}

// The reference points into the model passed in, so it lasts only as long as that model and until
// the machine list changes. An unknown id throws, which lets callers use this as an existence
// check too.
Json& machineIn(Json& model, const std::string& id) {
    Json* machine = findEntry(listIn(model, "machines"), machineId, id);
    if (machine == nullptr) {
        throw ContainerRuntimeError(Code::notFound, "machine " + id + " not found");
    }
    return *machine;
}

// A record the request carries as JSON; a value that is JSON but not the record is the caller's fault.
template<class Record>
Record requiredRecord(const XPCMessage& request, const std::string& key) {
    const Json json = requiredJson(request, key);
    try {
        // MachineConfig has a reader of its own in ContainerPersistence; the other records go
        // through pallinor's. A DecodingError from either becomes invalidArgument naming the key,
        // as in "bootConfig is not valid: ...".
        if constexpr (std::is_same_v<Record, MachineConfig>) {
            return ContainerPersistence::readJsonRecord<MachineConfig>(json);
        } else {
            return pallinor::readJson<Record>(json);
        }
    } catch (const pallinor::DecodingError& error) {
        throw ContainerRuntimeError(Code::invalidArgument, key + " is not valid: " + error.what());
    }
}

// An absent key means no date, which is the case for a machine never booted or stopped since.
std::optional<pallinor::Date> dateIn(const Json& machine, const char* key) {
    if (!machine.contains(key)) {
        return std::nullopt;
    }
    return ContainerResource::readDate(pallinor::ValueReader(machine[key]));
}

std::optional<std::string> textIn(const Json& machine, const char* key) {
    if (!machine.contains(key)) {
        return std::nullopt;
    }
    return machine[key].get<std::string>();
}

// What the service knows of a machine: the model's run state over the bundle's records.
Json snapshotOf(const FakeServices& services, const Json& machine) {
    // The bundle is opened for every snapshot, so a boot configuration written by setConfig shows
    // in the next one without the model being touched. The entry must hold "id" and "status"; the
    // other keys may be absent.
    const MachineBundle bundle = bundleOf(services, machine["id"].get<std::string>());
    const MachineAPIClient::MachineSnapshot snapshot{
        .configuration = bundle.configuration(),
        .status = pallinor::readJson<ContainerResource::RuntimeStatus>(machine["status"]),
        .bootConfig = bundle.bootConfig(),
        .startedDate = dateIn(machine, "startedDate"),
        .createdDate = bundle.createdDate(),
        .containerId = textIn(machine, "containerId"),
        .ipAddress = textIn(machine, "ipAddress"),
        .diskSize = bundle.diskSize(),
        .initialized = bundle.initialized()};
    return snapshot.toJSON();
}

XPCMessage snapshotReply(const FakeServices& services, const XPCMessage& request, const Json& machine) {
    XPCMessage reply = request.reply();
    setJson(reply, "snapshot", snapshotOf(services, machine));
    return reply;
}

// A route that changes one named machine and answers with nothing.
ContainerXPC::RouteHandler machineChange(FakeServices& services, std::function<void(Json& model, Json& machine)> work) {
    // The work is moved into the handler because the handler outlives this call, while the
    // services are held by reference and must outlive the routes. The machine is looked up inside
    // change, so the check and the work see the same model, and an unknown id throws before the
    // work runs.
    return XPCServer::route([&services, work = std::move(work)](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        services.change([&](Json& model) { work(model, machineIn(model, id)); });
        return request.reply();
    });
}

// All records are decoded before the model or the disk is touched, so a malformed request creates
// nothing.
void createMachine(FakeServices& services, const XPCMessage& request) {
    const auto configuration = requiredRecord<MachineAPIClient::MachineConfiguration>(request, "machineConfig");
    std::optional<MachineAPIClient::MachineResources> resources;
    // Resources may be left out; the presence of the data decides, and data that is present but
    // malformed is still an error.
    if (request.dataNoCopy("machineResources")) {
        resources = requiredRecord<MachineAPIClient::MachineResources>(request, "machineResources");
    }
    const MachineConfig bootConfig = requiredRecord<MachineConfig>(request, "bootConfig");
    const std::string& id = configuration.id();
    services.change([&](Json& model) {
        Json& machines = listIn(model, "machines");
        // The check comes before the bundle is made, so creating a machine under a taken id leaves
        // the existing bundle alone.
        if (findEntry(machines, machineId, id) != nullptr) {
            throw ContainerRuntimeError(Code::exists, "machine " + id + " already exists");
        }
        using ContainerResource::Filesystem;
        const MachineBundle bundle =
            MachineBundle::create(bundleOf(services, id).path, configuration, machineFixtures(), resources, bootConfig);
        bundle.setMachineRootFs(Filesystem::block("ext4", (machineFixtures() / "rootfs.ext4").string(), "/", {"rw"},
                                                  Filesystem::CacheMode::automatic, Filesystem::SyncMode::full),
                                false);
        // Added only once the bundle and its root file system are in place, so a failure there
        // leaves no entry behind. The new machine has no start date, container id or environment
        // until it is booted.
        machines.push_back({{"id", id}, {"status", "stopped"}});
    });
}

// What the guest writes once its first start has completed.
void markInitialized(const MachineBundle& bundle) {
    const std::filesystem::path marker = bundle.filePath(MachineBundle::initializedFile);
    // Opening truncates the file, so a later boot leaves the same single character.
    if (!(std::ofstream(marker, std::ios::binary) << "1")) {
        throw ContainerRuntimeError(Code::internalError, "cannot write " + marker.string());
    }
}

// Boots the machine named in the request or, without an id, the default one. The result is a copy
// of the entry, so the snapshot can be built after change has returned.
Json bootMachine(FakeServices& services, const XPCMessage& request) {
    const Json environment = requiredJson(request, "dynamicEnv");
    return services.change([&](Json& model) {
        const std::optional<std::string> named = request.string("id");
        // A missing default and one that is not text are treated alike, and only when the request
        // names no machine.
        if (!named && !model.value("defaultMachine", Json()).is_string()) {
            throw ContainerRuntimeError(Code::notFound, "no default machine");
        }
        Json& machine = machineIn(model, named.value_or(model.value("defaultMachine", "")));
        // Booting a running machine keeps its start date and container id, so repeating the call
        // is harmless to them. For a stopped machine "dev" the container id becomes "machine-dev".
        if (machine["status"] != "running") {
            const std::string id = machine["id"].get<std::string>();
            machine["status"] = "running";
            machine["startedDate"] = nowSinceReferenceDate();
            machine["containerId"] = "machine-" + id;
            markInitialized(bundleOf(services, id));
        }
        // Done for a running machine too, and it replaces the earlier environment as a whole
        // rather than merging into it.
        machine["dynamicEnv"] = environment;
        return machine;
    });
}

} // namespace

// Handlers that only look read the model for themselves, while those that alter a machine work
// inside change. The bundles on disk are reached through the machine's id in both cases.
Routes machineRoutes(FakeServices& services) {
    Routes routes;
    routes["listMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        Json model = services.read();
        Json snapshots = Json::array();
        for (const Json& machine : listIn(model, "machines")) {
            snapshots.push_back(snapshotOf(services, machine));
        }
        XPCMessage reply = request.reply();
        setJson(reply, "machines", snapshots);
        return reply;
    });
    routes["createMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        createMachine(services, request);
        return request.reply();
    });
    routes["deleteMachine"] = machineChange(services, [&services](Json& model, Json& machine) {
        // Copied out of the entry, because the entry is gone after the removal below while the id
        // is still being used for it.
        const std::string id = machine["id"].get<std::string>();
        if (machine["status"] == "running") {
            throw ContainerRuntimeError(Code::invalidState, "machine " + id + " is running");
        }
        // Without this the default would go on naming a deleted machine, and a boot without an id
        // would fail with that machine not found instead of reporting that there is no default.
        if (model.value("defaultMachine", Json()) == id) {
            model.erase("defaultMachine");
        }
        // The bundle goes first, so a deletion that throws never reaches the removal of the entry.
        bundleOf(services, id).deleteBundle();
        removeEntry(listIn(model, "machines"), machineId, id);
    });
    routes["getDefault"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json model = services.read();
        XPCMessage reply = request.reply();
        // Having no default is not an error: the reply then simply carries no "id".
        if (model.contains("defaultMachine") && model["defaultMachine"].is_string()) {
            reply.set("id", model["defaultMachine"].get<std::string>());
        }
        return reply;
    });
    // The lookup in machineChange refuses unknown ids, so the default can only be set to a machine
    // the model holds.
    routes["setDefault"] =
        machineChange(services, [](Json& model, Json& machine) { model["defaultMachine"] = machine["id"]; });
    routes["bootMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        return snapshotReply(services, request, bootMachine(services, request));
    });
    // Stopping a stopped machine succeeds and changes nothing. The container id and the
    // environment stay in the entry, so a snapshot still shows the last container id after a stop.
    routes["stopMachine"] = machineChange(services, [](Json&, Json& machine) {
        machine["status"] = "stopped";
        machine.erase("startedDate");
    });
    routes["inspectMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        // Not const, because machineIn takes a model it could change; the reply is built while
        // this local model is still alive.
        Json model = services.read();
        return snapshotReply(services, request, machineIn(model, requiredString(request, "id")));
    });
    routes["setConfig"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        const MachineConfig bootConfig = requiredRecord<MachineConfig>(request, "bootConfig");
        services.change([&](Json& model) {
            // Called only to refuse an unknown id before the bundle is written. The status is not
            // looked at, so a running machine's settings can be replaced too.
            machineIn(model, id);
            bundleOf(services, id).set(bootConfig);
        });
        return request.reply();
    });
    // Entry 0 is the standard input and output, entry 1 the boot log, as with a container's logs.
    routes["logsMachine"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        Json model = services.read();
        const Json& machine = machineIn(model, id);
        const MachineBundle bundle = bundleOf(services, id);
        // A machine whose entry has no log texts passes empty ones.
        auto descriptors = openLogPair(machine, bundle.stdioLog(), machine.value("stdioLog", ""), bundle.bootLog(),
                                       machine.value("bootLog", ""));
        XPCMessage reply = request.reply();
        reply.set("logs", descriptors);
        return reply;
    });
    return routes;
}

} // namespace fakeservices
