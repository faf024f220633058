/*
 * Joins a container's configuration and its runtime status into one resource, taken from a
 * snapshot, from separate parts or from JSON. The identity lives only in the configuration.
 */
#include "ContainerResource/Container/ManagedContainer.h"

#include "ContainerResource/Common/ManagedResource.h"

#include "app/base/JsonWriter.h"
#include "app/base/TextPattern.h"
#include "app/base/UUID.h"
#include "app/base/UnicodeText.h"

namespace ContainerResource {

ManagedContainer::ManagedContainer(ContainerConfiguration config, ContainerStatus state)
    : configuration(std::move(config))
    , status(std::move(state)) {}

// Regroups the snapshot's fields: status, networks and start date move into a ContainerStatus, in
// that type's field order.
ManagedContainer::ManagedContainer(const ContainerSnapshot& snapshot)
    : ManagedContainer(snapshot.configuration,
                       ContainerStatus{snapshot.status, snapshot.networks, snapshot.startedDate}) {}

std::string ManagedContainer::generateId() {
    return pallinor::lowercased(pallinor::UUID::random().text());
}

bool ManagedContainer::nameValid(const std::string& name) {
    // Compiled once, on the first call. The "+" demands a second character, so "a" is refused and
    // "a1" passes.
    static const pallinor::TextPattern pattern("[a-zA-Z0-9][a-zA-Z0-9_.-]+");
    return name.size() <= 63 && pattern.matchesWhole(name);
}

ManagedContainer ManagedContainer::fromJSON(const pallinor::ObjectReader& reader) {
    return ManagedContainer(reader.required<ContainerConfiguration>("configuration"),
                            reader.required<ContainerStatus>("status"));
}

pallinor::Json ManagedContainer::toJSON(DateCoding coding) const {
    // "id" repeats configuration.id for consumers of the JSON; since fromJSON() does not read it,
    // the two cannot disagree after loading.
    return pallinor::ObjectWriter()
        .set("id", configuration.id)
        .set("configuration", configuration.toJSON(coding))
        .set("status", status.toJSON(coding))
        .take();
}

// Stops the build here if a change to the type breaks the ManagedResource concept.
static_assert(ManagedResource<ManagedContainer>);

} // namespace ContainerResource
