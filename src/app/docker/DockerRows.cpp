/*
 * Reads the engine's replies into the rows of the container, image, network and volume lists, and
 * its events into text lines. Small lookups return nothing for a missing or mistyped member, so a
 * row falls back to a dash instead of failing; an element without its identifying text gets no
 * row. Container, image and network lists are read element by element through objectRows, while
 * the volume list is parsed whole. Container and image rows carry their JSON along, and
 * imageDeletionReference later reads an image's reference back from it.
 */
#include "app/docker/DockerRows.h"

#include "app/base/ByteCountText.h"
#include "app/base/Date.h"
#include "app/base/Iso8601.h"
#include "app/base/JsonText.h"
#include "app/docker/DockerSocketError.h"
#include "app/model/DisplayDateFormatter.h"

#include <algorithm>
#include <cmath>

namespace pallinor {
namespace {

// The hyphen fills missing names, states and times; the long dash fills a network's address
// columns and a volume's size and labels.
const std::string missingName = "-";
const std::string missingValue = "\u2014";

// ISO 8601 in UTC with whole seconds.
std::string unixSecondsText(double unixSeconds) {
    return Date::fromUnixSeconds(std::floor(unixSeconds)).iso8601(Iso8601Fraction::none);
}

// Returns a pointer into the object, valid only while that object lives and is unchanged. Anything
// but an object gives null, so nested lookups need no type test first. A member holding JSON null
// is found, and it is the type tests of the callers that refuse it.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    // An empty string counts as present here; nonEmptyText is for callers that must go on to
    // another source then.
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::string> nonEmptyText(const Json& object, std::string_view key) {
    std::optional<std::string> value = text(object, key);
    return value && !value->empty() ? value : std::nullopt;
}

std::optional<double> number(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

// A byte count: a fraction is cut off; a number no 64-bit count can hold (a corrupt reply) gives nothing.
std::optional<std::int64_t> byteCount(const Json& object, std::string_view key) {
    const std::optional<double> value = number(object, key);
    // The upper limit is exclusive because the largest 64-bit integer is one below 2^63, while
    // -2^63 itself fits. Writing the test as a negated range also refuses NaN, for which every
    // comparison is false.
    if (!value || !(*value >= -0x1p63 && *value < 0x1p63)) {
        return std::nullopt;
    }
    // Read again from the JSON instead of converting the double, which would round integers above
    // 2^53: 9007199254740993 would become 9007199254740992.
    return member(object, key)->get<std::int64_t>();
}

std::string joined(const std::vector<std::string>& items) {
    std::string result;
    for (const std::string& item : items) {
        if (!result.empty()) {
            result.append(", ");
        }
        result.append(item);
    }
    return result;
}

std::string containerNetworks(const Json& object) {
    // A ready text wins. Otherwise the names are the keys of the nested "Networks" object, sorted
    // so that the same set of networks shows the same text: "web" and "app" give "app, web".
    if (auto networks = nonEmptyText(object, "Networks")) {
        return *networks;
    }
    const Json* settings = member(object, "NetworkSettings");
    const Json* networks = settings ? member(*settings, "Networks") : nullptr;
    if (networks == nullptr || !networks->is_object() || networks->empty()) {
        return missingName;
    }
    std::vector<std::string> names;
    for (const auto& item : networks->items()) {
        names.push_back(item.key());
    }
    std::sort(names.begin(), names.end());
    return joined(names);
}

std::string containerCreated(const Json& object) {
    if (auto createdAt = nonEmptyText(object, "CreatedAt")) {
        // A date that can be read is brought to the UTC form used for the numeric "Created", so
        // both kinds of reply look alike. One that can't be read is shown as received.
        if (const std::optional<Date> date = DisplayDateFormatter::parse(*createdAt)) {
            return unixSecondsText(date->unixSeconds());
        }
        return *createdAt;
    }
    if (auto created = number(object, "Created")) {
        return unixSecondsText(*created);
    }
    return missingName;
}

std::optional<std::string> imageTag(const Json& object) {
    const Json* tags = member(object, "RepoTags");
    if (tags == nullptr || !tags->is_array()) {
        return std::nullopt;
    }
    for (const Json& tag : *tags) {
        if (tag.is_string() && !tag.get_ref<const std::string&>().empty() &&
            tag.get_ref<const std::string&>() != "<none>:<none>") {
            return tag.get<std::string>();
        }
    }
    return std::nullopt;
}

std::string imageName(const Json& object) {
    if (auto tag = imageTag(object)) {
        return *tag;
    }
    const Json* digests = member(object, "RepoDigests");
    // The list must be non-empty before front() is used, and one entry that isn't text rules out
    // the whole list.
    if (digests == nullptr || !digests->is_array() || digests->empty() ||
        !std::all_of(digests->begin(), digests->end(), [](const Json& item) { return item.is_string(); })) {
        return missingName;
    }
    const std::string& digest = digests->front().get_ref<const std::string&>();
    const std::size_t start = digest.find_first_not_of('@');
    if (start == std::string::npos) {
        return digest;
    }
    // Cuts the digest off the repository: "repo@sha256:ab" gives "repo". Without a second "@" the
    // length becomes huge and substr stops at the end of the text.
    return digest.substr(start, digest.find('@', start) - start);
}

// The first object of `list` that holds strings only, as a map; nothing when some value is not a string.
std::optional<std::map<std::string, std::string>> stringMap(const Json* value) {
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    // An empty object gives an empty map, which differs from nothing; callers that print pairs
    // test for both.
    std::map<std::string, std::string> result;
    for (const auto& item : value->items()) {
        if (!item.value().is_string()) {
            return std::nullopt;
        }
        result[item.key()] = item.value().get<std::string>();
    }
    return result;
}

std::string pairsText(const std::map<std::string, std::string>& pairs) {
    std::vector<std::string> items;
    for (const auto& [key, value] : pairs) {
        items.push_back(key + "=" + value);
    }
    // The map's order isn't that of the finished texts: key "a" comes before "a-b", but "a-b=1"
    // comes before "a=1", as "-" sorts below "=".
    std::sort(items.begin(), items.end());
    return joined(items);
}

std::optional<ContainerRow> containerRowOf(const Json& object) {
    std::optional<std::string> id = text(object, "ID");
    if (!id) {
        id = text(object, "Id");
        // An "ID" text is taken as it stands. "Id" is the second choice and is cut to 12
        // characters only if there is no "ID" member at all; a shorter one stays whole.
        if (id && member(object, "ID") == nullptr) {
            id = id->substr(0, 12);
        }
    }
    if (!id) {
        return std::nullopt;
    }
    ContainerRow row;
    row.id = *id;
    row.image = text(object, "Image").value_or(missingName);
    row.networks = containerNetworks(object);
    row.created = containerCreated(object);
    // The first of "RunningFor" and "Status" that is text wins, even when it is empty.
    row.started = text(object, "RunningFor").value_or(text(object, "Status").value_or(missingName));
    row.state = text(object, "State").value_or(missingName);
    row.rawJSON = formatJsonText(object, {.escapeSlashes = true});
    return row;
}

std::optional<ImageRow> imageRowOf(const Json& object) {
    const std::optional<std::string> id = text(object, "Id");
    if (!id) {
        return std::nullopt;
    }
    ImageRow row;
    // Only the shown identifier is cut; the full one stays in rawJSON, where
    // imageDeletionReference finds it.
    row.id = id->substr(0, 12);
    row.name = imageName(object);
    const std::optional<double> created = number(object, "Created");
    row.created = created ? unixSecondsText(*created) : missingName;
    row.mediaType = missingName;
    const std::optional<std::int64_t> size = byteCount(object, "Size");
    row.size = size ? byteCountText(*size) : missingName;
    row.variantCount = 0;
    row.rawJSON = formatJsonText(object, {.escapeSlashes = true});
    return row;
}

std::optional<NetworkRow> networkRowOf(const Json& object) {
    const std::optional<std::string> id = text(object, "Id");
    if (!id) {
        return std::nullopt;
    }
    // The values go in by position, so their order must follow the fields of NetworkRow. The three
    // dashes stay for whatever the address configuration below doesn't fill.
    NetworkRow row{*id,
                   text(object, "Name").value_or(missingName),
                   text(object, "Driver").value_or(missingName),
                   missingValue,
                   missingValue,
                   missingValue};
    const Json* ipam = member(object, "IPAM");
    const Json* config = ipam ? member(*ipam, "Config") : nullptr;
    // One entry that isn't an object makes the whole configuration count as absent, but the
    // network keeps its row.
    if (config != nullptr && config->is_array() &&
        std::all_of(config->begin(), config->end(), [](const Json& item) { return item.is_object(); })) {
        for (const Json& entry : *config) {
            const std::optional<std::string> subnet = text(entry, "Subnet");
            const std::optional<std::string> gateway = text(entry, "Gateway");
            // A colon marks an IPv6 subnet. Such an entry ends here, so its gateway can't land in
            // the IPv4 column. Of several entries of one kind, the last one shows.
            if (subnet && subnet->find(':') != std::string::npos) {
                row.ipv6Subnet = *subnet;
                continue;
            }
            if (subnet) {
                row.ipv4Subnet = *subnet;
            }
            if (gateway) {
                row.ipv4Gateway = *gateway;
            }
        }
    }
    return row;
}

// The rows of a reply that must be a list of objects, each object read, turned into its row and dropped before
// the next is read; objects without a row are left out.
template<class Row>
std::vector<Row> objectRows(std::string_view reply, std::optional<Row> (*rowOf)(const Json&)) {
    std::vector<Row> rows;
    // Once false it stays false, so later objects add no rows after a wrong element.
    bool objectsOnly = true;
    const bool isList = parseJsonArrayElements(reply, [&](Json&& element) {
        if (!element.is_object()) {
            objectsOnly = false;
            rows = {}; // the reply fails once read to its end: its rows are not kept meanwhile
        } else if (objectsOnly) {
            if (std::optional<Row> row = rowOf(element)) {
                rows.push_back(std::move(*row));
            }
        }
    });
    // An element that isn't an object fails the whole reply, whereas an object that merely lacks
    // its identifier costs just its own row.
    if (!isList || !objectsOnly) {
        throw DockerSocketError::invalidResponse("Expected JSON array");
    }
    return rows;
}

} // namespace

std::vector<ContainerRow> parseContainers(std::string_view reply) {
    return objectRows(reply, &containerRowOf);
}

std::vector<ImageRow> parseImages(std::string_view reply) {
    return objectRows(reply, &imageRowOf);
}

std::vector<NetworkRow> parseNetworks(std::string_view reply) {
    return objectRows(reply, &networkRowOf);
}

std::string imageDeletionReference(const ImageRow& row) {
    try {
        const Json object = parseJson(row.rawJSON);
        // A tag comes first: deleting by tag leaves the image in place while other tags still name
        // it. An untagged image is deleted by its full "Id", and the row's name serves when
        // neither is found.
        if (auto tag = imageTag(object)) {
            return *tag;
        }
        if (auto id = nonEmptyText(object, "Id")) {
            return *id;
        }
    } catch (const std::exception&) {
        // A row not made from the engine's JSON: its name is all there is.
    }
    return row.name;
}

std::vector<VolumeRow> parseVolumes(std::string_view reply) {
    const Json document = parseJson(reply);
    if (!document.is_object()) {
        throw DockerSocketError::invalidResponse("Expected volume list object");
    }
    // The engine wraps its volumes in an object. A missing or null list means no volumes, and a
    // list with an element that isn't an object also gives no rows instead of an error. The
    // pointer refers into document, which must outlive the loop.
    const Json* volumes = member(document, "Volumes");
    std::vector<VolumeRow> rows;
    if (volumes == nullptr || !volumes->is_array() ||
        !std::all_of(volumes->begin(), volumes->end(), [](const Json& item) { return item.is_object(); })) {
        return rows;
    }
    // The engine's list carries no usage data, so sizes show only when a "size" option gives one.
    for (const Json& volume : *volumes) {
        const std::optional<std::string> name = text(volume, "Name");
        if (!name) {
            continue;
        }
        // The name is given twice because a volume has no other identifier in the engine.
        VolumeRow row{*name, *name, text(volume, "Driver").value_or(missingName), missingValue, missingValue};
        const auto options = stringMap(member(volume, "Options"));
        const Json* usage = member(volume, "UsageData");
        // The option's text is shown as written, such as "10g", and goes before measured usage.
        // Usage below zero is passed over, as the engine reports -1 for a size it hasn't computed.
        if (options && options->count("size") != 0 && !options->at("size").empty()) {
            row.size = options->at("size");
        } else if (const std::optional<std::int64_t> size = usage != nullptr ? byteCount(*usage, "Size") : std::nullopt;
                   size && *size >= 0) {
            row.size = byteCountText(*size);
        }
        if (const auto labels = stringMap(member(volume, "Labels")); labels && !labels->empty()) {
            row.labelsDisplay = pairsText(*labels);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Json> parseEvents(std::string_view reply) {
    std::vector<Json> events;
    std::size_t start = 0;
    // The reply is one JSON document a line, so it can't be parsed as a whole. Each line stands
    // for itself: a broken one is dropped and the next is still read, and a last line needs no
    // newline.
    while (start < reply.size()) {
        std::size_t end = reply.find('\n', start);
        if (end == std::string_view::npos) {
            end = reply.size();
        }
        const std::string_view line = reply.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        try {
            Json event = parseJson(line);
            if (event.is_object()) {
                events.push_back(std::move(event));
            }
        } catch (const std::exception&) {
            // Not an event: left out.
        }
    }
    return events;
}

std::string formatEvent(const Json& event) {
    const std::optional<double> time = number(event, "time");
    const Json* actor = member(event, "Actor");
    // Each of the four leading parts gets a hyphen when missing, so the others keep their places.
    // Time 0, type "container", action "start", actor "abc" and an attribute name of "web" give
    // "1970-01-01T00:00:00Z container start abc (name=web)".
    std::string line = time ? unixSecondsText(*time) : missingName;
    line.append(" ").append(text(event, "Type").value_or(missingName));
    line.append(" ").append(text(event, "Action").value_or(missingName));
    line.append(" ").append(actor ? text(*actor, "ID").value_or(missingName) : missingName);
    if (actor != nullptr) {
        // A single attribute that isn't text drops the whole bracket, because stringMap then
        // returns nothing.
        if (const auto attributes = stringMap(member(*actor, "Attributes")); attributes && !attributes->empty()) {
            line.append(" (").append(pairsText(*attributes)).append(")");
        }
    }
    return line;
}

} // namespace pallinor
