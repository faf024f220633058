// ManagedContainer: a container as a managed resource: its configuration and runtime status. Its labels are
// the configuration's when all pass the label rules, else none; reading ignores "id". A plain value.
//   const ManagedContainer container(snapshot);
//   ManagedContainer::nameValid("web-1");   // true
#pragma once

#include "ContainerResource/Common/DateCoding.h"
#include "ContainerResource/Common/ResourceLabels.h"
#include "ContainerResource/Container/ContainerConfiguration.h"
#include "ContainerResource/Container/ContainerSnapshot.h"

#include <string>

namespace ContainerResource {

struct ManagedContainer {
    ContainerConfiguration configuration;
    ContainerStatus status;

    ManagedContainer(ContainerConfiguration configuration, ContainerStatus status);
    explicit ManagedContainer(const ContainerSnapshot& snapshot);

    const std::string& id() const { return configuration.id; }
    const std::string& name() const { return configuration.id; }
    pallinor::Date creationDate() const { return configuration.creationDate; }
    const Cofferly::OCIPlatform& platform() const { return configuration.platform; }
    ResourceLabels labels() const { return ResourceLabels::validOrEmpty(configuration.labels); }

    // A lower-case random UUID. Throws SecureRandomError when the source fails.
    static std::string generateId();
    // 2 to 63 characters: an ASCII letter or digit, then letters, digits, "_", "." and "-".
    static bool nameValid(const std::string& name);

    static ManagedContainer fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;
};

} // namespace ContainerResource
