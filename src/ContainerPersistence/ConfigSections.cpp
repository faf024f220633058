#include "ContainerPersistence/ConfigSections.h"

#include "Cofferly/ImageReference.h"
#include "ContainerVersion/ContainerVersion.h"
#include "app/base/JsonWriter.h"
#include "app/base/URIReference.h"

namespace ContainerPersistence {

using pallinor::Json;
using pallinor::ObjectReader;
using pallinor::ObjectWriter;

std::string builderImage(std::string_view shimVersion) {
    return std::string(publicImageHost) + "/zivod/container-builder-shim/builder:" + std::string(shimVersion);
}

std::string vminitImage(std::string_view runtimeVersion) {
    if (runtimeVersion == "latest") {
        return "vminit:latest";
    }
    return std::string(publicImageHost) + "/zivod/cofferly/vminit:" + std::string(runtimeVersion);
}

const MemorySize& BuildConfig::defaultMemory() {
    static const MemorySize memory("2048MB");
    return memory;
}

std::string BuildConfig::defaultImage() {
    return builderImage(get_container_builder_shim_version());
}

BuildConfig::BuildConfig()
    : BuildConfig(defaultRosetta, defaultCPUs, defaultMemory(), defaultImage()) {}

BuildConfig::BuildConfig(bool rosetta, std::int64_t cpus, MemorySize memory, std::string image)
    : rosetta_(rosetta)
    , cpus_(cpus)
    , memory_(std::move(memory))
    , image_(std::move(image)) {}

BuildConfig BuildConfig::fromJSON(const ObjectReader& reader) {
    const bool rosetta = reader.optional<bool>("rosetta").value_or(defaultRosetta);
    const std::int64_t cpus = reader.optional<std::int64_t>("cpus").value_or(defaultCPUs);
    std::optional<MemorySize> memory = reader.optional<MemorySize>("memory");
    std::optional<std::string> image = reader.optional<std::string>("image");
    return BuildConfig(rosetta, cpus, memory ? *memory : defaultMemory(), image ? *image : defaultImage());
}

Json BuildConfig::toJSON() const {
    return ObjectWriter()
        .set("rosetta", rosetta_)
        .set("cpus", cpus_)
        .set("memory", memory_)
        .set("image", image_)
        .take();
}

const MemorySize& ContainerConfig::defaultMemory() {
    static const MemorySize memory("1g");
    return memory;
}

ContainerConfig::ContainerConfig()
    : ContainerConfig(defaultCPUs, defaultMemory()) {}

ContainerConfig::ContainerConfig(std::int64_t cpus, MemorySize memory)
    : cpus_(cpus)
    , memory_(std::move(memory)) {}

ContainerConfig ContainerConfig::fromJSON(const ObjectReader& reader) {
    const std::int64_t cpus = reader.optional<std::int64_t>("cpus").value_or(defaultCPUs);
    std::optional<MemorySize> memory = reader.optional<MemorySize>("memory");
    return ContainerConfig(cpus, memory ? *memory : defaultMemory());
}

Json ContainerConfig::toJSON() const {
    return ObjectWriter().set("cpus", cpus_).set("memory", memory_).take();
}

DNSConfig DNSConfig::fromJSON(const ObjectReader& reader) {
    return DNSConfig(reader.optional<std::string>("domain"));
}

Json DNSConfig::toJSON() const {
    return ObjectWriter().setOptional("domain", domain_).take();
}

const std::string& KernelConfig::defaultBinaryPath() {
    static const std::string path = "opt/kata/share/kata-containers/vmlinux-6.18.15-186";
    return path;
}

const std::string& KernelConfig::defaultURL() {
    static const std::string url =
        "https://github.com/kata-containers/kata-containers/releases/download/3.28.0/kata-static-3.28.0-arm64.tar.zst";
    return url;
}

const std::string& KernelConfig::defaultDigest() {
    // A placeholder that no real download can match: nothing on Linux fetches the default archive, and a
    // digest copied from elsewhere would claim a check this build never made.
    static const std::string digest = "sha256:" + std::string(64, '0');
    return digest;
}

KernelConfig::KernelConfig()
    : KernelConfig(defaultBinaryPath(), defaultURL(), defaultDigest()) {}

KernelConfig::KernelConfig(std::string binaryPath, std::string url, std::string digest)
    : binaryPath_(std::move(binaryPath))
    , url_(std::move(url))
    , digest_(std::move(digest)) {}

KernelConfig KernelConfig::fromJSON(const ObjectReader& reader) {
    std::string binaryPath = reader.optional<std::string>("binaryPath").value_or(defaultBinaryPath());
    std::string url = defaultURL();
    if (const std::optional<pallinor::ValueReader> value = reader.optional<pallinor::ValueReader>("url")) {
        url = value->read<std::string>();
        if (!pallinor::isURIReference(url)) {
            value->fail(pallinor::DecodingError::Kind::dataCorrupted, "invalid kernel URL '" + url + "'");
        }
    }
    std::optional<std::string> digest = reader.optional<std::string>("digest");
    if (!digest) {
        // No base address applies, so a reference's absolute form is its own text.
        if (url != defaultURL()) {
            throw pallinor::DecodingError(pallinor::DecodingError::Kind::dataCorrupted,
                                          pallinor::detail::childPath(reader.path(), "digest"),
                                          "kernel.digest is required when kernel.url is not the default URL");
        }
        digest = defaultDigest();
    }
    return KernelConfig(std::move(binaryPath), std::move(url), std::move(*digest));
}

Json KernelConfig::toJSON() const {
    return ObjectWriter().set("binaryPath", binaryPath_).set("url", url_).set("digest", digest_).take();
}

NetworkConfig NetworkConfig::fromJSON(const ObjectReader& reader) {
    return NetworkConfig(reader.optional<Cofferly::IPv4CIDR>("subnet"),
                         reader.optional<Cofferly::IPv6CIDR>("subnetv6"));
}

Json NetworkConfig::toJSON() const {
    return ObjectWriter().setOptional("subnet", subnet_).setOptional("subnetv6", subnetv6_).take();
}

std::string RegistryConfig::defaultDomain() {
    return std::string(Cofferly::dockerHubDomain);
}

RegistryConfig::RegistryConfig()
    : domain_(defaultDomain()) {}

RegistryConfig RegistryConfig::fromJSON(const ObjectReader& reader) {
    return RegistryConfig(reader.optional<std::string>("domain").value_or(defaultDomain()));
}

Json RegistryConfig::toJSON() const {
    return ObjectWriter().set("domain", domain_).take();
}

std::string VminitConfig::defaultImage() {
    return vminitImage(get_cofferly_version());
}

VminitConfig::VminitConfig()
    : image_(defaultImage()) {}

VminitConfig VminitConfig::fromJSON(const ObjectReader& reader) {
    return VminitConfig(reader.optional<std::string>("image").value_or(defaultImage()));
}

Json VminitConfig::toJSON() const {
    return ObjectWriter().set("image", image_).take();
}

} // namespace ContainerPersistence
