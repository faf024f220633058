// VolumeConfiguration, VolumeResource, VolumeStorage, VolumeError: one named volume of the container services,
// the volume-name rule and defaults, and the errors of volume handling with their fixed texts. Labels are kept
// as given; VolumeResource hands out an empty set when any of them is invalid. The reader falls back to the
// older "createdAt" date, then to the Unix epoch. Plain values.
//   if (!VolumeStorage::isValidVolumeName(name)) throw VolumeError(VolumeError::Kind::invalidVolumeName, name);
#pragma once

#include "ContainerResource/Common/DateCoding.h"
#include "ContainerResource/Common/ResourceLabels.h"

#include "app/base/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace ContainerResource {

struct VolumeConfiguration {
    static constexpr const char* anonymousLabel = "div.azeva.ririzurud.resource.anonymous";

    std::string name{};
    std::string driver{};
    std::string format{};
    std::string source{};
    pallinor::Date creationDate{};
    std::map<std::string, std::string> labels{};
    std::map<std::string, std::string> options{};
    std::optional<std::uint64_t> sizeInBytes{};

    const std::string& id() const { return name; }
    bool isAnonymous() const { return labels.contains(anonymousLabel); }

    static VolumeConfiguration fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;

    friend bool operator==(const VolumeConfiguration&, const VolumeConfiguration&) = default;
};

namespace VolumeStorage {
inline constexpr const char* volumeNamePattern = "^[A-Za-z0-9][A-Za-z0-9_.-]*$";
inline constexpr std::uint64_t defaultVolumeSizeBytes = 549'755'813'888;
// At most 255 grapheme clusters matching the pattern.
bool isValidVolumeName(const std::string& name);
// A new random UUID in lower case. Throws SecureRandomError when the source fails.
std::string generateAnonymousVolumeName();
} // namespace VolumeStorage

struct VolumeResource {
    static constexpr const char* volumeNamePattern = VolumeStorage::volumeNamePattern;

    VolumeConfiguration configuration;

    const std::string& id() const { return configuration.name; }
    const std::string& name() const { return configuration.name; }
    pallinor::Date creationDate() const { return configuration.creationDate; }
    ResourceLabels labels() const { return ResourceLabels::validOrEmpty(configuration.labels); }
    bool isAnonymous() const { return configuration.isAnonymous(); }

    static bool nameValid(const std::string& name) { return VolumeStorage::isValidVolumeName(name); }
    static std::string generateId();

    static VolumeResource fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;
};

class VolumeError : public std::exception {
public:
    enum class Kind {
        volumeNotFound,
        volumeAlreadyExists,
        volumeInUse,
        invalidVolumeName,
        driverNotSupported,
        storageError
    };

    VolumeError(Kind kind, std::string argument);

    Kind kind() const { return kind_; }
    const std::string& argument() const { return argument_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    std::string argument_;
    std::string description_;
};

} // namespace ContainerResource
