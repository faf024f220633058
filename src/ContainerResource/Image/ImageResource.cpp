/*
 * Builds the record of a local image and converts it to and from JSON. The configuration copies
 * its name and root descriptor from an ImageDescription, and the resource works out its id and
 * labels from that descriptor on every call instead of storing them. Writing passes the caller's
 * date coding down to the configuration, and reading goes through the public constructors.
 */
#include "ContainerResource/Image/ImageResource.h"

#include "ContainerResource/Common/ManagedResource.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/ImageReference.h"

#include "app/base/JsonWriter.h"

namespace ContainerResource {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;

ImageResource::ImageConfiguration::ImageConfiguration(const ImageDescription& description, pallinor::Date date)
    : creationDate(date)
    , name(description.reference)
    , descriptor(description.descriptor) {}

ImageResource::ImageConfiguration ImageResource::ImageConfiguration::fromJSON(const ObjectReader& reader) {
    const pallinor::Date date = readDate(reader.required<pallinor::ValueReader>("creationDate"));
    // The key here is "name", while ImageDescription's own reader expects "reference", so the
    // description is put together by hand.
    ImageDescription description{reader.required<std::string>("name"),
                                 reader.required<Cofferly::OCIDescriptor>("descriptor")};
    return ImageConfiguration(description, date);
}

pallinor::Json ImageResource::ImageConfiguration::toJSON(DateCoding coding) const {
    return ObjectWriter()
        .set("creationDate", dateJSON(creationDate, coding))
        .set("name", name)
        .set("descriptor", descriptor)
        .take();
}

ImageResource::Variant ImageResource::Variant::fromJSON(const ObjectReader& reader) {
    return Variant{.platform = reader.required<Cofferly::OCIPlatform>("platform"),
                   .digest = reader.required<std::string>("digest"),
                   .size = reader.required<std::int64_t>("size"),
                   .config = reader.required<Cofferly::OCIImageConfig>("config")};
}

pallinor::Json ImageResource::Variant::toJSON() const {
    return ObjectWriter()
        .set("platform", platform)
        .set("digest", digest)
        .set("size", size)
        .set("config", config)
        .take();
}

// The display reference falls back to configuration_.name, not to the parameter, which has been
// moved from by then. This needs configuration_ to stay declared before displayReference_.
ImageResource::ImageResource(ImageConfiguration configuration, std::vector<Variant> variants,
                             std::optional<std::string> displayReference)
    : configuration_(std::move(configuration))
    , variants_(std::move(variants))
    , displayReference_(displayReference.value_or(configuration_.name)) {}

// For "sha256:ab12" the colon is at index 6 and the id is "ab12"; a digest without a colon is
// returned whole.
std::string ImageResource::id() const {
    const std::string& digest = configuration_.descriptor.digest;
    const std::size_t colon = digest.find(':');
    return colon == std::string::npos ? digest : digest.substr(colon + 1);
}

ResourceLabels ImageResource::labels() const {
    return ResourceLabels::validOrEmpty(configuration_.descriptor.annotations.value_or(ResourceLabels::Map{}));
}

// The parsed reference is thrown away. A ContainerRuntimeError becomes false, while other
// exceptions pass through to the caller.
bool ImageResource::nameValid(const std::string& name) {
    try {
        (void)Cofferly::ImageReference::parse(name);
        return true;
    } catch (const Cofferly::ContainerRuntimeError&) {
        return false;
    }
}

std::string ImageResource::generateId() {
    return defaultResourceIdentifier();
}

ImageResource ImageResource::fromJSON(const ObjectReader& reader) {
    return ImageResource(reader.required<ImageConfiguration>("configuration"),
                         reader.required<std::vector<Variant>>("variants"));
}

// The "id" key is for consumers of the JSON; fromJSON ignores it and the id is derived again from
// the digest.
pallinor::Json ImageResource::toJSON(DateCoding coding) const {
    return ObjectWriter()
        .set("id", id())
        .set("configuration", configuration_.toJSON(coding))
        .set("variants", variants_)
        .take();
}

static_assert(ManagedResource<ImageResource>);

} // namespace ContainerResource
