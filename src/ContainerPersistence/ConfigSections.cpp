/*
 * Turns decoded records into configuration sections, and sections back into JSON. Each decode
 * opens the decoder's keyed container, reads its keys, fills in the section's default where it has
 * one and passes the finished values to a constructor. Image defaults are composed from
 * compiled-in versions by the two image functions. Kernel addresses and network ranges are read as
 * plain text and checked here, so their errors can carry both the key's full path and the
 * offending text.
 */
#include "ContainerPersistence/ConfigSections.h"

#include "Cofferly/ImageReference.h"
#include "ContainerVersion/ContainerVersion.h"
#include "app/base/JsonWriter.h"
#include "app/base/URIReference.h"

namespace ContainerPersistence {

using pallinor::Json;
using pallinor::ObjectWriter;

std::string builderImage(std::string_view shimVersion) {
    return std::string(publicImageHost) + "/zivod/container-builder-shim/builder:" + std::string(shimVersion);
}

// The version becomes the tag: "0.5.0" gives publicImageHost followed by
// "/zivod/cofferly/vminit:0.5.0". Only the exact text "latest" drops host and path.
std::string vminitImage(std::string_view runtimeVersion) {
    if (runtimeVersion == "latest") {
        return "vminit:latest";
    }
    return std::string(publicImageHost) + "/zivod/cofferly/vminit:" + std::string(runtimeVersion);
}

const MemorySize& BuildConfig::defaultMemory() {
    // Parsed once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. C++ runs this initialisation once even when threads arrive together.
    static const MemorySize memory("2048MB");
    return memory;
}

std::string BuildConfig::defaultImage() {
    return builderImage(get_container_builder_shim_version());
}

// Uses the same defaults as decode, so a default section equals one decoded from a record with no
// keys.
BuildConfig::BuildConfig()
    : BuildConfig(defaultRosetta, defaultCPUs, defaultMemory(), defaultImage()) {}

BuildConfig::BuildConfig(bool rosetta, std::int64_t cpus, MemorySize memory, std::string image)
    : rosetta_(rosetta)
    , cpus_(cpus)
    , memory_(std::move(memory))
    , image_(std::move(image)) {}

BuildConfig BuildConfig::decode(const Decoder& decoder) {
    const auto fields = decoder.container();
    const bool rosetta = fields->decodeIfPresent<bool>("rosetta").value_or(defaultRosetta);
    const std::int64_t cpus = fields->decodeIfPresent<std::int64_t>("cpus").value_or(defaultCPUs);
    std::optional<MemorySize> memory = fields->decodeIfPresent<MemorySize>("memory");
    std::optional<std::string> image = fields->decodeIfPresent<std::string>("image");
    // A default is fetched only when its key was absent, so a record that names its image never
    // composes the default one, as value_or would.
    return BuildConfig(rosetta, cpus, memory ? *memory : defaultMemory(), image ? *image : defaultImage());
}

// Writes the keys that decode reads, so a key renamed here must be renamed there too.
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

ContainerConfig ContainerConfig::decode(const Decoder& decoder) {
    const auto fields = decoder.container();
    const std::int64_t cpus = fields->decodeIfPresent<std::int64_t>("cpus").value_or(defaultCPUs);
    std::optional<MemorySize> memory = fields->decodeIfPresent<MemorySize>("memory");
    return ContainerConfig(cpus, memory ? *memory : defaultMemory());
}

Json ContainerConfig::toJSON() const {
    return ObjectWriter().set("cpus", cpus_).set("memory", memory_).take();
}

// There is no default to fill in: an absent domain stays empty.
DNSConfig DNSConfig::decode(const Decoder& decoder) {
    return DNSConfig(decoder.container()->decodeIfPresent<std::string>("domain"));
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

// Settles the url before the digest, because whether the digest may be left out depends on which
// url is in force.
KernelConfig KernelConfig::decode(const Decoder& decoder) {
    const auto fields = decoder.container();
    std::string binaryPath = fields->decodeIfPresent<std::string>("binaryPath").value_or(defaultBinaryPath());
    // Read as text and checked here: the kernel's address has its own message, naming the text.
    std::optional<std::string> given = fields->decodeIfPresent<std::string>("url");
    if (given && !pallinor::isURIReference(*given)) {
        // The container's path ends at the section, so the key is added to make the error point at
        // the url itself.
        CodingPath path = fields->codingPath();
        path.emplace_back("url");
        throw pallinor::DecodingError(pallinor::DecodingError::Kind::dataCorrupted, pathText(path),
                                      "invalid kernel URL '" + *given + "'");
    }
    std::string url = given ? std::move(*given) : defaultURL();
    std::optional<std::string> digest = fields->decodeIfPresent<std::string>("digest");
    // Without a digest there are three cases. No url given: the default url and digest go
    // together. A url spelled exactly like the default: the same. Another url: an error, since the
    // default digest belongs to the default archive only. The comparison is by text, so even one
    // added character counts as another url.
    if (!digest) {
        // No base address applies, so a reference's absolute form is its own text.
        if (url != defaultURL()) {
            CodingPath path = fields->codingPath();
            path.emplace_back("digest");
            throw pallinor::DecodingError(pallinor::DecodingError::Kind::dataCorrupted, pathText(path),
                                          "kernel.digest is required when kernel.url is not the default URL");
        }
        digest = defaultDigest();
    }
    return KernelConfig(std::move(binaryPath), std::move(url), std::move(*digest));
}

Json KernelConfig::toJSON() const {
    return ObjectWriter().set("binaryPath", binaryPath_).set("url", url_).set("digest", digest_).take();
}

namespace {

// A CIDR written as text; a text that is none fails at its key.
template<class CIDR>
std::optional<CIDR> decodeCIDR(const KeyedContainer& fields, const std::string& key, std::string_view what) {
    const std::optional<std::string> text = fields.decodeIfPresent<std::string>(key);
    // An absent key passes through as nothing, so only a text that is there can fail.
    if (!text) {
        return std::nullopt;
    }
    if (std::optional<CIDR> cidr = CIDR::parse(*text)) {
        return cidr;
    }
    // parse reports failure by returning nothing, so the error is built here: "abc" under "subnet"
    // gives "invalid IPv4 CIDR: abc".
    CodingPath path = fields.codingPath();
    path.push_back(key);
    throw pallinor::DecodingError(pallinor::DecodingError::Kind::dataCorrupted, pathText(path),
                                  "invalid " + std::string(what) + ": " + *text);
}

} // namespace

NetworkConfig NetworkConfig::decode(const Decoder& decoder) {
    const auto fields = decoder.container();
    // Read into a local first, because C++ leaves the order of evaluating arguments open. This way
    // a record with two bad ranges fails at "subnet" on every compiler.
    std::optional<Cofferly::IPv4CIDR> subnet = decodeCIDR<Cofferly::IPv4CIDR>(*fields, "subnet", "IPv4 CIDR");
    return NetworkConfig(std::move(subnet), decodeCIDR<Cofferly::IPv6CIDR>(*fields, "subnetv6", "IPv6 CIDR"));
}

Json NetworkConfig::toJSON() const {
    return ObjectWriter().setOptional("subnet", subnet_).setOptional("subnetv6", subnetv6_).take();
}

std::string RegistryConfig::defaultDomain() {
    return std::string(Cofferly::dockerHubDomain);
}

RegistryConfig::RegistryConfig()
    : domain_(defaultDomain()) {}

RegistryConfig RegistryConfig::decode(const Decoder& decoder) {
    return RegistryConfig(decoder.container()->decodeIfPresent<std::string>("domain").value_or(defaultDomain()));
}

Json RegistryConfig::toJSON() const {
    return ObjectWriter().set("domain", domain_).take();
}

// Goes through vminitImage, so a compiled-in version of "latest" makes the local image the
// default.
std::string VminitConfig::defaultImage() {
    return vminitImage(get_cofferly_version());
}

VminitConfig::VminitConfig()
    : image_(defaultImage()) {}

VminitConfig VminitConfig::decode(const Decoder& decoder) {
    return VminitConfig(decoder.container()->decodeIfPresent<std::string>("image").value_or(defaultImage()));
}

Json VminitConfig::toJSON() const {
    return ObjectWriter().set("image", image_).take();
}

} // namespace ContainerPersistence
