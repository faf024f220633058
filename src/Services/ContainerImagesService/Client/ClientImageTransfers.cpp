// Pull, fetch, push, tag, delete, save and load: the service moves the images; the client checks the arguments,
// gives the stored form of references and decides whether the registry is reached over plain HTTP.
#include "Services/ContainerImagesService/Client/ClientImage.h"

#include "Cofferly/ImageReference.h"
#include "Services/ContainerAPIService/Client/ProgressReportingSend.h"
#include "Services/ContainerImagesService/Client/ImagesServiceRequest.h"

namespace ContainerImagesServiceClient {
namespace {

using Cofferly::ContainerRuntimeError;
using Cofferly::OCIPlatform;
using ContainerResource::ImageDescription;
using Code = ContainerRuntimeError::Code;

// The registry host of a reference the service is to reach.
std::string registryHost(const std::string& reference) {
    // The domain is taken as written in the reference, with no default registry filled in, so a
    // bare name such as "alpine" throws; callers that accept short names must normalize first.
    const auto domain = Cofferly::ImageReference::parse(reference).domain();
    if (!domain) {
        throw ContainerRuntimeError(Code::invalidArgument, "could not extract host from reference " + reference);
    }
    return *domain;
}

// Resolves the requested scheme against the host and the configured DNS domain, and sends the
// outcome as a plain flag; the service gets the decision, not the scheme.
void setInsecureFlag(XPCMessage& request, Cofferly::RequestScheme scheme, const std::string& host,
                     const ClientImage::SystemConfig& config) {
    const bool insecure = Cofferly::schemeFor(scheme, host, config.dns().domain()) == Cofferly::RequestScheme::http;
    set(request, ImagesServiceXPCKeys::insecureFlag, insecure);
}

// Without a platform the key is absent from the request, not sent as an empty value.
void setPlatform(XPCMessage& request, const std::optional<OCIPlatform>& platform) {
    if (platform) {
        setJson(request, ImagesServiceXPCKeys::ociPlatform, *platform);
    }
}

} // namespace

// Checks the arguments and works out the host before anything is sent, so a bad count or reference
// fails without reaching the service. The returned image is built from the description in the
// final reply, not from the reference passed in.
ClientImage ClientImage::pull(const std::string& reference, const std::optional<OCIPlatform>& platform,
                              Cofferly::RequestScheme scheme, const SystemConfig& config,
                              const ProgressUpdateHandler& progressUpdate, std::int64_t maxConcurrentDownloads,
                              std::stop_token stop) {
    // 1 is the smallest accepted value; 0 and negative numbers are refused here.
    if (maxConcurrentDownloads < 1) {
        throw ContainerRuntimeError(Code::invalidArgument,
                                    "maximum number of concurrent downloads must be greater than 0, got " +
                                        std::to_string(maxConcurrentDownloads));
    }
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::imagePull);
    // With a registry domain of "docker.io", the reference "alpine" is read as "docker.io/alpine"
    // before it is normalized, while one that names its own domain keeps it.
    const std::string normalized = normalizeReference(reference, config);
    // The host must come from the normalized text, since the short form may have none. The
    // guest-init image keeps its own text, so if that names no host the pull ends here with
    // invalidArgument.
    const std::string host = registryHost(normalized);
    set(request, ImagesServiceXPCKeys::imageReference, normalized);
    setPlatform(request, platform);
    setInsecureFlag(request, scheme, host, config);
    set(request, ImagesServiceXPCKeys::maxConcurrentDownloads, maxConcurrentDownloads);
    const XPCMessage reply =
        ContainerAPIClient::sendReportingProgress(imagesService, request, progressUpdate, std::move(stop));
    return ClientImage(receivedJson<ImageDescription>(reply, ImagesServiceXPCKeys::imageDescription));
}

