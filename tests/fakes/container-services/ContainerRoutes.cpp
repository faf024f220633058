// The fake API server's container and process routes. A container is {"snapshot": ContainerSnapshot, ...} in the
// model's "containers", with its processes under "processes" ({"status": "created" | "running" | "exited",
// "exitCode"}); the initial process is named by the container's id. Its file system is the folder S/rootfs/<id>,
// its logs S/logs/<id>/output.log and boot.log (made from the entry's "outputLog" and "bootLog" texts).
#include "LabelFilters.h"
#include "RequestValues.h"
#include "ServiceRoutes.h"

#include <archive.h>
#include <archive_entry.h>

#include <csignal>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCServer;
using ContainerXPC::XPCServerSession;
namespace fs = std::filesystem;

// Relative to one entry of "containers", not to the whole model; the same pointer serves to find,
// compare and remove entries.
const Json::json_pointer containerId("/snapshot/configuration/id");

// Returns a reference into the given model, so what a caller writes through it lands in that
// model. It is good only while the list keeps its entries in place.
Json& containerIn(Json& model, const std::string& id) {
    Json* entry = findEntry(listIn(model, "containers"), containerId, id);
    if (entry == nullptr) {
        throw ContainerRuntimeError(Code::notFound, "container " + id + " not found");
    }
    return *entry;
}

// The process entry; a container that has not been bootstrapped here has its initial process implied by its
// status.
Json& processIn(Json& container, const std::string& processId) {
    // Indexing creates a null value when the key is absent, which the next check turns into an
    // empty object.
    Json& processes = container["processes"];
    if (!processes.is_object()) {
        processes = Json::object();
    }
    const std::string id = container[containerId].get<std::string>();
    if (!processes.contains(processId)) {
        if (processId != id) {
            throw ContainerRuntimeError(Code::notFound, "process " + processId + " not found in container " + id);
        }
        const bool running = container["snapshot"]["status"] == "running";
        // The implied entry is written into the container, not just returned. A stopped container
        // without processes thus gets an initial process that exited with 0, so a wait on it finds
        // an exit code at the first look.
        processes[processId] = running ? Json{{"status", "running"}} : Json{{"status", "exited"}, {"exitCode", 0}};
    }
    return processes[processId];
}

// Accepts the signal as an integer, as digits in a text, or as a name with or without "SIG": 15,
// "15", "SIGTERM" and "TERM" all give 15. Names are compared with their case, and one that is not
// in the table is an invalidArgument.
int signalNumber(const XPCMessage& request) {
    const Object value = request.endpoint("signal");
    if (value.type() == ContainerXPC::ObjectType::int64) {
        return static_cast<int>(value.int64Value());
    }
    std::string name = value.stringValue();
    // The test for emptiness is needed because all_of holds for an empty text, which std::stoi
    // would then reject with an exception of its own.
    if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c) != 0; })) {
        return std::stoi(name);
    }
    if (name.starts_with("SIG")) {
        name = name.substr(3);
    }
    static const std::map<std::string, int> names = {{"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT},
                                                     {"KILL", SIGKILL}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
                                                     {"TERM", SIGTERM}};
    const auto found = names.find(name);
    if (found == names.end()) {
        throw ContainerRuntimeError(Code::invalidArgument, "invalid signal " + value.stringValue());
    }
    return found->second;
}

// Ends a running process as a signal does: exit status 128 plus the signal; the container stops with its
// initial process.
void endProcess(Json& container, const std::string& processId, int signal) {
    Json& process = processIn(container, processId);
    if (process["status"] != "running") {
        throw ContainerRuntimeError(Code::invalidState, "process " + processId + " is not running");
    }
    // The whole entry is replaced, so a stored configuration or terminal size goes with it.
    // SIGKILL, 9, leaves the exit code 137.
    process = {{"status", "exited"}, {"exitCode", 128 + signal}};
    // The initial process carries the container's id, so this comparison alone tells whether the
    // container stops too. The start date is erased because it describes a running container only.
    if (processId == container[containerId]) {
        container["snapshot"]["status"] = "stopped";
        container["snapshot"].erase("startedDate");
    }
}

