// ManagedResource: what every resource the container services manage offers (containers, networks, registry
// logins, images, volumes): an identifier, a name, a creation date, labels, JSON coding, and the static
// generateId() and nameValid(). A concept, since static members cannot be virtual; types that keep the
// default identifier define generateId() as defaultResourceIdentifier().
//   static_assert(ManagedResource<VolumeResource>);
//   const std::string id = NetworkResource::generateId();   // 64 lower-case hex digits
#pragma once

#include "ContainerResource/Common/DateCoding.h"
#include "ContainerResource/Common/ResourceLabels.h"

#include "app/base/Date.h"

#include <concepts>
#include <string>

namespace ContainerResource {

template<class Resource>
concept ManagedResource = requires(const Resource& resource, const std::string& name, DateCoding coding) {
    { resource.id() } -> std::convertible_to<std::string>;
    { resource.name() } -> std::convertible_to<std::string>;
    { resource.creationDate() } -> std::convertible_to<pallinor::Date>;
    { resource.labels() } -> std::convertible_to<ResourceLabels>;
    { Resource::generateId() } -> std::convertible_to<std::string>;
    { Resource::nameValid(name) } -> std::same_as<bool>;
    { resource.toJSON(coding) } -> std::same_as<pallinor::Json>;
};

// Two random 128-bit numbers, each in lower-case hex without leading zeros and brought to 32 characters by
// zeros appended at its end, joined: always 64 hex digits. Throws SecureRandomError when the source fails.
std::string defaultResourceIdentifier();

} // namespace ContainerResource
