/*
 * Builds a message for each container operation, sends it over the connection made in the
 * constructor and turns the reply into a typed value. Most calls do this through wrapFailures(),
 * so whether a step stands inside or outside that lambda decides if its errors get the operation's
 * message or reach the caller as thrown. bootstrap() and createProcess() also pass the connection
 * to the process handles they return, so a handle can outlive the client. get() is built on list()
 * and shares its time-out and error wrapping.
 */
#include "Services/ContainerAPIService/Client/ContainerClient.h"

#include "Services/ContainerAPIService/Client/APIServerRequest.h"
#include "Services/ContainerAPIService/Client/ClientProcessImpl.h"
#include "Services/ContainerAPIService/Client/StdioKeys.h"
#include "Services/ContainerAPIService/Client/WrappedFailure.h"
#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerAPIService/Client/XPCRoute.h"

namespace ContainerAPIClient {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCClient;
using namespace ContainerResource;

XPCMessage containerRequest(XPCRoute route, const std::string& id) {
    XPCMessage request = makeRequest(route);
    set(request, XPCKeys::id, id);
    return request;
}

} // namespace

ContainerClient::ContainerClient(ContainerXPC::Clock& clock)
    : xpcClient_(std::make_shared<XPCClient>(apiServerService, clock)) {}

void ContainerClient::create(const ContainerConfiguration& configuration, const ContainerCreateOptions& options,
                             const Cofferly::GuestKernel& kernel, const std::optional<std::string>& initImage,
                             const std::optional<std::vector<std::uint8_t>>& runtimeData, std::stop_token stop) const {
    // The handling is written out here because wrapFailures() would also replace a
    // ContainerRuntimeError, and with it the code the service answered with.
    const std::string failure = "failed to create container";
    try {
        XPCMessage request = makeRequest(XPCRoute::containerCreate);
        setJson(request, XPCKeys::containerConfig, configuration);
        setJson(request, XPCKeys::kernel, kernel);
        setJson(request, XPCKeys::containerOptions, options);
        // An absent init image or absent runtime data leaves its key out of the message, so the
        // service can tell "not given" from an empty value.
        if (initImage) {
            set(request, XPCKeys::initImage, *initImage);
        }
        if (runtimeData) {
            set(request, XPCKeys::runtimeData, *runtimeData);
        }
        // `stop` is copied here, not moved as in the other calls, because the handler below still
        // asks it whether the caller wanted the cancellation. A moved-from token has no stop state
        // and would answer false, so the caller's own cancellation would pass on unwrapped.
        xpcClient_->send(request, XPCClient::xpcRegistrationTimeout, stop);
    } catch (const ContainerRuntimeError& error) {
        // The service's answers and the send's own failures pass as they are; the caller's cancellation does not.
        if (!(error.isCode(Code::cancelled) && stop.stop_requested())) {
            // Reached also for a cancelled code when the caller requested no stop: the
            // cancellation then came from elsewhere and keeps its code.
            throw;
        }
        throw ContainerRuntimeError(Code::internalError, failure, std::current_exception());
    } catch (...) {
        throw ContainerRuntimeError(Code::internalError, failure, std::current_exception());
    }
}

std::vector<ContainerSnapshot> ContainerClient::list(const ContainerListFilters& filters, std::stop_token stop) const {
    return wrapFailures("failed to list containers", [&] {
        XPCMessage request = makeRequest(XPCRoute::containerList);
        // The filters are encoded inside the wrapper, so a failure to encode them carries the same
        // message as a failed send.
        setJson(request, XPCKeys::listFilters, filters);
        const XPCMessage reply = xpcClient_->send(request, listTimeout, std::move(stop));
        // A reply without the key is taken as an empty list, which get() in turn reports as not
        // found.
        return decodedJson<std::vector<ContainerSnapshot>>(reply, XPCKeys::containers)
            .value_or(std::vector<ContainerSnapshot>{});
    });
}

