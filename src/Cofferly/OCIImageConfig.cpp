/*
 * Converts an image's configuration, with its nested execution settings, root file system and
 * history, to and from JSON. OCIImageConfig is the outer record, and its reader and writer reach
 * the other types through the templates. Most fields map straight to a key; exposed ports and
 * volumes do not, as JSON holds them as objects whose keys form a set, which readKeySet and
 * keySetJSON turn into lists and back.
 */
#include "Cofferly/OCIImageConfig.h"

#include "app/base/JsonWriter.h"

namespace Cofferly {

using pallinor::Json;
using pallinor::ObjectReader;
using pallinor::ObjectWriter;

namespace {

// A missing key gives nullopt, while an empty object gives an empty list, so the two stay distinct
// when written again.
std::optional<std::vector<std::string>> readKeySet(const ObjectReader& reader, std::string_view key) {
    const std::optional<ObjectReader> members = reader.optional<ObjectReader>(key);
    if (!members) {
        return std::nullopt;
    }
    std::vector<std::string> keys;
    // Only the key is kept. Whatever value a member held is dropped, and keySetJSON writes an
    // empty object in its place.
    for (const auto& member : members->json().items()) {
        keys.push_back(member.key());
    }
    return keys;
}

std::optional<Json> keySetJSON(const std::optional<std::vector<std::string>>& keys) {
    if (!keys) {
        return std::nullopt;
    }
    // Starting from an object makes an empty list come out as {}. Repeated keys fall together:
    // "80/tcp" listed twice gives one member.
    Json object = Json::object();
    for (const std::string& key : *keys) {
        object[key] = Json::object();
    }
    return object;
}

} // namespace

// These keys are capitalized, unlike those of the records around them. All of them are optional,
// so {} decodes to a record with every field absent.
OCIExecConfig OCIExecConfig::fromJSON(const ObjectReader& reader) {
    return OCIExecConfig{
        .user = reader.optional<std::string>("User"),
        .exposedPorts = readKeySet(reader, "ExposedPorts"),
        .env = reader.optional<std::vector<std::string>>("Env"),
        .entrypoint = reader.optional<std::vector<std::string>>("Entrypoint"),
        .cmd = reader.optional<std::vector<std::string>>("Cmd"),
        .volumes = readKeySet(reader, "Volumes"),
        .workingDir = reader.optional<std::string>("WorkingDir"),
        .labels = reader.optional<std::map<std::string, std::string>>("Labels"),
        .stopSignal = reader.optional<std::string>("StopSignal"),
        .argsEscaped = reader.optional<bool>("ArgsEscaped"),
    };
}

Json OCIExecConfig::toJSON() const {
    return ObjectWriter()
        .setOptional("User", user)
        .setOptional("ExposedPorts", keySetJSON(exposedPorts))
        .setOptional("Env", env)
        .setOptional("Entrypoint", entrypoint)
        .setOptional("Cmd", cmd)
        .setOptional("Volumes", keySetJSON(volumes))
        .setOptional("WorkingDir", workingDir)
        .setOptional("Labels", labels)
        .setOptional("StopSignal", stopSignal)
        .setOptional("ArgsEscaped", argsEscaped)
        .take();
}

// The order of diff_ids carries meaning, bottom layer first, and the vector keeps it in both
// directions.
OCIRootFS OCIRootFS::fromJSON(const ObjectReader& reader) {
    return OCIRootFS{.type = reader.required<std::string>("type"),
                     .diffIDs = reader.required<std::vector<std::string>>("diff_ids")};
}

Json OCIRootFS::toJSON() const {
    return ObjectWriter().set("type", type).set("diff_ids", diffIDs).take();
}

// created stays text, so it is written back as it was read. An entry with empty_layer true has no
// diff_id, so the history can be longer than the layer list.
OCIHistory OCIHistory::fromJSON(const ObjectReader& reader) {
    return OCIHistory{
        .created = reader.optional<std::string>("created"),
        .createdBy = reader.optional<std::string>("created_by"),
        .author = reader.optional<std::string>("author"),
        .comment = reader.optional<std::string>("comment"),
        .emptyLayer = reader.optional<bool>("empty_layer"),
    };
}

Json OCIHistory::toJSON() const {
    return ObjectWriter()
        .setOptional("created", created)
        .setOptional("created_by", createdBy)
        .setOptional("author", author)
        .setOptional("comment", comment)
        .setOptional("empty_layer", emptyLayer)
        .take();
}

// architecture, os and rootfs must be present. "os.version" and "os.features" are single keys with
// a dot in them, not paths into a nested object.
OCIImageConfig OCIImageConfig::fromJSON(const ObjectReader& reader) {
    return OCIImageConfig{
        .created = reader.optional<std::string>("created"),
        .author = reader.optional<std::string>("author"),
        .architecture = reader.required<std::string>("architecture"),
        .os = reader.required<std::string>("os"),
        .osVersion = reader.optional<std::string>("os.version"),
        .osFeatures = reader.optional<std::vector<std::string>>("os.features"),
        .variant = reader.optional<std::string>("variant"),
        .config = reader.optional<OCIExecConfig>("config"),
        .rootfs = reader.required<OCIRootFS>("rootfs"),
        .history = reader.optional<std::vector<OCIHistory>>("history"),
    };
}

// Keys that fromJSON does not ask for are lost by now, so the text written can differ from the
// text read, and a digest of the original bytes need not match it.
Json OCIImageConfig::toJSON() const {
    return ObjectWriter()
        .setOptional("created", created)
        .setOptional("author", author)
        .set("architecture", architecture)
        .set("os", os)
        .setOptional("os.version", osVersion)
        .setOptional("os.features", osFeatures)
        .setOptional("variant", variant)
        .setOptional("config", config)
        .set("rootfs", rootfs)
        .setOptional("history", history)
        .take();
}

} // namespace Cofferly
