/*
 * Builds kernel requests for the API server, each carrying the guest platform as JSON, and sends
 * them without a time-out. Both install calls use one route and differ in the values they set; the
 * tar form sends through the progress-reporting path, the others through a plain one-shot request.
 * Looking up the default kernel also rewords the server's "not found" into advice for the user.
 */
#include "Services/ContainerAPIService/Client/ClientKernel.h"

#include "Services/ContainerAPIService/Client/APIServerRequest.h"
#include "Services/ContainerAPIService/Client/ProgressReportingSend.h"
#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerAPIService/Client/XPCRoute.h"

namespace ContainerAPIClient {
namespace {

using Cofferly::ContainerRuntimeError;
using Cofferly::GuestPlatform;
using Code = ContainerRuntimeError::Code;

std::string architectureName(GuestPlatform::Architecture architecture) {
    return architecture == GuestPlatform::Architecture::arm64 ? "arm64" : "amd64";
}

} // namespace

void ClientKernel::installKernel(const std::string& kernelFilePath, const GuestPlatform& platform, bool force,
                                 std::stop_token stop) {
    XPCMessage request = makeRequest(XPCRoute::installKernel);
    set(request, XPCKeys::kernelFilePath, kernelFilePath);
    set(request, XPCKeys::kernelForce, force);
    setJson(request, XPCKeys::systemPlatform, platform);
    // The reply is dropped: returning without a throw is the sign of success.
    sendToAPIServer(request, std::nullopt, std::move(stop));
}

void ClientKernel::installKernelFromTar(const std::string& tarFile, const std::string& kernelFilePath,
                                        const GuestPlatform& platform,
                                        const TerminalProgress::ProgressUpdateHandler& progressUpdate,
                                        const std::optional<std::string>& expectedDigest, bool force,
                                        std::stop_token stop) {
    XPCMessage request = makeRequest(XPCRoute::installKernel);
    set(request, XPCKeys::kernelTarURL, tarFile);
    set(request, XPCKeys::kernelFilePath, kernelFilePath);
    set(request, XPCKeys::kernelForce, force);
    // Without a digest the key is left out altogether, so the request never carries an empty one.
    if (expectedDigest) {
        set(request, XPCKeys::kernelDigest, *expectedDigest);
    }
    setJson(request, XPCKeys::systemPlatform, platform);
    // Takes the service name instead of going through sendToAPIServer, because progress updates
    // have to reach the handler while the request is running.
    sendReportingProgress(apiServerService, request, progressUpdate, std::move(stop));
}

Cofferly::GuestKernel ClientKernel::getDefaultKernel(const GuestPlatform& platform, std::stop_token stop) {
    XPCMessage request = makeRequest(XPCRoute::getDefaultKernel);
    setJson(request, XPCKeys::systemPlatform, platform);
    try {
        auto kernel = decodedJson<Cofferly::GuestKernel>(sendToAPIServer(request, std::nullopt, std::move(stop)),
                                                         XPCKeys::kernel);
        // This error is thrown inside the try block, but its code is internalError, so the handler
        // below passes it on unchanged.
        if (!kernel) {
            throw ContainerRuntimeError(Code::internalError, "missing kernel data from XPC response");
        }
        return std::move(*kernel);
    } catch (const ContainerRuntimeError& error) {
        // Only notFound is replaced by the message with the command to run; a bare throw passes on
        // other codes as they came, and exceptions of unrelated types never enter this handler.
        if (!error.isCode(Code::notFound)) {
            throw;
        }
        throw ContainerRuntimeError(Code::notFound, "default kernel not configured for architecture " +
                                                        architectureName(platform.architecture) +
                                                        ", please use the `container system kernel set` command "
                                                        "to configure it");
    }
}

// Looks at the architecture alone and answers Linux whatever system the host names. The match is
// exact: "arm64" and "amd64" are known, while an alias such as "x86_64" ends in the unsupported
// error.
GuestPlatform currentGuestPlatform(const Cofferly::OCIPlatform& host) {
    if (host.architecture == "arm64") {
        return {.os = GuestPlatform::OS::linux, .architecture = GuestPlatform::Architecture::arm64};
    }
    if (host.architecture == "amd64") {
        return {.os = GuestPlatform::OS::linux, .architecture = GuestPlatform::Architecture::amd64};
    }
    throw ContainerRuntimeError(Code::unsupported, "unknown architecture");
}

} // namespace ContainerAPIClient