ContainerSnapshot ContainerClient::get(const std::string& id, std::stop_token stop) const {
    // A failed request throws from list() with the listing's message. The notFound below therefore
    // means that the service did answer, but with no snapshot for this identifier.
    std::vector<ContainerSnapshot> snapshots = list(ContainerListFilters{.ids = {id}}, std::move(stop));
    if (snapshots.empty()) {
        throw ContainerRuntimeError(Code::notFound, "get failed: container " + id + " not found");
    }
    return std::move(snapshots.front());
}

std::unique_ptr<ClientProcess> ContainerClient::bootstrap(const std::string& id, Stdio stdio,
                                                          const std::map<std::string, std::string>& dynamicEnv,
                                                          std::stop_token stop) const {
    XPCMessage request = makeRequest(XPCRoute::containerBootstrap);
    // Done outside the wrapper, so that too many entries keep their invalidArgument code.
    // createProcess() has the same step inside and reports it as its own failure.
    setStdio(request, stdio);
    wrapFailures("failed to bootstrap container", [&] {
        setJson(request, XPCKeys::dynamicEnv, dynamicEnv);
        set(request, XPCKeys::id, id);
        xpcClient_->send(request, std::nullopt, std::move(stop));
    });
    // Reached only if the send did not throw. The missing process identifier makes the handle name
    // the process by the container's identifier.
    return std::make_unique<ClientProcessImpl>(id, std::nullopt, xpcClient_);
}

void ContainerClient::kill(const std::string& id, const std::string& signal, std::stop_token stop) const {
    wrapFailures("failed to kill container", [&] {
        // The container's identifier goes into both the container and the process field, which
        // addresses the initial process. The signal is passed on as the text it came in; its
        // reading is left to the service.
        XPCMessage request = containerRequest(XPCRoute::containerKill, id);
        set(request, XPCKeys::processIdentifier, id);
        set(request, XPCKeys::signal, signal);
        xpcClient_->send(request, std::nullopt, std::move(stop));
    });
}

void ContainerClient::stop(const std::string& id, const ContainerStopOptions& options, std::stop_token stop) const {
    wrapFailures("failed to stop container", [&] {
        XPCMessage request = containerRequest(XPCRoute::containerStop, id);
        setJson(request, XPCKeys::stopOptions, options);
        xpcClient_->send(request, std::nullopt, std::move(stop));
    });
}

void ContainerClient::remove(const std::string& id, bool force, std::stop_token stop) const {
    wrapFailures("failed to delete container", [&] {
        XPCMessage request = containerRequest(XPCRoute::containerDelete, id);
        set(request, XPCKeys::forceDelete, force);
        xpcClient_->send(request, std::nullopt, std::move(stop));
    });
}

std::uint64_t ContainerClient::diskUsage(const std::string& id, std::stop_token stop) const {
    const XPCMessage reply =
        xpcClient_->send(containerRequest(XPCRoute::containerDiskUsage, id), std::nullopt, std::move(stop));
    // A result of 0 is ambiguous: the service may have sent it, or the reply may have held no
    // size.
    return uint64(reply, XPCKeys::containerSize);
}

std::unique_ptr<ClientProcess> ContainerClient::createProcess(const std::string& containerId,
                                                              const std::string& processId,
                                                              const ProcessConfiguration& configuration, Stdio stdio,
                                                              std::stop_token stop) const {
    wrapFailures("failed to create process in container", [&] {
        // The container and the new process have different identifiers here, in contrast to
        // kill(), which fills both fields with the same one.
        XPCMessage request = containerRequest(XPCRoute::containerCreateProcess, containerId);
        set(request, XPCKeys::processIdentifier, processId);
        setJson(request, XPCKeys::processConfig, configuration);
        setStdio(request, stdio);
        xpcClient_->send(request, std::nullopt, std::move(stop));
    });
    // With the process identifier set, the handle's later requests go to this process and not to
    // the initial one.
    return std::make_unique<ClientProcessImpl>(containerId, processId, xpcClient_);
}

