/*
 * Turns command output into table rows along two routes. Containers, images and registries are
 * read from raw JSON by key path: the top level must be an array of objects, but a missing field
 * inside one becomes a placeholder. Networks, volumes, machines and statistics are decoded into
 * model types first and then copied into rows. Environment listings are plain text and are split
 * line by line. The functions keep no state between calls, and a row built from raw JSON also
 * carries its object as formatted text.
 */
#include "app/container/ContainerCLIParsers.h"

#include "app/base/ByteCountText.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonText.h"
#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"
#include "app/container/ContainerJsonPaths.h"
#include "app/container/ContainerRowText.h"
#include "app/model/ContainerStatsPayload.h"
#include "app/model/DisplayDateFormatter.h"
#include "app/model/Machine.h"
#include "app/model/Network.h"
#include "app/model/Volume.h"

#include <algorithm>
#include <limits>

namespace pallinor::ContainerCLI {

namespace {

// The tolerant readers' top level: an array whose elements are all objects.
Json readArrayOfObjects(std::string_view output) {
    // parseJson runs first, so text that is no JSON fails there; the check below rejects
    // well-formed JSON of another shape. An empty array passes and gives no rows.
    Json document = parseJson(output);
    const bool valid = document.is_array() && std::all_of(document.begin(), document.end(),
                                                          [](const Json& element) { return element.is_object(); });
    if (!valid) {
        throw DecodingError(DecodingError::Kind::typeMismatch, "", "expected an array of objects");
    }
    return document;
}

std::string rawJSONText(const Json& object) {
    return formatJsonText(object);
}

// A string date in any form the display formatter reads; a text it cannot read is shown as it is.
std::string displayDate(const Json* value) {
    // An absent date and a value of another type, such as a number, both give the placeholder;
    // only strings go on to the formatter.
    if (value == nullptr || !value->is_string()) {
        return std::string(missingRowText);
    }
    const std::string& text = value->get_ref<const std::string&>();
    const std::optional<Date> date = DisplayDateFormatter::parse(text);
    return date ? displayDateText(*date) : text;
}

std::string stringOr(const Json* value, std::string_view fallback) {
    return value != nullptr && value->is_string() ? value->get_ref<const std::string&>() : std::string(fallback);
}

// The name is the part before the @ of the first digest: repo/app@sha256:ab gives repo/app. One
// entry that is no string makes the whole list count as missing.
std::string engineImageName(const Json& object) {
    const Json* digests = nestedValue({"RepoDigests"}, object);
    if (digests == nullptr || !digests->is_array() || digests->empty() ||
        !std::all_of(digests->begin(), digests->end(), [](const Json& digest) { return digest.is_string(); })) {
        return std::string(missingRowText);
    }
    const std::string& first = digests->front().get_ref<const std::string&>();
    std::size_t start = 0;
    while (start < first.size()) {
        // find returns npos when no @ is left; min turns that into the text's size, so the last
        // piece is bounded and start = end + 1 cannot wrap to 0. Empty pieces are skipped, so
        // @sha256:ab gives sha256:ab, and a text of nothing but @ signs is returned whole.
        const std::size_t end = std::min(first.find('@', start), first.size());
        if (end > start) {
            return first.substr(start, end - start);
        }
        start = end + 1;
    }
    return first;
}

// Only the internet date-time without a fraction counts for the container shape's creation date.
std::string containerImageCreated(const Json& object) {
    // Static, so the pattern is built once. Times ending in 10:00:00Z, 10:00:00+02:00 or
    // 10:00:00+0200 match, while 10:00:00.5Z does not and gives the placeholder.
    static const TextPattern wholeSeconds(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:?\d{2}))");
    const Json* value = nestedValue({"configuration", "creationDate"}, object);
    if (value == nullptr || !value->is_string() || !wholeSeconds.matchesWhole(value->get_ref<const std::string&>())) {
        return std::string(missingRowText);
    }
    const std::optional<Date> date = DisplayDateFormatter::parse(value->get_ref<const std::string&>());
    // Unlike displayDate, a text that has the right form but cannot be parsed is not shown as it
    // stands.
    return date ? displayDateText(*date) : std::string(missingRowText);
}

// Reads the shape whose identifier key is "Id". The caller must have checked that this is a
// string, because at and get_ref throw otherwise. The caller also fills in rawJSON.
ImageRow engineImage(const Json& object) {
    ImageRow row;
    row.id = identifierPrefix(object.at("Id").get_ref<const std::string&>());
    row.name = engineImageName(object);
    const Json* created = nestedValue({"Created"}, object);
    // A numeric creation time is taken as seconds since the Unix epoch; a date given as text gets
    // the placeholder here.
    row.created = created != nullptr && created->is_number()
                      ? displayDateText(Date::fromUnixSeconds(created->get<double>()))
                      : std::string(missingRowText);
    row.mediaType = std::string(missingRowText);
    const Json* size = nestedValue({"Size"}, object);
    row.size = size != nullptr && size->is_number() ? byteCountText(*int64Value({"Size"}, object))
                                                    : std::string(missingRowText);
    // This shape is given no variants, so its count is 0 and the size comes from the object's own
    // "Size".
    row.variantCount = 0;
    return row;
}

// Reads the shape whose identifier key is "id", which the caller has checked to be a string. Its
// size is computed from the variants where possible, and the descriptor is only the fallback.
ImageRow containerImage(const Json& object) {
    ImageRow row;
    row.id = identifierPrefix(object.at("id").get_ref<const std::string&>());
    const Json* annotations = nestedValue({"configuration", "descriptor", "annotations"}, object);
    std::optional<std::string> name;
    // Candidates stand in order of preference: an annotation, the configured name, then the
    // containerd annotation. The first one that is a string wins, even an empty one. The null
    // tests are needed because the annotations object itself may be absent.
    for (const Json* candidate :
         {annotations != nullptr ? nestedValue({containerImageNameAnnotationKey}, *annotations) : nullptr,
          nestedValue({"configuration", "name"}, object),
          annotations != nullptr ? nestedValue({"io.containerd.image.name"}, *annotations) : nullptr}) {
        if (candidate != nullptr && candidate->is_string()) {
            name = candidate->get_ref<const std::string&>();
            break;
        }
    }
    row.name = name.value_or(std::string(missingRowText));
    row.created = containerImageCreated(object);
    row.mediaType = stringOr(nestedValue({"configuration", "descriptor", "mediaType"}, object), missingRowText);

    std::int64_t sum = 0;
    const Json* variants = nestedValue({"variants"}, object);
    // One variant that is no object makes the whole list count as absent, leaving the sum and the
    // variant count at 0.
    if (variants != nullptr && variants->is_array() &&
        std::all_of(variants->begin(), variants->end(), [](const Json& variant) { return variant.is_object(); })) {
        for (const Json& variant : *variants) {
            if (const Json* size = nestedValue({"size"}, variant); size != nullptr && size->is_number()) {
                // The empty key path reads the number itself, not a member of it.
                const std::int64_t part = *int64Value({}, *size);
                // Saturates rather than wraps: an absurd sum must not show as a small or negative size.
                sum = part > 0 && sum > std::numeric_limits<std::int64_t>::max() - part
                          ? std::numeric_limits<std::int64_t>::max()
                          : sum + part;
                // Counts only variants with a numeric size, so the count can be lower than the
                // length of the array.
                ++row.variantCount;
            }
        }
    }
    // Sizes 700 and 300 give 1000 with a count of 2. Two sizes of 0 also count as 2, but their sum
    // of 0 says nothing useful, so the descriptor's size is shown instead.
    if (sum >= 1) {
        row.size = byteCountText(sum);
    } else if (const auto descriptorSize = int64Value({"configuration", "descriptor", "size"}, object)) {
        row.size = byteCountText(*descriptorSize);
    } else {
        row.size = std::string(missingRowText);
    }
    return row;
}

// Rows made from decoded models use missingRecordValue, whereas those read from raw JSON use
// missingRowText; keep the two placeholders apart.
std::string recordValue(const std::optional<std::string>& value) {
    return value.value_or(std::string(missingRecordValue));
}

std::string recordSize(const std::optional<std::int64_t>& bytes) {
    return bytes ? byteCountText(*bytes) : std::string(missingRecordValue);
}

} // namespace

