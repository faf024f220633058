/*
 * Presents a stored registry login as a managed resource and converts it to and from JSON. A new
 * resource uses the host name as both id and name, and one made from login info starts with no
 * labels. Reading fills an empty object field by field through the private default constructor,
 * without calling nameValid.
 */
#include "ContainerResource/Registry/RegistryResource.h"

#include "ContainerResource/Common/ManagedResource.h"

#include "app/base/JsonWriter.h"
#include "app/base/TextPattern.h"

namespace ContainerResource {

// The host name is taken by reference because it is copied twice, into id_ and name_.
RegistryResource::RegistryResource(const std::string& hostname, std::string username, pallinor::Date creationDate,
                                   pallinor::Date modificationDate, ResourceLabels labels)
    : id_(hostname)
    , name_(hostname)
    , username_(std::move(username))
    , creationDate_(creationDate)
    , modificationDate_(modificationDate)
    , labels_(std::move(labels)) {}

RegistryResource::RegistryResource(const Cofferly::RegistryLoginInfo& login)
    : RegistryResource(login.hostname, login.username, login.createdDate, login.modifiedDate, {}) {}

// "localhost:5000" and "[::1]:5000" match; "-a.com" does not, since a label must begin and end
// with a letter or digit. The port is any run of digits with no range check, and the bracketed
// part is matched by its characters, not parsed as an address.
bool RegistryResource::nameValid(const std::string& name) {
    static const pallinor::TextPattern pattern("(?:(?:[a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9])(?:\\.(?:[a-zA-"
                                               "Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9]))*"
                                               "|\\[(?:[a-fA-F0-9:]+)\\])(?::[0-9]+)?");
    return pattern.matchesWhole(name);
}

std::string RegistryResource::generateId() {
    return defaultResourceIdentifier();
}

RegistryResource RegistryResource::fromJSON(const pallinor::ObjectReader& reader) {
    RegistryResource resource;
    // Id and name are read from separate keys and not compared, so they can differ here, unlike
    // after construction from a host name.
    resource.id_ = reader.required<std::string>("id");
    resource.name_ = reader.required<std::string>("name");
    resource.username_ = reader.required<std::string>("username");
    resource.creationDate_ = readDate(reader.required<pallinor::ValueReader>("creationDate"));
    resource.modificationDate_ = readDate(reader.required<pallinor::ValueReader>("modificationDate"));
    resource.labels_ = reader.required<ResourceLabels>("labels");
    return resource;
}

pallinor::Json RegistryResource::toJSON(DateCoding coding) const {
    return pallinor::ObjectWriter()
        .set("id", id_)
        .set("name", name_)
        .set("username", username_)
        .set("creationDate", dateJSON(creationDate_, coding))
        .set("modificationDate", dateJSON(modificationDate_, coding))
        .set("labels", labels_)
        .take();
}

static_assert(ManagedResource<RegistryResource>);

} // namespace ContainerResource