std::array<pallinor::FileDescriptor, 2> ContainerClient::logs(const std::string& id, std::stop_token stop) const {
    return wrapFailures("failed to get logs for container " + id, [&] {
        const XPCMessage reply =
            xpcClient_->send(containerRequest(XPCRoute::containerLogs, id), std::nullopt, std::move(stop));
        auto descriptors = fileHandles(reply, XPCKeys::logs);
        if (!descriptors) {
            // Thrown inside the wrapper, unlike the missing descriptor in dial(), so it is treated
            // like a failed send.
            throw ContainerRuntimeError(Code::internalError, "no log fds returned");
        }
        return std::move(*descriptors);
    });
}

pallinor::FileDescriptor ContainerClient::dial(const std::string& id, std::uint32_t port, std::stop_token stop) const {
    // Just the request is wrapped. The reply is handed out of the lambda, and a missing descriptor
    // is then reported below with a message of its own that no wrapper touches.
    const XPCMessage reply = wrapFailures("failed to dial port " + std::to_string(port) + " on container", [&] {
        XPCMessage request = containerRequest(XPCRoute::containerDial, id);
        set(request, XPCKeys::port, std::uint64_t{port});
        return xpcClient_->send(request, std::nullopt, std::move(stop));
    });
    auto descriptor = fileHandle(reply, XPCKeys::fd);
    if (!descriptor) {
        throw ContainerRuntimeError(Code::internalError, "failed to get fd for vsock port " + std::to_string(port));
    }
    return std::move(*descriptor);
}

void ContainerClient::copyIn(const std::string& id, const std::string& source, const std::string& destination,
                             std::uint32_t mode, bool createParents, std::stop_token stop) const {
    wrapFailures("failed to copy into container " + id, [&] {
        XPCMessage request = containerRequest(XPCRoute::containerCopyIn, id);
        set(request, XPCKeys::sourcePath, source);
        set(request, XPCKeys::destinationPath, destination);
        set(request, XPCKeys::fileMode, std::uint64_t{mode});
        set(request, XPCKeys::createParents, createParents);
        // A copy that takes longer than 300 seconds fails, whereas exportArchive() waits without a
        // limit.
        xpcClient_->send(request, copyTimeout, std::move(stop));
    });
}

void ContainerClient::copyOut(const std::string& id, const std::string& source, const std::string& destination,
                              bool createParents, std::stop_token stop) const {
    wrapFailures("failed to copy from container " + id, [&] {
        // No file mode is sent in this direction; copyIn() is the one that names it.
        XPCMessage request = containerRequest(XPCRoute::containerCopyOut, id);
        set(request, XPCKeys::sourcePath, source);
        set(request, XPCKeys::destinationPath, destination);
        set(request, XPCKeys::createParents, createParents);
        xpcClient_->send(request, copyTimeout, std::move(stop));
    });
}

ContainerStats ContainerClient::stats(const std::string& id, std::stop_token stop) const {
    return wrapFailures("failed to get statistics for container " + id, [&] {
        const XPCMessage reply =
            xpcClient_->send(containerRequest(XPCRoute::containerStats, id), std::nullopt, std::move(stop));
        auto statistics = decodedJson<ContainerStats>(reply, XPCKeys::statistics);
        // Missing statistics are an error, not a set of zeros that would read as an idle
        // container; diskUsage() is more lenient and gives 0.
        if (!statistics) {
            throw ContainerRuntimeError(Code::internalError, "no statistics data returned");
        }
        return std::move(*statistics);
    });
}

void ContainerClient::exportArchive(const std::string& id, const std::filesystem::path& archive,
                                    std::stop_token stop) const {
    wrapFailures("failed to export container", [&] {
        // The request holds the archive's path as text and no open descriptor, so opening the file
        // is left to the service.
        XPCMessage request = containerRequest(XPCRoute::containerExport, id);
        set(request, XPCKeys::archive, archive.string());
        xpcClient_->send(request, std::nullopt, std::move(stop));
    });
}

} // namespace ContainerAPIClient