// A path inside the container's file system; one that climbs out of it is refused.
fs::path insideRootfs(const FakeServices& services, const std::string& id, const std::string& path) {
    // Normalised before the comparison below, which works on the text of the paths and so also
    // serves for files that do not exist yet.
    const fs::path root = (services.stateDirectory() / "rootfs" / id).lexically_normal();
    // relative_path drops the leading slash; without that, joining an absolute path would replace
    // the root altogether. With the id c1, "/etc/hosts" becomes S/rootfs/c1/etc/hosts.
    const fs::path inside = (root / fs::path(path).relative_path()).lexically_normal();
    const fs::path relative = inside.lexically_relative(root);
    // A path that leaves the root starts with ".." when seen from it: for c1, "/etc/../../x"
    // normalises to S/rootfs/x, which is "../x" from S/rootfs/c1. Dots that stay inside, as in
    // "/etc/../x", pass.
    if (relative.empty() || *relative.begin() == "..") {
        throw ContainerRuntimeError(Code::invalidArgument, "path " + path + " is outside the container");
    }
    return inside;
}

// Copies one regular file to a destination that names the file itself, not the folder to put it
// in. Folders are not copied, and a missing source is reported as notFound before anything is
// created at the destination.
void copyFile(const fs::path& source, const fs::path& destination, bool createParents) {
    if (!fs::is_regular_file(source)) {
        throw ContainerRuntimeError(Code::notFound, "no such file " + source.string());
    }
    // Without createParents the parent folder must exist already, and its absence is a notFound
    // error of this API rather than a file system exception from the copy.
    if (createParents) {
        fs::create_directories(destination.parent_path());
    } else if (!fs::is_directory(destination.parent_path())) {
        throw ContainerRuntimeError(Code::notFound, "no such directory " + destination.parent_path().string());
    }
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing);
}

// Writes everything under root as a pax tar without compression. The caller must have made sure
// that the container exists, since a missing root is created here.
void writeArchive(const fs::path& root, const fs::path& archivePath) {
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    if (archive_write_open_filename(writer.get(), archivePath.c_str()) != ARCHIVE_OK) {
        throw ContainerRuntimeError(Code::internalError, "cannot write archive " + archivePath.string());
    }
    // The iterator throws on a missing folder. A container that a test put straight into the model
    // may have none, and then exports as an empty archive.
    fs::create_directories(root);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Sockets, pipes and devices in the tree are left out.
        if (!item.is_regular_file() && !item.is_directory()) {
            continue;
        }
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        struct stat status {};
        ::lstat(item.path().c_str(), &status);
        // Takes the mode, owner, times and size from the file. The size has to be in the header
        // before the data follows.
        archive_entry_copy_stat(entry.get(), &status);
        // Names are relative to the root, so S/rootfs/c1/etc/hosts is stored as "etc/hosts". The
        // iterator visits a folder before its contents, which puts "etc" ahead of it in the
        // archive.
        archive_entry_set_pathname(entry.get(), item.path().lexically_relative(root).c_str());
        archive_write_header(writer.get(), entry.get());
        if (item.is_regular_file()) {
            std::ifstream file(item.path(), std::ios::binary);
            // The file is held in memory as a whole, which suits the small files of tests.
            const std::string content(std::istreambuf_iterator<char>(file), {});
            archive_write_data(writer.get(), content.data(), content.size());
        }
    }
    archive_write_close(writer.get());
}

} // namespace

