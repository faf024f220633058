// OCIPlatform: an image's platform, "linux/arm64/v8". Parsed from os, architecture and an optional variant
// joined by "/"; current() is linux on the host's architecture. Equality compares os and architecture exactly
// and takes an absent variant as the architecture's default ("v8" for arm64, "v7" for arm), because registries
// list arm64 images as "v8". JSON is the OCI platform object. A plain value.
//   OCIPlatform::parse("linux/arm64") == OCIPlatform::parse("linux/arm64/v8");   // true
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Cofferly {

struct OCIPlatform {
    std::string os{};
    std::string architecture{};
    std::optional<std::string> variant{};
    std::optional<std::string> osVersion{};
    std::optional<std::vector<std::string>> osFeatures{};

    // Throws ContainerRuntimeError(invalidArgument) unless the text has two or three non-empty parts.
    static OCIPlatform parse(std::string_view text);
    // Maps uname's x86_64 to amd64 and aarch64 to arm64, keeps any other name; never fails.
    static OCIPlatform current();

    std::string text() const;

    static OCIPlatform fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;

    friend bool operator==(const OCIPlatform& left, const OCIPlatform& right);
};

} // namespace Cofferly
