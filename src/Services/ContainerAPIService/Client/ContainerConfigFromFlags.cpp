// The configuration the create and run commands send: everything it points to is made to exist first (image and
// init image fetched and unpacked, the kernel found), then the options are read, volumes created and networks
// checked. So a bad option is reported only after the downloads, and nothing done before a failure is undone.
#include "Services/ContainerAPIService/Client/Utility.h"

#include "Services/ContainerAPIService/Client/DefaultPlatform.h"
#include "Services/ContainerAPIService/Client/NetworkClient.h"
#include "Services/ContainerAPIService/Client/Parser.h"
#include "Services/ContainerAPIService/Client/ParserResources.h"
#include "Services/ContainerImagesService/Client/ClientImage.h"
#include "TerminalProgress/ProgressTaskCoordinator.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerPersistence/PathUtils.h"

#include <algorithm>
#include <iterator>
#include <variant>

namespace ContainerAPIClient {

using Cofferly::ContainerRuntimeError;
using Cofferly::OCIPlatform;
using ContainerImagesServiceClient::ClientImage;
using ContainerResource::ContainerConfiguration;
using ContainerResource::Filesystem;
using TerminalProgress::ProgressTaskCoordinator;
using TerminalProgress::ProgressUpdateEvent;
using TerminalProgress::ProgressUpdateHandler;
using Code = ContainerRuntimeError::Code;

namespace {

// Sends the description and the items name in one batch, so that a new description is not shown
// with the previous stage's items. A stage without progress of its own, such as finding the
// kernel, calls this directly; the others go through beginStage(). Without a handler it does
// nothing.
void announceStage(const ProgressUpdateHandler& progressUpdate, std::string description, std::string itemsName) {
    if (progressUpdate) {
        progressUpdate({ProgressUpdateEvent::setDescription(std::move(description)),
                        ProgressUpdateEvent::setItemsName(std::move(itemsName))});
    }
}

// Announces a stage that reports progress and gives the handler of its operation: a new current task, so that
// what an earlier stage still reports is dropped.
ProgressUpdateHandler beginStage(ProgressTaskCoordinator& coordinator, const ProgressUpdateHandler& progressUpdate,
                                 std::string description, std::string itemsName) {
    // The announcement goes straight to the caller's handler. The operation's own progress goes
    // through the task's handler instead, which is what allows it to be cut off once the next
    // stage starts.
    announceStage(progressUpdate, std::move(description), std::move(itemsName));
    return ProgressTaskCoordinator::handler(coordinator.startTask(), progressUpdate);
}

// Lists the tmpfs mounts first, then the volume options, then the mount options. All three parsers
// run before the loop, so a malformed text fails before any volume is created.
std::vector<Filesystem> resolvedMounts(const Flags::Management& management, const ContainerLog::Logger& log) {
    std::vector<Filesystem> mounts = Parser::tmpfsMounts(*management.tmpFs);
    std::vector<VolumeOrFilesystem> requested = Parser::volumes(*management.volumes);
    std::vector<VolumeOrFilesystem> mountTexts = Parser::mounts(*management.mounts);
    requested.insert(requested.end(), std::make_move_iterator(mountTexts.begin()),
                     std::make_move_iterator(mountTexts.end()));
    for (VolumeOrFilesystem& entry : requested) {
        // An entry that already describes a file system needs no volume; what remains names one
        // that has to be looked up or created.
        if (auto* filesystem = std::get_if<Filesystem>(&entry)) {
            mounts.push_back(std::move(*filesystem));
            continue;
        }
        const ParsedVolume& parsed = std::get<ParsedVolume>(entry);
        const ContainerResource::VolumeConfiguration volume = Utility::getOrCreateVolume(parsed, log);
        // Format and source come from the stored volume, while the name, the destination and the
        // options come from the parsed text.
        mounts.push_back(Filesystem::volume(parsed.name, volume.format, volume.source, parsed.destination,
                                            parsed.options, Filesystem::CacheMode::on, Filesystem::SyncMode::fsync));
    }
    return mounts;
}

// Turns the network options into attachments. Each text is parsed before the test for the "none"
// network, so a malformed one is reported even beside it. Given alone, "none" yields no
// attachments and no network client is made.
std::vector<ContainerResource::AttachmentConfiguration>
checkedNetworks(const ContainerConfiguration& configuration, const std::vector<std::string>& texts,
                const ContainerPersistence::ContainerSystemConfig& containerSystemConfig) {
    std::vector<Parser::ParsedNetwork> parsed;
    for (const std::string& text : texts) {
        parsed.push_back(Parser::network(text));
    }
    // The raw texts are compared, so an entry has to equal the name in full. Giving it twice is
    // refused as well, since the size is then 2.
    if (std::find(texts.begin(), texts.end(), NetworkClient::noNetworkName) != texts.end()) {
        if (texts.size() > 1) {
            throw ContainerRuntimeError(Code::unsupported, "no other networks may be created along with network none");
        }
        return {};
    }
    const NetworkClient client(NetworkClient::defaultServiceIdentifier);
    std::optional<std::string> builtinNetworkId;
    if (const auto builtin = client.builtin()) {
        builtinNetworkId = builtin->id();
    }
    auto attachments = Utility::getAttachmentConfigurations(configuration.id, builtinNetworkId, parsed,
                                                            containerSystemConfig.dns().domain());
    for (const auto& attachment : attachments) {
        // The returned network is dropped: the lookup serves as a check, and its exception ends
        // the whole configuration.
        client.get(attachment.network);
    }
    return attachments;
}

ContainerConfiguration::DNSConfiguration dnsConfiguration(const Flags::DNS& dns,
                                                          const std::optional<std::string>& configuredDomain) {
    // The option wins over the configured domain: "a.test" over a configured "b.test" gives
    // "a.test", and without the option "b.test" is used. The name servers, search domains and
    // options get no such fallback here.
    const std::optional<std::string>& domain = *dns.domain;
    return ContainerConfiguration::DNSConfiguration{.nameservers = *dns.nameservers,
                                                    .domain = domain ? domain : configuredDomain,
                                                    .searchDomains = *dns.searchDomains,
                                                    .options = *dns.options};
}

} // namespace

Utility::ContainerConfigResult Utility::containerConfigFromFlags(
    const std::string& id, const std::string& image, const std::vector<std::string>& arguments,
    const Flags::Process& process, const Flags::Management& management, const Flags::Resource& resource,
    const Flags::Registry& registry, const Flags::ImageFetch& imageFetch,
    const ContainerPersistence::ContainerSystemConfig& containerSystemConfig,
    const ProgressUpdateHandler& progressUpdate, const ContainerLog::Logger& log, const OCIPlatform& host) {
    // The first fetch needs the platform and the scheme, so they are read ahead of it, unlike most
    // options. This platform may differ from `host`: the image, its snapshot and its configuration
    // follow the platform, the kernel and the init image follow the host.
    const OCIPlatform platform =
        DefaultPlatform::resolveWithDefaults(*management.platform, *management.os, *management.arch,
                                             ContainerPersistence::PathUtils::processEnvironment(), &log);
    const Cofferly::RequestScheme scheme = Cofferly::parseRequestScheme(*registry.scheme);
    const std::int64_t maxConcurrentDownloads = *imageFetch.maxConcurrentDownloads;

    // One coordinator spans all fetching and unpacking stages, so that starting one of them
    // retires the task of the one before.
    const auto coordinator = ProgressTaskCoordinator::make();
    const ClientImage fetched =
        ClientImage::fetch(image, platform, scheme, containerSystemConfig,
                           beginStage(*coordinator, progressUpdate, "Fetching image", "blobs"), maxConcurrentDownloads);
    fetched.getCreateSnapshot(platform, beginStage(*coordinator, progressUpdate, "Unpacking image", "entries"));

    // Announced without a new task, because getKernel() takes no progress handler. The unpacking
    // task stays current until the init image is fetched.
    announceStage(progressUpdate, "Fetching kernel", "binary");
    Cofferly::GuestKernel kernel = getKernel(management, host);

    const std::optional<std::string>& initImageOption = *management.initImage;
    // Without the option, the init image of the system configuration is fetched. The result at the
    // end carries the option alone, so an empty value there means that the configured image was
    // used.
    const ClientImage initImage = ClientImage::fetch(
        initImageOption.value_or(containerSystemConfig.vminit().image()), host, scheme, containerSystemConfig,
        beginStage(*coordinator, progressUpdate, "Fetching init image", "blobs"), maxConcurrentDownloads);
    initImage.getCreateSnapshot(host, beginStage(*coordinator, progressUpdate, "Unpacking init image", "entries"));
    // No further stage follows to retire the last task, so the coordinator has to be told.
    coordinator->finish();

    // The image may lack this section. The process parser then gets an empty optional, and the
    // stop signal below stays unset.
    const std::optional<Cofferly::OCIExecConfig> execConfig = fetched.config(platform).config;
    ContainerConfiguration configuration(id, fetched.description(),
                                         Parser::process(arguments, process, management, execConfig));
    configuration.platform = platform;

    const ContainerPersistence::ContainerConfig& defaults = containerSystemConfig.container();
    configuration.resources = Parser::resources(*resource.cpus, *resource.memory, defaults.cpus(), defaults.memory());

    configuration.mounts = resolvedMounts(management, log);
    // Without the option the field keeps the value the configuration was constructed with; the
    // runtime option further down works the same way.
    if (const std::optional<std::string>& shmSize = *management.shmSize) {
        configuration.shmSize = Parser::memoryStringAsBytes(*shmSize);
    }
    configuration.virtualization = *management.virtualization;
    configuration.networks = checkedNetworks(configuration, *management.networks, containerSystemConfig);
    // With DNS disabled, the other DNS options are not even looked at and the field stays as
    // constructed.
    if (!*management.dnsDisabled) {
        configuration.dns = dnsConfiguration(management.dns, containerSystemConfig.dns().domain());
    }

    const bool rosetta = *management.rosetta;
    // An arm64 host with an amd64 image turns this on unasked; the option can add to that but not
    // switch it off. On an amd64 host the option sets it too, but the check below then throws.
    configuration.rosetta = rosetta || (host.architecture == "arm64" && platform.architecture == "amd64");
    if (rosetta && host.architecture != "arm64") {
        throw ContainerRuntimeError(Code::unsupported, "--rosetta flag requires an arm64 host");
    }

    configuration.labels = Parser::labels(*management.labels);
    const std::vector<std::string>& publishPorts = *management.publishPorts;
    configuration.publishedPorts = Parser::publishPorts(publishPorts);
    // The limit counts the options as given, not the parsed entries, and exactly maxPublishedPorts
    // of them still pass.
    if (publishPorts.size() > maxPublishedPorts) {
        throw ContainerRuntimeError(Code::invalidArgument, "cannot exceed more than " +
                                                               std::to_string(maxPublishedPorts) +
                                                               " port publish descriptors");
    }
    // Checked on the parsed list, since options with different texts can still claim the same host
    // port, say 8080.
    if (ContainerResource::hasOverlaps(configuration.publishedPorts)) {
        throw ContainerRuntimeError(Code::invalidArgument,
                                    "host ports for different publish port specs may not overlap");
    }
    configuration.publishedSockets = Parser::publishSockets(*management.publishSockets);
    configuration.ssh = *management.ssh;
    configuration.readOnly = *management.readOnly;
    configuration.useInit = *management.useInit;

    Parser::Capabilities capabilities = Parser::capabilities(*management.capAdd, *management.capDrop);
    configuration.capAdd = std::move(capabilities.capAdd);
    configuration.capDrop = std::move(capabilities.capDrop);
    // The stop signal comes from the image alone; no option is consulted for it here.
    configuration.stopSignal = execConfig ? execConfig->stopSignal : std::nullopt;
    if (const std::optional<std::string>& runtime = *management.runtime) {
        configuration.runtimeHandler = *runtime;
    }
    // The kernel and the init image travel beside the configuration, since
    // ContainerClient::create() takes them as arguments of their own.
    return ContainerConfigResult{std::move(configuration), std::move(kernel), initImageOption};
}

} // namespace ContainerAPIClient