// An object without a string id is skipped, as a row could not be addressed without one; other
// gaps only cost a placeholder. The result can therefore be shorter than the array, but keeps its
// order.
std::vector<ContainerRow> parseContainers(std::string_view output) {
    std::vector<ContainerRow> rows;
    for (const Json& object : readArrayOfObjects(output)) {
        const Json* id = nestedValue({"id"}, object);
        if (id == nullptr || !id->is_string()) {
            continue;
        }
        ContainerRow row;
        row.id = id->get_ref<const std::string&>();
        row.image = stringOr(nestedValue({"configuration", "image", "reference"}, object), missingRowText);
        // The configured networks come first, and those of the status are used only if the first
        // lookup gives no value. "network" is the key handed to stringArrayValue for both.
        row.networks =
            stringArrayValue({"configuration", "networks"}, "network", object)
                .value_or(
                    stringArrayValue({"status", "networks"}, "network", object).value_or(std::string(missingRowText)));
        row.created = displayDate(nestedValue({"configuration", "creationDate"}, object));
        row.started = displayDate(nestedValue({"status", "startedDate"}, object));
        row.state = stringOr(nestedValue({"status", "state"}, object), "unknown");
        row.rawJSON = rawJSONText(object);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ImageRow> parseImages(std::string_view output) {
    std::vector<ImageRow> rows;
    for (const Json& object : readArrayOfObjects(output)) {
        // JSON keys are case-sensitive, so "Id" and "id" tell the two image shapes apart. An
        // object with both as strings is read as the engine shape, and one with neither is
        // skipped.
        const Json* engineId = nestedValue({"Id"}, object);
        const Json* id = nestedValue({"id"}, object);
        ImageRow row;
        if (engineId != nullptr && engineId->is_string()) {
            row = engineImage(object);
        } else if (id != nullptr && id->is_string()) {
            row = containerImage(object);
        } else {
            continue;
        }
        // Set here for both shapes, since neither builder fills it.
        row.rawJSON = rawJSONText(object);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the summary from up to three parts in a fixed order: user, default mark, security. A
// username ci with default true and secure false gives "ci · Default · Insecure".
std::string registrySummary(const Json& object) {
    std::vector<std::string> parts;
    if (auto user = firstStringValue(
            {{"username"}, {"user"}, {"account"}, {"principal"}, {"configuration", "username"}}, object)) {
        parts.push_back(std::move(*user));
    }
    // The optional is tested for presence, not truth: an explicit "default" of false wins over an
    // "isDefault" of true.
    const std::optional<bool> isDefault =
        boolValue({"default"}, object) ? boolValue({"default"}, object) : boolValue({"isDefault"}, object);
    if (isDefault.value_or(false)) {
        parts.emplace_back("Default");
    }
    std::optional<bool> secure;
    for (const KeyPath& path : {KeyPath{"secure"}, KeyPath{"isSecure"}, KeyPath{"configuration", "secure"}}) {
        // The assignment is intended, and the test asks whether a value was found. A found false
        // ends the search just as true does, so a later key cannot override it.
        if ((secure = boolValue(path, object))) {
            break;
        }
    }
    // Three outcomes are possible: true, false and not stated. The last adds no part, so an
    // unknown state is not shown as insecure.
    if (secure) {
        parts.emplace_back(*secure ? "Secure" : "Insecure");
    }
    // With no user, no default mark and no stated security there is nothing to list, so a fixed
    // word stands in for an empty text.
    if (!secure && parts.empty()) {
        return "Configured";
    }
    std::string summary;
    for (const std::string& part : parts) {
        // The escaped bytes are the UTF-8 form of the middle dot, U+00B7. It is put in front of a
        // part only when the summary already has text.
        summary += summary.empty() ? part : " \xC2\xB7 " + part;
    }
    return summary;
}

std::vector<RegistryRow> parseRegistries(std::string_view output) {
    std::vector<RegistryRow> rows;
    const Json document = readArrayOfObjects(output);
    // The loop runs by index because the position goes into the fallback name and the id.
    for (std::size_t index = 0; index < document.size(); ++index) {
        const Json& object = document[index];
        RegistryRow row;
        // Keys are tried in the order listed, top-level ones before those under "configuration".
        // If none gives a value, the name counts from 1: the third entry becomes "Registry 3".
        row.host = firstStringValue({{"server"},
                                     {"host"},
                                     {"hostname"},
                                     {"registry"},
                                     {"name"},
                                     {"url"},
                                     {"address"},
                                     {"id"},
                                     {"configuration", "server"},
                                     {"configuration", "host"},
                                     {"configuration", "name"}},
                                    object)
                       .value_or("Registry " + std::to_string(index + 1));
        // The zero-based position is part of the id, so two entries with the same host still
        // differ: the third one, if nameless, gets container-registry:Registry 3:2. The id changes
        // when the order of the output does.
        row.id = "container-registry:" + row.host + ":" + std::to_string(index);
        row.source = "container registry ls";
        row.authSummary = registrySummary(object);
        row.rawJSON = rawJSONText(object);
        row.creatorCommand = ObjectCreatorCommand::container;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<NetworkRow> parseNetworks(std::string_view output) {
    std::vector<NetworkRow> rows;
    for (const Network& network : decodeJson<std::vector<Network>>(output)) {
        // A network without a status gets a default one, so the three address fields are read the
        // same way in both cases.
        const NetworkStatus status = network.status.value_or(NetworkStatus{});
        rows.push_back(NetworkRow{.id = network.id,
                                  .name = network.configuration.name,
                                  .mode = network.configuration.mode,
                                  .ipv4Subnet = recordValue(status.ipv4Subnet),
                                  .ipv4Gateway = recordValue(status.ipv4Gateway),
                                  .ipv6Subnet = recordValue(status.ipv6Subnet)});
    }
    return rows;
}

std::vector<VolumeRow> parseVolumes(std::string_view output) {
    std::vector<VolumeRow> rows;
    for (const Volume& volume : decodeJson<std::vector<Volume>>(output)) {
        const VolumeConfiguration& configuration = volume.configuration;
        std::string labels;
        // Pairs are joined with a comma and a blank, as in a=1, b=2. Commas inside a value are not
        // escaped, so the text is for display and not for parsing back.
        for (const auto& [key, value] : configuration.labels) {
            labels += (labels.empty() ? "" : ", ") + key + "=" + value;
        }
        const auto size = configuration.options.find("size");
        // A "size" option is shown exactly as it was written, for example 10G, and takes
        // precedence over sizeInBytes, which is formatted as a byte count.
        rows.push_back(VolumeRow{.id = volume.id,
                                 .name = configuration.name,
                                 .driver = configuration.driver,
                                 .size = size != configuration.options.end() ? size->second
                                                                             : recordSize(configuration.sizeInBytes),
                                 .labelsDisplay = labels.empty() ? std::string(missingRecordValue) : labels});
    }
    return rows;
}

std::vector<MachineRow> parseMachines(std::string_view output) {
    std::vector<MachineRow> rows;
    for (const Machine& machine : decodeJson<std::vector<Machine>>(output)) {
        rows.push_back(
            MachineRow{.id = machine.id,
                       .status = machine.status,
                       .cpus = machine.cpus ? std::to_string(*machine.cpus) : std::string(missingRecordValue),
                       .memory = recordSize(machine.memory),
                       .diskSize = recordSize(machine.diskSize),
                       .createdDate = recordValue(machine.createdDate),
                       .ipAddress = recordValue(machine.ipAddress),
                       .isDefault = machine.isDefault});
    }
    // Sorting comes after the loop, so the rows may stand in another order than the command's
    // output.
    sortMachineRows(rows);
    return rows;
}

// Every sample of one call carries the same `at`, so the samples of a round can be matched by
// their timestamp. The ids are new on each call and cannot identify a container; containerID does
// that. The counters are copied without conversion.
std::vector<ContainerStatsSnapshot> parseStats(std::string_view output, Date at) {
    std::vector<ContainerStatsSnapshot> samples;
    for (const ContainerStatsPayload& payload : decodeJson<std::vector<ContainerStatsPayload>>(output)) {
        samples.push_back(ContainerStatsSnapshot{.id = UUID::random(),
                                                 .timestamp = at,
                                                 .containerID = payload.containerID,
                                                 .blockReadBytes = payload.blockReadBytes,
                                                 .blockWriteBytes = payload.blockWriteBytes,
                                                 .cpuUsageUsec = payload.cpuUsageUsec,
                                                 .memoryLimitBytes = payload.memoryLimitBytes,
                                                 .memoryUsageBytes = payload.memoryUsageBytes,
                                                 .networkRxBytes = payload.networkRxBytes,
                                                 .networkTxBytes = payload.networkTxBytes,
                                                 .numProcesses = payload.numProcesses});
    }
    return samples;
}

// Reads NAME=value lines, with or without a shell's declare or export in front: export PORT="80"
// gives PORT and 80. Blank lines, comments and lines without an equals sign are skipped.
std::vector<SystemEnvVar> parseEnvironmentVariables(std::string_view output) {
    std::vector<SystemEnvVar> variables;
    std::size_t start = 0;
    while (start < output.size()) {
        // The min keeps a last line without a line break in range; npos + 1 would wrap to 0 and
        // start the loop over.
        const std::size_t end = std::min(output.find('\n', start), output.size());
        std::string line = trimmingBlanks(output.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.starts_with("#")) {
            continue;
        }
        // The erased lengths, 11 and 7, are those of the two prefixes with their trailing blank;
        // keep each number in step with its text.
        if (line.starts_with("declare -x ")) {
            line.erase(0, 11);
        }
        if (line.starts_with("export ")) {
            line.erase(0, 7);
        }
        // Splits at the first equals sign only, so A=b=c gives the key A and the value b=c.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string value = line.substr(equals + 1);
        // Only a matching pair is removed, and just one layer of it. Escapes inside the quotes
        // stay as they are.
        const bool quoted =
            !value.empty() && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
        if (quoted) {
            // A lone quote mark is its own first and last character, so it passes the test above
            // with size 1, where size - 2 would wrap around. It becomes an empty value.
            value = value.size() == 1 ? std::string() : value.substr(1, value.size() - 2);
        }
        variables.push_back(SystemEnvVar{UUID::random(), trimmingBlanks(line.substr(0, equals)), std::move(value)});
    }
    // Stable, so entries with the same key stay in output order; duplicates are all kept. Keys
    // compare as std::string does, byte by byte, which puts upper case before lower case in ASCII.
    std::stable_sort(variables.begin(), variables.end(),
                     [](const SystemEnvVar& left, const SystemEnvVar& right) { return left.key < right.key; });
    return variables;
}

} // namespace pallinor::ContainerCLI
