// ImageDescription: how the container services name one image: its reference text and the OCI descriptor of
// its root content. Both JSON keys are required. A plain value.
//   const auto image = pallinor::decodeJson<ImageDescription>(text);   // image.digest()
#pragma once

#include "Cofferly/OCIDescriptor.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <string>

namespace ContainerResource {

struct ImageDescription {
    std::string reference{};
    Cofferly::OCIDescriptor descriptor{};

    const std::string& digest() const { return descriptor.digest; }
    const std::string& mediaType() const { return descriptor.mediaType; }

    static ImageDescription fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace ContainerResource
