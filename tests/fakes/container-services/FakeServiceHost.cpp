/*
 * Runs the chosen fake services inside the calling process, each as an XPC server on a Unix socket
 * with a listening thread of its own. For each service the constructor gathers the routes, wraps
 * every handler with servedRoute, starts the thread and waits until the kernel shows the socket as
 * listening, so a client can connect once the host is built. All services share one FakeServices,
 * to which their handlers hold references. Stopping cancels every server, joins the threads and
 * only then stops that shared state.
 */
#include "FakeServiceHost.h"

#include "FakeServices.h"
#include "ServedRoute.h"
#include "ServiceRoutes.h"

#include "ContainerXPC/Transport/Listener.h"
#include "ContainerXPC/XPCServer.h"

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

namespace fakeservices {
namespace {

// The kernel's flag of a listening socket in /proc/net/unix.
constexpr unsigned long acceptingConnections = 0x10000;

// The name is the full service name, which also serves as the socket's file name and the log
// label.
struct ServiceTable {
    std::string name;
    Routes routes;
};

ServiceTable tableFor(const std::string& shortName, FakeServices& services) {
    const auto merged = [](std::initializer_list<Routes> tables) {
        Routes all;
        for (const Routes& table : tables) {
            // insert keeps the entry already there, so if two tables held the same route the
            // earlier table would win.
            all.insert(table.begin(), table.end());
        }
        return all;
    };
    // Looked up first because it throws for an unknown short name; that is why the last return can
    // take "machine" for granted.
    const std::string name = FakeServiceHost::serviceName(shortName);
    if (shortName == "api") {
        return {name, merged({containerRoutes(services), networkRoutes(services), volumeRoutes(services),
                              systemRoutes(services)})};
    }
    if (shortName == "images") {
        return {name, merged({imageRoutes(services), imageTransferRoutes(services), snapshotRoutes(services),
                              contentRoutes(services)})};
    }
    return {name, machineRoutes(services)};
}

// The services' own log, one JSON line per entry in S/services-log.jsonl.
ContainerLog::Logger serviceLog(const std::string& label, const FakeServices& services) {
    auto path = services.stateDirectory() / "services-log.jsonl";
    // Held by shared_ptr so copies of the logger's function lock the same mutex.
    auto mutex = std::make_shared<std::mutex>();
    return ContainerLog::Logger(label, [path, mutex](const ContainerLog::LogEntry& entry) {
        pallinor::Json metadata = pallinor::Json::object();
        for (const auto& [key, value] : entry.metadata) {
            metadata[key] = value.description();
        }
        std::lock_guard lock(*mutex);
        // The stream lives for this statement only, so each entry is in the file before the lock
        // is released.
        std::ofstream(path, std::ios::app) << pallinor::dumpJson({{"label", entry.label},
                                                                  {"level", ContainerLog::levelName(entry.level)},
                                                                  {"message", entry.message},
                                                                  {"metadata", metadata}})
                                           << '\n';
    });
}

} // namespace

// Asks the kernel's table instead of connecting, which would show up at the server as a client.
bool isListening(const std::filesystem::path& path) {
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, boundPath;
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> boundPath;
        // Connections accepted on a socket are listed under the same path, so the path alone is
        // not enough. The flags are hexadecimal: 00010000 has the listening bit, 00000000 does
        // not.
        if (boundPath == path.string() && (std::stoul(flags, nullptr, 16) & acceptingConnections) != 0) {
            return true;
        }
    }
    return false;
}

std::string FakeServiceHost::serviceName(const std::string& shortName) {
    static const std::map<std::string, std::string> names = {
        {"api", apiServerName}, {"images", imagesServiceName}, {"machine", machineServiceName}};
    const auto found = names.find(shortName);
    if (found == names.end()) {
        throw std::invalid_argument("unknown fake service " + shortName + " (api, images or machine)");
    }
    return found->second;
}

// The default selection, in the order in which the services are started.
const std::vector<std::string>& FakeServiceHost::allServices() {
    static const std::vector<std::string> names = {"api", "images", "machine"};
    return names;
}

FakeServiceHost::FakeServiceHost(std::filesystem::path socketDirectory, std::filesystem::path stateDirectory,
                                 ContainerXPC::Clock& clock, const std::vector<std::string>& services)
    : services_(std::make_unique<FakeServices>(std::move(stateDirectory), clock)) {
    for (const std::string& shortName : services) {
        ServiceTable table = tableFor(shortName, *services_);
        Routes served;
        for (auto& [route, handler] : table.routes) {
            served[route] = servedRoute(table.name, route, std::move(handler), *services_);
        }
        const auto socket = socketDirectory / table.name;
        auto server = std::make_unique<ContainerXPC::XPCServer>(ContainerXPC::Transport::Listener::atSocketPath(socket),
                                                                std::move(served), serviceLog(table.name, *services_));
        // The thread gets the raw pointer, which stays valid when the unique_ptr is moved into
        // served_ on the next line, as the server itself does not move.
        std::jthread listening([server = server.get()] { server->listen(); });
        served_.push_back({std::move(server), std::move(listening)});
        // Each service has ten seconds of its own to start listening.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!isListening(socket)) {
            if (std::chrono::steady_clock::now() > deadline) {
                // The destructor does not run for a constructor that throws, so the servers
                // started so far must be stopped here.
                stop();
                throw std::runtime_error("fake service " + table.name + " does not listen at " + socket.string());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

FakeServiceHost::~FakeServiceHost() {
    stop();
}

void FakeServiceHost::stop() {
    // All servers are cancelled before the first join, so they wind down side by side.
    for (Served& served : served_) {
        served.server->cancel();
    }
    for (Served& served : served_) {
        // Makes a second call harmless for the threads, as when the destructor follows an explicit
        // stop().
        if (served.listening.joinable()) {
            served.listening.join();
        }
    }
    services_->stop();
}

} // namespace fakeservices
