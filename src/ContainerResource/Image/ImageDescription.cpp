/*
 * Maps an image name and its root descriptor to a two-key JSON object and back; both directions
 * use the same keys, so a written record reads back.
 */
#include "ContainerResource/Image/ImageDescription.h"

#include "app/base/JsonWriter.h"

namespace ContainerResource {

ImageDescription ImageDescription::fromJSON(const pallinor::ObjectReader& reader) {
    return ImageDescription{.reference = reader.required<std::string>("reference"),
                            .descriptor = reader.required<Cofferly::OCIDescriptor>("descriptor")};
}

pallinor::Json ImageDescription::toJSON() const {
    return pallinor::ObjectWriter().set("reference", reference).set("descriptor", descriptor).take();
}

} // namespace ContainerResource
