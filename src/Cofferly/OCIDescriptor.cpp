/*
 * Maps the descriptor, index and manifest records to and from JSON objects. Index and manifest
 * contain descriptors, which the reader and writer templates convert as nested values. The two
 * directions of a type must stay in step: a key read with required is written with set, one read
 * with optional is written with setOptional.
 */
#include "Cofferly/OCIDescriptor.h"

#include "app/base/JsonWriter.h"

namespace Cofferly {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;

// Only presence and type are asked for here; whoever turns the digest into a path checks its form,
// as LocalBlobStore::get does. The initializers must follow the order in which the struct declares
// its fields.
OCIDescriptor OCIDescriptor::fromJSON(const ObjectReader& reader) {
    return OCIDescriptor{
        .mediaType = reader.required<std::string>("mediaType"),
        .digest = reader.required<std::string>("digest"),
        .size = reader.required<std::int64_t>("size"),
        .urls = reader.optional<std::vector<std::string>>("urls"),
        .annotations = reader.optional<std::map<std::string, std::string>>("annotations"),
        .data = reader.optional<std::string>("data"),
        .platform = reader.optional<OCIPlatform>("platform"),
        .artifactType = reader.optional<std::string>("artifactType"),
    };
}

pallinor::Json OCIDescriptor::toJSON() const {
    return ObjectWriter()
        .set("mediaType", mediaType)
        .set("digest", digest)
        .set("size", size)
        .setOptional("urls", urls)
        .setOptional("annotations", annotations)
        .setOptional("data", data)
        .setOptional("platform", platform)
        .setOptional("artifactType", artifactType)
        .take();
}

// schemaVersion must be in the text: the struct's default of 2 serves only records built in code.
OCIIndex OCIIndex::fromJSON(const ObjectReader& reader) {
    return OCIIndex{
        .schemaVersion = reader.required<int>("schemaVersion"),
        .mediaType = reader.optional<std::string>("mediaType"),
        .artifactType = reader.optional<std::string>("artifactType"),
        .manifests = reader.required<std::vector<OCIDescriptor>>("manifests"),
        .subject = reader.optional<OCIDescriptor>("subject"),
        .annotations = reader.optional<std::map<std::string, std::string>>("annotations"),
    };
}

// manifests goes through set even when the list is empty, because fromJSON requires the key.
pallinor::Json OCIIndex::toJSON() const {
    return ObjectWriter()
        .set("schemaVersion", schemaVersion)
        .setOptional("mediaType", mediaType)
        .setOptional("artifactType", artifactType)
        .set("manifests", manifests)
        .setOptional("subject", subject)
        .setOptional("annotations", annotations)
        .take();
}

// config and layers are required, so an index, which has manifests in their place, does not decode
// as a manifest even when mediaType is absent.
OCIManifest OCIManifest::fromJSON(const ObjectReader& reader) {
    return OCIManifest{
        .schemaVersion = reader.required<int>("schemaVersion"),
        .mediaType = reader.optional<std::string>("mediaType"),
        .artifactType = reader.optional<std::string>("artifactType"),
        .config = reader.required<OCIDescriptor>("config"),
        .layers = reader.required<std::vector<OCIDescriptor>>("layers"),
        .subject = reader.optional<OCIDescriptor>("subject"),
        .annotations = reader.optional<std::map<std::string, std::string>>("annotations"),
    };
}

pallinor::Json OCIManifest::toJSON() const {
    return ObjectWriter()
        .set("schemaVersion", schemaVersion)
        .setOptional("mediaType", mediaType)
        .setOptional("artifactType", artifactType)
        .set("config", config)
        .set("layers", layers)
        .setOptional("subject", subject)
        .setOptional("annotations", annotations)
        .take();
}

} // namespace Cofferly