// The handlers keep a reference to services, which must therefore outlive the returned table.
// Those that only look work on their own copy from services.read(); those that alter the model do
// so inside services.change(). A refusal is a ContainerRuntimeError thrown from the handler.
Routes containerRoutes(FakeServices& services) {
    Routes routes;
    routes["containerList"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json filters = requiredJson(request, "listFilters");
        const LabelFilters labelFilters(filters.value("labels", Json::object()));
        // A local copy, not const because listIn takes a model it may alter; nothing done to it
        // reaches the stored state.
        Json model = services.read();
        Json listed = Json::array();
        for (const Json& container : listIn(model, "containers")) {
            const Json& snapshot = container["snapshot"];
            // A missing or empty list of ids lets every container through to the next filters. The
            // filters combine: a container is listed only if its id, status and labels all match.
            const Json& ids = filters.value("ids", Json::array());
            if (!ids.empty() && std::find(ids.begin(), ids.end(), snapshot["configuration"]["id"]) == ids.end()) {
                continue;
            }
            // A status given as null counts as no status filter, just like an absent one.
            if (filters.contains("status") && !filters["status"].is_null() && filters["status"] != snapshot["status"]) {
                continue;
            }
            if (labelFilters.match(snapshot["configuration"].value("labels", Json::object()))) {
                // Only the snapshot goes out; the entry's other keys, such as "kernel" or
                // "processes", stay in the model.
                listed.push_back(snapshot);
            }
        }
        XPCMessage reply = request.reply();
        setJson(reply, "containers", listed);
        return reply;
    });
    routes["containerCreate"] = XPCServer::route([&services](const XPCMessage& request) {
        Json configuration = requiredJson(request, "containerConfig");
        // A new container is "stopped" until its initial process is started; the kernel and
        // options are kept with it as they came.
        Json entry = {
            {"snapshot", {{"configuration", configuration}, {"status", "stopped"}, {"networks", Json::array()}}},
            {"kernel", requiredJson(request, "kernel")},
            {"options", requiredJson(request, "containerOptions")}};
        // The init image and runtime data are optional, and their keys are absent from the entry
        // when the request has none.
        if (const auto image = request.string("initImage")) {
            entry["initImage"] = *image;
        }
        if (const Object runtimeData = request.endpoint("runtimeData")) {
            entry["runtimeData"] = describeValue(runtimeData);
        }
        const std::string id = configuration.value("id", "");
        // Checked before the id is used in the model and as a folder name below.
        checkResourceName("container", id);
        services.change([&](Json& model) {
            Json& containers = listIn(model, "containers");
            // The search and the append share one change, so the check applies to the very list
            // that receives the entry.
            if (findEntry(containers, containerId, id) != nullptr) {
                throw ContainerRuntimeError(Code::exists, "container with id " + id + " already exists");
            }
            containers.push_back(entry);
        });
        // Made at once, so files can be copied in before the container has ever run.
        fs::create_directories(services.stateDirectory() / "rootfs" / id);
        return request.reply();
    });
    routes["containerBootstrap"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        const Json environment = requiredJson(request, "dynamicEnv");
        services.change([&](Json& model) {
            Json& container = containerIn(model, id);
            // Only a running container is refused, so one that has stopped can be bootstrapped and
            // started again.
            if (container["snapshot"]["status"] == "running") {
                throw ContainerRuntimeError(Code::invalidState, "container " + id + " is already running");
            }
            container["dynamicEnv"] = environment;
            // processIn supplies the initial process even when it was only implied, and the
            // assignment overwrites it. An exit code from an earlier run disappears with this, so
            // a wait that begins now lasts until the next exit. The snapshot's status stays as it
            // is until the process is started.
            processIn(container, id) = {{"status", "created"}};
        });
        return request.reply();
    });
    routes["containerCreateProcess"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        const std::string processId = requiredString(request, "processIdentifier");
        const Json configuration = requiredJson(request, "processConfig");
        services.change([&](Json& model) {
            Json& container = containerIn(model, id);
            // Further processes can join only a running container; the initial one comes from
            // containerBootstrap instead.
            if (container["snapshot"]["status"] != "running") {
                throw ContainerRuntimeError(Code::invalidState, "container " + id + " is not running");
            }
            Json& processes = container["processes"];
            if (processes.is_object() && processes.contains(processId)) {
                throw ContainerRuntimeError(Code::exists, "process " + processId + " already exists");
            }
            // Assigning by key also turns a "processes" that is still null into an object. The
            // process does nothing until containerStartProcess finds it in the "created" state.
            processes[processId] = {{"status", "created"}, {"configuration", configuration}};
        });
        return request.reply();
    });
    routes["containerStartProcess"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        const std::string processId = requiredString(request, "processIdentifier");
        services.change([&](Json& model) {
            Json& container = containerIn(model, id);
            Json& process = processIn(container, processId);
            // Starting needs a preceding bootstrap or process creation. A container that was
            // merely created has an implied initial process that is "exited", so it is refused
            // here, as is a second start.
            if (process["status"] != "created") {
                throw ContainerRuntimeError(Code::invalidState, "process " + processId + " cannot be started");
            }
            // Replaces the entry, so the configuration stored at creation is gone once the process
            // runs.
            process = {{"status", "running"}};
            // Starting the initial process is what makes the container itself running; starting
            // any other process leaves the snapshot alone.
            if (processId == id) {
                container["snapshot"]["status"] = "running";
                container["snapshot"]["startedDate"] = nowSinceReferenceDate();
            }
        });
        return request.reply();
    });
    // Registered without XPCServer::route because it needs the stop token, which ends the wait
    // when the client has gone.
    routes["containerWait"] = [&services](const XPCMessage& request, XPCServerSession&, std::stop_token clientGone) {
        const std::string id = requiredString(request, "id");
        const std::string processId = requiredString(request, "processIdentifier");
        std::optional<std::int64_t> exitCode;
        services.waitUntil(
            [&](const Json& observed) {
                // Copied because processIn may add an implied entry, while the observed state is
                // const. The container is looked up again at each evaluation, so one deleted in
                // the meantime makes the predicate throw notFound.
                Json model = observed;
                Json& process = processIn(containerIn(model, id), processId);
                if (process["status"] == "exited") {
                    // Kept outside the predicate so the reply can use it after the wait. An exited
                    // entry without a code counts as 0.
                    exitCode = process.value("exitCode", std::int64_t{0});
                }
                return exitCode.has_value();
            },
            clientGone);
        XPCMessage reply = request.reply();
        // If the wait ended without an exit, the reply carries no exitCode, which keeps that case
        // apart from an exit with 0.
        if (exitCode) {
            reply.set("exitCode", *exitCode);
        }
        return reply;
    };
    routes["containerKill"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        const std::string processId = requiredString(request, "processIdentifier");
        // Parsed before the change, so an invalid signal is refused without touching the model.
        const int signal = signalNumber(request);
        // Any signal that signalNumber accepts ends the process, HUP and USR1 included; handlers
        // inside the process are not modelled.
        services.change([&](Json& model) { endProcess(containerIn(model, id), processId, signal); });
        return request.reply();
    });
    routes["containerStop"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        const Json options = requiredJson(request, "stopOptions");
        services.change([&](Json& model) {
            Json& container = containerIn(model, id);
            // Stopping a container that is not running succeeds and changes nothing, whereas
            // containerKill reports invalidState in that case.
            if (container["snapshot"]["status"] == "running") {
                // A message made only to carry the option's text through signalNumber, so stop and
                // kill read signals alike. Without a "signal" option it is SIGTERM, 15, and the
                // initial process exits with 143.
                XPCMessage signalled("containerStop");
                signalled.set("signal", options.value("signal", std::string("SIGTERM")));
                endProcess(container, id, signalNumber(signalled));
            }
        });
        return request.reply();
    });
    routes["containerDelete"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        const bool force = request.boolean("forceDelete");
        services.change([&](Json& model) {
            // A running container is deleted only with forceDelete, and then directly: its
            // processes are not ended first. An unknown id fails here with notFound.
            if (containerIn(model, id)["snapshot"]["status"] == "running" && !force) {
                throw ContainerRuntimeError(Code::invalidState, "container " + id + " is running");
            }
            removeEntry(listIn(model, "containers"), containerId, id);
        });
        // The folders go after the entry, so a refused deletion keeps its files. remove_all takes
        // a missing folder as nothing to do, as with a container whose logs were never asked for.
        fs::remove_all(services.stateDirectory() / "rootfs" / id);
        fs::remove_all(services.stateDirectory() / "logs" / id);
        return request.reply();
    });
    routes["containerDiskUsage"] = XPCServer::route([&services](const XPCMessage& request) {
        Json model = services.read();
        const Json& container = containerIn(model, requiredString(request, "id"));
        XPCMessage reply = request.reply();
        // The size is what the test put into the entry as "sizeInBytes", or 0; the files under
        // rootfs are not measured.
        reply.set("containerSize", container.value("sizeInBytes", std::uint64_t{0}));
        return reply;
    });
    routes["containerStats"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        Json model = services.read();
        const Json& container = containerIn(model, id);
        XPCMessage reply = request.reply();
        // Without prepared "stats" the reply holds just the container's id.
        setJson(reply, "statistics", container.value("stats", Json{{"id", id}}));
        return reply;
    });
    routes["containerLogs"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        Json model = services.read();
        const Json& container = containerIn(model, id);
        const fs::path folder = services.stateDirectory() / "logs" / id;
        // The order is fixed: output log first, boot log second. A text missing from the entry
        // counts as empty.
        auto descriptors = openLogPair(container, folder / "output.log", container.value("outputLog", ""),
                                       folder / "boot.log", container.value("bootLog", ""));
        XPCMessage reply = request.reply();
        reply.set("logs", descriptors);
        return reply;
    });
    routes["containerDial"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        Json model = services.read();
        // Asks only for the container to run; the port is not checked against anything and serves
        // only in the error text below.
        if (containerIn(model, id)["snapshot"]["status"] != "running") {
            throw ContainerRuntimeError(Code::invalidState, "container " + id + " is not running");
        }
        // A connected pair stands in for a connection to the container: one end is handed to
        // services.echo, the other goes to the client in the reply.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            throw ContainerRuntimeError(Code::internalError,
                                        "cannot make a stream for port " + std::to_string(request.uint64("port")));
        }
        services.echo(pallinor::FileDescriptor(ends[1]));
        XPCMessage reply = request.reply();
        reply.set("fd", pallinor::FileDescriptor(ends[0]));
        return reply;
    });
    routes["containerResize"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        const std::string processId = requiredString(request, "processIdentifier");
        services.change([&](Json& model) {
            Json& process = processIn(containerIn(model, id), processId);
            // The size is recorded in the running process's entry, where a test can read it back.
            // It is lost when the process ends, as the entry is then replaced.
            if (process["status"] != "running") {
                throw ContainerRuntimeError(Code::invalidState, "process " + processId + " is not running");
            }
            process["terminal"] = {{"width", request.uint64("width")}, {"height", request.uint64("height")}};
        });
        return request.reply();
    });
    routes["containerCopyIn"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        Json model = services.read();
        // Called only for its notFound error; the result is not needed.
        containerIn(model, id);
        // Only the destination is held inside the container's file system; the source is a path on
        // the host.
        const fs::path destination = insideRootfs(services, id, requiredString(request, "destinationPath"));
        copyFile(requiredString(request, "sourcePath"), destination, request.boolean("createParents"));
        // The mask drops file type bits that a full st_mode brings along: 0100644 becomes 0644.
        // The set-id and sticky bits remain.
        fs::permissions(destination, static_cast<fs::perms>(request.uint64("fileMode") & 07777));
        return request.reply();
    });
    routes["containerCopyOut"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        Json model = services.read();
        containerIn(model, id);
        // The reverse of containerCopyIn: here the source is held inside the container's file
        // system and the destination is a host path. The file mode is not set separately.
        copyFile(insideRootfs(services, id, requiredString(request, "sourcePath")),
                 requiredString(request, "destinationPath"), request.boolean("createParents"));
        return request.reply();
    });
    routes["containerExport"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string id = requiredString(request, "id");
        Json model = services.read();
        // Must come first, because writeArchive would create a folder for an unknown id and export
        // it as empty.
        containerIn(model, id);
        writeArchive(services.stateDirectory() / "rootfs" / id, requiredString(request, "archive"));
        return request.reply();
    });
    return routes;
}

} // namespace fakeservices
