/*
 * Reads and writes volume configurations, checks and generates volume names, and builds the error
 * texts for volume handling. A volume resource wraps one configuration and takes its id, name,
 * date and labels from it. Reading a configuration does not check the volume name, so callers that
 * need a valid one must call the check themselves.
 */
#include "ContainerResource/Volume/VolumeConfiguration.h"

#include "ContainerResource/Common/ManagedResource.h"

#include "app/base/JsonWriter.h"
#include "app/base/TextPattern.h"
#include "app/base/UUID.h"
#include "app/base/UnicodeText.h"

namespace ContainerResource {

using pallinor::ObjectReader;
using pallinor::ObjectWriter;
using StringMap = std::map<std::string, std::string>;

VolumeConfiguration VolumeConfiguration::fromJSON(const ObjectReader& reader) {
    VolumeConfiguration config{.name = reader.required<std::string>("name"),
                               .driver = reader.required<std::string>("driver"),
                               .format = reader.required<std::string>("format"),
                               .source = reader.required<std::string>("source")};
    std::optional<pallinor::Date> date = readOptionalDate(reader, "creationDate");
    // The older key is consulted when "creationDate" yields no date; if both are present,
    // "creationDate" wins.
    if (!date) {
        date = readOptionalDate(reader, "createdAt");
    }
    config.creationDate = date.value_or(pallinor::Date::sinceReferenceDate(pallinor::Date::unixEpoch));
    config.labels = reader.optional<StringMap>("labels").value_or(StringMap{});
    config.options = reader.optional<StringMap>("options").value_or(StringMap{});
    // A missing size stays empty instead of becoming defaultVolumeSizeBytes, so callers can tell
    // that none was recorded.
    config.sizeInBytes = reader.optional<std::uint64_t>("sizeInBytes");
    return config;
}

pallinor::Json VolumeConfiguration::toJSON(DateCoding coding) const {
    return ObjectWriter()
        .set("name", name)
        .set("driver", driver)
        .set("format", format)
        .set("source", source)
        .set("creationDate", dateJSON(creationDate, coding))
        .set("labels", labels)
        .set("options", options)
        .setOptional("sizeInBytes", sizeInBytes)
        .take();
}

// The pattern has no length limit, so the count supplies it. Accepted names are pure ASCII, which
// makes 255 clusters equal to 255 bytes. "a.b" passes; ".a" fails on its first character.
bool VolumeStorage::isValidVolumeName(const std::string& name) {
    static const pallinor::TextPattern pattern("[A-Za-z0-9][A-Za-z0-9_.-]*");
    return pallinor::graphemeClusterCount(name) <= 255 && pattern.matchesWhole(name);
}

// The text is hex digits and hyphens and starts with a hex digit, so the result passes
// isValidVolumeName.
std::string VolumeStorage::generateAnonymousVolumeName() {
    return pallinor::lowercased(pallinor::UUID::random().text());
}

std::string VolumeResource::generateId() {
    return defaultResourceIdentifier();
}

VolumeResource VolumeResource::fromJSON(const ObjectReader& reader) {
    return VolumeResource{reader.required<VolumeConfiguration>("configuration")};
}

// "id" is derived from the name and is ignored by fromJSON.
pallinor::Json VolumeResource::toJSON(DateCoding coding) const {
    return ObjectWriter().set("id", id()).set("configuration", configuration.toJSON(coding)).take();
}

static_assert(ManagedResource<VolumeResource>);

namespace {

// The argument is a volume name, a driver name or, for storageError, the detail message, depending
// on the kind.
std::string volumeErrorText(VolumeError::Kind kind, const std::string& argument) {
    switch (kind) {
    case VolumeError::Kind::volumeNotFound:
        return "volume '" + argument + "' not found";
    case VolumeError::Kind::volumeAlreadyExists:
        return "volume '" + argument + "' already exists";
    case VolumeError::Kind::volumeInUse:
        return "volume '" + argument + "' is currently in use and cannot be accessed by another container, or deleted";
    case VolumeError::Kind::invalidVolumeName:
        return "invalid volume name '" + argument + "'";
    case VolumeError::Kind::driverNotSupported:
        return "volume driver '" + argument + "' is not supported";
    // Leaves the switch for the shared return below, which also gives the function a result for a
    // value outside the enumerators.
    case VolumeError::Kind::storageError:
        break;
    }
    return "storage error: " + argument;
}

} // namespace

// The text is built from the members because the argument parameter has already been moved from,
// so description_ must stay declared after kind_ and argument_. Building it here lets what()
// return a stored string without allocating.
VolumeError::VolumeError(Kind kind, std::string argument)
    : kind_(kind)
    , argument_(std::move(argument))
    , description_(volumeErrorText(kind_, argument_)) {}

} // namespace ContainerResource
