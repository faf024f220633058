/*
 * Reads, writes and compares image platforms. parse() and fromJSON() build the value from outside
 * text, current() builds it from the running host, and text() and toJSON() turn it back. The
 * variant stays absent unless the input names one; the default for an architecture is worked out
 * only inside the comparison, so printing never adds a part that was not given.
 */
#include "Cofferly/OCIPlatform.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "app/base/JsonWriter.h"

#include <sys/utsname.h>

namespace Cofferly {
namespace {

std::optional<std::string> effectiveVariant(const OCIPlatform& platform) {
    if (platform.variant) {
        return platform.variant;
    }
    if (platform.architecture == "arm64") {
        return "v8";
    }
    if (platform.architecture == "arm") {
        return "v7";
    }
    return std::nullopt;
}

} // namespace

OCIPlatform OCIPlatform::parse(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    // The pass without a further slash still stores its tail before leaving, so "linux/" yields
    // "linux" and "" and is refused for the empty part, as is the empty text.
    while (true) {
        const std::size_t slash = text.find('/', begin);
        parts.emplace_back(text.substr(begin, slash == std::string_view::npos ? slash : slash - begin));
        if (slash == std::string_view::npos) {
            break;
        }
        begin = slash + 1;
    }
    const bool empty = std::any_of(parts.begin(), parts.end(), [](const std::string& part) { return part.empty(); });
    if (parts.size() < 2 || parts.size() > 3 || empty) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument,
                                    "invalid platform: " + std::string(text));
    }
    OCIPlatform platform{.os = parts[0], .architecture = parts[1]};
    if (parts.size() == 3) {
        platform.variant = parts[2];
    }
    return platform;
}

OCIPlatform OCIPlatform::current() {
    utsname host{};
    // If uname fails, the architecture is left empty rather than an error being raised.
    std::string machine = uname(&host) == 0 ? host.machine : "";
    if (machine == "x86_64") {
        machine = "amd64";
    } else if (machine == "aarch64") {
        machine = "arm64";
    }
    return OCIPlatform{.os = "linux", .architecture = machine};
}

std::string OCIPlatform::text() const {
    return os + "/" + architecture + (variant ? "/" + *variant : "");
}

OCIPlatform OCIPlatform::fromJSON(const pallinor::ObjectReader& reader) {
    return OCIPlatform{
        .os = reader.required<std::string>("os"),
        .architecture = reader.required<std::string>("architecture"),
        .variant = reader.optional<std::string>("variant"),
        .osVersion = reader.optional<std::string>("os.version"),
        .osFeatures = reader.optional<std::vector<std::string>>("os.features"),
    };
}

pallinor::Json OCIPlatform::toJSON() const {
    return pallinor::ObjectWriter()
        .set("architecture", architecture)
        .set("os", os)
        .setOptional("os.version", osVersion)
        .setOptional("os.features", osFeatures)
        .setOptional("variant", variant)
        .take();
}

// osVersion and osFeatures take no part, so two platforms that differ only there are equal.
// "arm64" equals "arm64/v8" but not "arm64/v9"; on "amd64" an absent variant equals only another
// absent one.
bool operator==(const OCIPlatform& left, const OCIPlatform& right) {
    return left.os == right.os && left.architecture == right.architecture &&
           effectiveVariant(left) == effectiveVariant(right);
}

} // namespace Cofferly