// Prefers the local image and falls back to pull with the same arguments. The scheme, progress
// handler and download limit matter only in that second case, so a bad limit goes unnoticed while
// the image is found locally.
ClientImage ClientImage::fetch(const std::string& reference, const std::optional<OCIPlatform>& platform,
                               Cofferly::RequestScheme scheme, const SystemConfig& config,
                               const ProgressUpdateHandler& progressUpdate, std::int64_t maxConcurrentDownloads,
                               std::stop_token stop) {
    try {
        ClientImage local = get(reference, config, stop);
        if (platform) {
            // The result is thrown away; the call is a probe that fails with notFound when the
            // platform's content is missing locally, which leads to the pull below.
            local.config(*platform);
        }
        return local;
    } catch (const ContainerRuntimeError& error) {
        // Only a missing image or a missing blob of the platform is pulled; an index without the platform is not.
        if (!error.isCode(Code::notFound)) {
            throw;
        }
    }
    // Reached only after a notFound, and outside the try, so an error of the pull itself goes
    // straight to the caller.
    return pull(reference, platform, scheme, config, progressUpdate, maxConcurrentDownloads, std::move(stop));
}

// Sends the image's reference as it is stored, without normalizing it again. A reference that
// names no host throws before the service is asked.
void ClientImage::push(const std::optional<OCIPlatform>& platform, Cofferly::RequestScheme scheme,
                       const SystemConfig& config, const ProgressUpdateHandler& progressUpdate,
                       std::stop_token stop) const {
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::imagePush);
    const std::string host = registryHost(reference());
    set(request, ImagesServiceXPCKeys::imageReference, reference());
    setInsecureFlag(request, scheme, host, config);
    setPlatform(request, platform);
    ContainerAPIClient::sendReportingProgress(imagesService, request, progressUpdate, std::move(stop));
}

// The new reference is sent as given, so a caller that wants the stored form must normalize it
// beforehand. This object keeps its old reference; the returned one carries the description the
// service answers with.
ClientImage ClientImage::tag(const std::string& newReference, std::stop_token stop) const {
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::imageTag);
    set(request, ImagesServiceXPCKeys::imageReference, reference());
    set(request, ImagesServiceXPCKeys::imageNewReference, newReference);
    return ClientImage(receivedJson<ImageDescription>(sendToImagesService(request, std::move(stop)),
                                                      ImagesServiceXPCKeys::imageDescription));
}

// The reference is not normalized here, and the garbage collection choice is only passed on to the
// service.
void ClientImage::remove(const std::string& reference, bool garbageCollect, std::stop_token stop) {
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::imageDelete);
    set(request, ImagesServiceXPCKeys::imageReference, reference);
    set(request, ImagesServiceXPCKeys::garbageCollect, garbageCollect);
    sendToImagesService(request, std::move(stop));
}

// Resolves the whole list before the service is asked to write: one unresolved reference stops the
// save, and the error names all of them.
void ClientImage::save(const std::vector<std::string>& references, const std::string& out,
                       const std::optional<OCIPlatform>& platform, const SystemConfig& config, std::stop_token stop) {
    const ImageLookup lookup = get(references, config, stop);
    if (!lookup.error.empty()) {
        std::string names;
        for (const std::string& name : lookup.error) {
            // The separator is put before each name but the first, so "a" and "b" give "a, b".
            names += (names.empty() ? "" : ", ") + name;
        }
        throw ContainerRuntimeError(Code::invalidArgument, "one or more image references are invalid: " + names);
    }
    // The service is sent full descriptions, not the caller's texts, in the order the lookup
    // returned the images.
    std::vector<ImageDescription> descriptions;
    for (const ClientImage& image : lookup.images) {
        descriptions.push_back(image.description());
    }
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::imageSave);
    setJson(request, ImagesServiceXPCKeys::imageDescriptions, descriptions);
    set(request, ImagesServiceXPCKeys::filePath, out);
    setPlatform(request, platform);
    sendToImagesService(request, std::move(stop));
}

// The path goes to the service as text; the client does not open the archive.
ImageLoadResult ClientImage::load(const std::string& from, bool force, std::stop_token stop) {
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::imageLoad);
    set(request, ImagesServiceXPCKeys::filePath, from);
    set(request, ImagesServiceXPCKeys::forceLoad, force);
    const XPCMessage reply = sendToImagesService(request, std::move(stop));
    std::vector<ClientImage> images = imagesOf(reply);
    // The list of rejected members is required: a reply without it throws ContainerRuntimeError
    // empty even when it names loaded images. Callers should look at this list, since a normal
    // return does not mean it is empty.
    return {std::move(images), receivedJson<std::vector<std::string>>(reply, ImagesServiceXPCKeys::rejectedMembers)};
}

} // namespace ContainerImagesServiceClient
