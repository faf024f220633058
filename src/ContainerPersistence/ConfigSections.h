// ConfigSections: the sections of the container system's configuration other than the machine settings:
// the image builder's machine, container defaults, DNS, the guest kernel, networks, the registry and the
// guest-init image. Each is an immutable value; default construction gives the section's defaults, the other
// constructor takes every field and checks nothing. decode reads every key as optional (absent or null takes
// the default; unknown keys are ignored), from any record source, and throws DecodingError or
// Measurement::ParseError.
//   const KernelConfig kernel;                      // the default archive, its path and digest
//   BuildConfig::defaultImage();                    //
//   "images.pallinor.example/zivod/container-builder-shim/builder:0.13.0"
#pragma once

#include "Cofferly/CIDR.h"
#include "ContainerPersistence/MemorySize.h"
#include "ContainerPersistence/RecordDecoder.h"
#include "app/base/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ContainerPersistence {

// The host that carries the builder and guest-init images. Reserved, so nothing on Linux ever contacts it.
inline constexpr std::string_view publicImageHost = "images.pallinor.example";

// The image of the given builder-shim version.
std::string builderImage(std::string_view shimVersion);
// The guest-init image of the given runtime package version; "latest" names the local "vminit:latest".
std::string vminitImage(std::string_view runtimeVersion);

class BuildConfig {
public:
    static constexpr bool defaultRosetta = true;
    static constexpr std::int64_t defaultCPUs = 2;
    static const MemorySize& defaultMemory();
    // Composed from the compiled-in version text on every call.
    static std::string defaultImage();

    BuildConfig();
    BuildConfig(bool rosetta, std::int64_t cpus, MemorySize memory, std::string image);

    bool rosetta() const { return rosetta_; }
    std::int64_t cpus() const { return cpus_; }
    const MemorySize& memory() const { return memory_; }
    const std::string& image() const { return image_; }

    static BuildConfig decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

private:
    bool rosetta_;
    std::int64_t cpus_;
    MemorySize memory_;
    std::string image_;
};

class ContainerConfig {
public:
    static constexpr std::int64_t defaultCPUs = 4;
    static const MemorySize& defaultMemory();

    ContainerConfig();
    ContainerConfig(std::int64_t cpus, MemorySize memory);

    std::int64_t cpus() const { return cpus_; }
    const MemorySize& memory() const { return memory_; }

    static ContainerConfig decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

private:
    std::int64_t cpus_;
    MemorySize memory_;
};

class DNSConfig {
public:
    DNSConfig() = default;
    explicit DNSConfig(std::optional<std::string> domain)
        : domain_(std::move(domain)) {}

    const std::optional<std::string>& domain() const { return domain_; }

    static DNSConfig decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

private:
    std::optional<std::string> domain_;
};

class KernelConfig {
public:
    static const std::string& defaultBinaryPath();
    static const std::string& defaultURL();
    static const std::string& defaultDigest();

    KernelConfig();
    KernelConfig(std::string binaryPath, std::string url, std::string digest);

    const std::string& binaryPath() const { return binaryPath_; }
    // A URI reference, checked when decoded.
    const std::string& url() const { return url_; }
    const std::string& digest() const { return digest_; }

    // A url that is no address fails at "url"; a url other than the default without a digest fails at "digest".
    static KernelConfig decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

private:
    std::string binaryPath_;
    std::string url_;
    std::string digest_;
};

class NetworkConfig {
public:
    NetworkConfig() = default;
    NetworkConfig(std::optional<Cofferly::IPv4CIDR> subnet, std::optional<Cofferly::IPv6CIDR> subnetv6)
        : subnet_(std::move(subnet))
        , subnetv6_(std::move(subnetv6)) {}

    const std::optional<Cofferly::IPv4CIDR>& subnet() const { return subnet_; }
    const std::optional<Cofferly::IPv6CIDR>& subnetv6() const { return subnetv6_; }

    static NetworkConfig decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

private:
    std::optional<Cofferly::IPv4CIDR> subnet_;
    std::optional<Cofferly::IPv6CIDR> subnetv6_;
};

class RegistryConfig {
public:
    // Docker Hub's domain, the one image references name when they name no registry.
    static std::string defaultDomain();

    RegistryConfig();
    explicit RegistryConfig(std::string domain)
        : domain_(std::move(domain)) {}

    const std::string& domain() const { return domain_; }

    static RegistryConfig decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

private:
    std::string domain_;
};

class VminitConfig {
public:
    // Composed from the compiled-in version text on every call.
    static std::string defaultImage();

    VminitConfig();
    explicit VminitConfig(std::string image)
        : image_(std::move(image)) {}

    const std::string& image() const { return image_; }

    static VminitConfig decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

private:
    std::string image_;
};

} // namespace ContainerPersistence
