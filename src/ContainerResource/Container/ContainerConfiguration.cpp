/*
 * Converts a container's configuration and its nested DNS and resource records to and from JSON.
 * Reading starts from an object made by the ordinary constructor and then overwrites its fields
 * key by key, so some defaults come from the constructor or the member initialisers and others
 * from the fallbacks given here. Writing puts out plain fields even when they hold their defaults,
 * which keeps the text independent of a later reader's defaults. A new field needs a line in both
 * directions, or it is lost when a configuration is stored and loaded.
 */
#include "ContainerResource/Container/ContainerConfiguration.h"

#include "app/base/JsonWriter.h"

namespace ContainerResource {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;
using StringMap = std::map<std::string, std::string>;

// The three lists must be present, though they may be empty; just the domain may be missing. An
// empty nameserver list stays empty, as defaultNameservers is not filled in.
ContainerConfiguration::DNSConfiguration
ContainerConfiguration::DNSConfiguration::fromJSON(const ObjectReader& reader) {
    return DNSConfiguration{.nameservers = reader.required<std::vector<std::string>>("nameservers"),
                            .domain = reader.optional<std::string>("domain"),
                            .searchDomains = reader.required<std::vector<std::string>>("searchDomains"),
                            .options = reader.required<std::vector<std::string>>("options")};
}

pallinor::Json ContainerConfiguration::DNSConfiguration::toJSON() const {
    return ObjectWriter()
        .set("nameservers", nameservers)
        .setOptional("domain", domain)
        .set("searchDomains", searchDomains)
        .set("options", options)
        .take();
}

ContainerConfiguration::Resources ContainerConfiguration::Resources::fromJSON(const ObjectReader& reader) {
    // A default-built record supplies the fallbacks, so the member initialisers stay their single
    // source. An empty object reads as 4 CPUs, 1,073,741,824 bytes of memory and a CPU overhead of
    // 1.
    const Resources defaults;
    return Resources{.cpus = reader.optional<std::int64_t>("cpus").value_or(defaults.cpus),
                     .memoryInBytes = reader.optional<std::uint64_t>("memoryInBytes").value_or(defaults.memoryInBytes),
                     .storage = reader.optional<std::uint64_t>("storage"),
                     .cpuOverhead = reader.optional<std::int64_t>("cpuOverhead").value_or(defaults.cpuOverhead)};
}

pallinor::Json ContainerConfiguration::Resources::toJSON() const {
    return ObjectWriter()
        .set("cpus", cpus)
        .set("memoryInBytes", memoryInBytes)
        .setOptional("storage", storage)
        .set("cpuOverhead", cpuOverhead)
        .take();
}

// Fields not set here keep their member initialisers. Platform and creation date are taken at the
// moment of the call, so two configurations built from the same arguments can differ in their
// dates.
ContainerConfiguration::ContainerConfiguration(std::string identifier, ImageDescription imageDescription,
                                               ProcessConfiguration process)
    : id(std::move(identifier))
    , image(std::move(imageDescription))
    , initProcess(std::move(process))
    , platform(Cofferly::OCIPlatform::current())
    , creationDate(pallinor::Date::now()) {}

ContainerConfiguration ContainerConfiguration::fromJSON(const ObjectReader& reader) {
    // The empty process is a placeholder, needed because the constructor asks for one; the
    // required "initProcess" replaces it further down. Missing "id" or "image" fails here, before
    // the other keys are looked at.
    ContainerConfiguration config(reader.required<std::string>("id"), reader.required<ImageDescription>("image"),
                                  ProcessConfiguration{});
    config.mounts = reader.optional<std::vector<Filesystem>>("mounts").value_or(std::vector<Filesystem>{});
    config.publishedPorts =
        reader.optional<std::vector<PublishPort>>("publishedPorts").value_or(std::vector<PublishPort>{});
    config.publishedSockets =
        reader.optional<std::vector<PublishSocket>>("publishedSockets").value_or(std::vector<PublishSocket>{});
    config.labels = reader.optional<StringMap>("labels").value_or(StringMap{});
    config.sysctls = reader.optional<StringMap>("sysctls").value_or(StringMap{});
    // Once present, "networks" must hold an array: null fails where a null "mounts" defaults.
    if (reader.contains("networks")) {
        // When the key is absent, the list stays empty as constructed.
        config.networks = reader.required<std::vector<AttachmentConfiguration>>("networks");
    }
    // Absent DNS settings stay nullopt, which differs from a record with empty lists.
    config.dns = reader.optional<DNSConfiguration>("dns");
    config.rosetta = reader.optional<bool>("rosetta").value_or(false);
    config.initProcess = reader.required<ProcessConfiguration>("initProcess");
    // Without the key, the constructor's value stands: the platform current where the text is
    // read, not where it was written.
    if (std::optional<Cofferly::OCIPlatform> platform = reader.optional<Cofferly::OCIPlatform>("platform")) {
        config.platform = std::move(*platform);
    }
    config.resources = reader.optional<Resources>("resources").value_or(Resources{});
    // The fallback is the field's own present value, so a missing key leaves
    // "container-runtime-linux" in place.
    config.runtimeHandler = reader.optional<std::string>("runtimeHandler").value_or(config.runtimeHandler);
    config.virtualization = reader.optional<bool>("virtualization").value_or(false);
    config.ssh = reader.optional<bool>("ssh").value_or(false);
    config.readOnly = reader.optional<bool>("readOnly").value_or(false);
    config.useInit = reader.optional<bool>("useInit").value_or(false);
    config.capAdd = reader.optional<std::vector<std::string>>("capAdd").value_or(std::vector<std::string>{});
    config.capDrop = reader.optional<std::vector<std::string>>("capDrop").value_or(std::vector<std::string>{});
    config.shmSize = reader.optional<std::uint64_t>("shmSize");
    config.stopSignal = reader.optional<std::string>("stopSignal");
    // These two lists stay optional, unlike capAdd and capDrop, so that a missing list can be told
    // from an empty one.
    config.maskedPaths = reader.optional<std::vector<std::string>>("maskedPaths");
    config.readonlyPaths = reader.optional<std::vector<std::string>>("readonlyPaths");
    // Replaces the constructor's current time in every case. A fixed fallback makes repeated reads
    // of the same undated text agree, where the current time would give a new date on each read.
    config.creationDate = readOptionalDate(reader, "creationDate")
                              .value_or(pallinor::Date::sinceReferenceDate(pallinor::Date::unixEpoch));
    return config;
}

// The coding reaches just the creation date; the nested records are written the same way whichever
// coding is chosen.
pallinor::Json ContainerConfiguration::toJSON(DateCoding coding) const {
    return ObjectWriter()
        .set("id", id)
        .set("image", image)
        .set("mounts", mounts)
        .set("publishedPorts", publishedPorts)
        .set("publishedSockets", publishedSockets)
        .set("labels", labels)
        .set("sysctls", sysctls)
        .set("networks", networks)
        .setOptional("dns", dns)
        .set("rosetta", rosetta)
        .set("initProcess", initProcess)
        .set("platform", platform)
        .set("resources", resources)
        .set("runtimeHandler", runtimeHandler)
        .set("virtualization", virtualization)
        .set("ssh", ssh)
        .set("readOnly", readOnly)
        .set("useInit", useInit)
        .set("capAdd", capAdd)
        .set("capDrop", capDrop)
        .setOptional("shmSize", shmSize)
        .setOptional("stopSignal", stopSignal)
        .setOptional("maskedPaths", maskedPaths)
        .setOptional("readonlyPaths", readonlyPaths)
        .set("creationDate", dateJSON(creationDate, coding))
        .take();
}

} // namespace ContainerResource
