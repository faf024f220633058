// OCIDescriptor, OCIIndex, OCIManifest: the content records of the OCI image specification, with its JSON keys.
// Every field the specification names is kept (raw JSON shows them); unknown keys are ignored on reading.
// Plain values; readers throw pallinor::DecodingError.
//   const auto index = pallinor::decodeJson<OCIIndex>(text);
//   for (const OCIDescriptor& manifest : index.manifests) if (manifest.platform) ...
#pragma once

#include "Cofferly/OCIPlatform.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Cofferly {

namespace OCIAnnotationKeys {
inline constexpr const char* imageName = "dev.idedo.cofferly.image.name";
inline constexpr const char* indexIndirect = "dev.idedo.cofferly.index.indirect";
} // namespace OCIAnnotationKeys

struct OCIDescriptor {
    std::string mediaType{};
    std::string digest{};
    std::int64_t size = 0;
    std::optional<std::vector<std::string>> urls{};
    std::optional<std::map<std::string, std::string>> annotations{};
    std::optional<std::string> data{};
    std::optional<OCIPlatform> platform{};
    std::optional<std::string> artifactType{};

    static OCIDescriptor fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct OCIIndex {
    int schemaVersion = 2;
    std::optional<std::string> mediaType{};
    std::optional<std::string> artifactType{};
    std::vector<OCIDescriptor> manifests{};
    std::optional<OCIDescriptor> subject{};
    std::optional<std::map<std::string, std::string>> annotations{};

    static OCIIndex fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct OCIManifest {
    int schemaVersion = 2;
    std::optional<std::string> mediaType{};
    std::optional<std::string> artifactType{};
    OCIDescriptor config{};
    std::vector<OCIDescriptor> layers{};
    std::optional<OCIDescriptor> subject{};
    std::optional<std::map<std::string, std::string>> annotations{};

    static OCIManifest fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace Cofferly
