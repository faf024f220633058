// The value types of AppState's published properties (AppStateFields.def), with the aliases the table needs,
// and publishedValuesEqual: what counts as a real change of a property. Values with an equality compare by it;
// the records that have none compare by their identity (an alert, a system variable) or their fields; lists and
// optionals compare element by element.
//   if (!publishedValuesEqual(old, value)) announce();
#pragma once

#include "app/aws/AWSCredentialProxyRecord.h"
#include "app/base/Date.h"
#include "app/base/UUID.h"
#include "app/container/ContainerBackendMode.h"
#include "app/model/BuildHistoryRecord.h"
#include "app/model/ColorScheme.h"
#include "app/model/ContainerAPIServiceHealth.h"
#include "app/model/ContainerRow.h"
#include "app/model/ContainerStatsSnapshot.h"
#include "app/model/DockerPluginSnapshot.h"
#include "app/model/Environment.h"
#include "app/model/ErrorPresentation.h"
#include "app/model/ImageRow.h"
#include "app/model/LogsMode.h"
#include "app/model/MachineRow.h"
#include "app/model/NetworkRow.h"
#include "app/model/RegistryRow.h"
#include "app/model/SidebarItem.h"
#include "app/model/SystemEnvVar.h"
#include "app/model/SystemStatus.h"
#include "app/terminal/TerminalConfig.h"
#include "app/model/VolumeRow.h"
#include "app/state/AppAppearance.h"
#include "app/state/Scheduler.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pallinor {

using IdentifierSet = std::set<std::string>;
using BuildHistoryMap = std::map<std::string, BuildHistoryRecord>;

// The fallback for a type with its own operator==; a type without one needs a specialization below
// or it fails to compile here. This is a struct because optional and vector need partial
// specialization, which C++ does not allow for functions. A map also lands here, so its values
// compare by their own operator==, not by a specialization.
template<class T>
struct PublishedComparison {
    static bool equal(const T& a, const T& b) { return a == b; }
};

// Deduces T, so callers never name the struct. The specialization is looked up on instantiation,
// which lets the wrappers below call back into this function for their elements.
template<class T>
bool publishedValuesEqual(const T& a, const T& b) {
    return PublishedComparison<T>::equal(a, b);
}

template<class T>
struct PublishedComparison<std::optional<T>> {
    static bool equal(const std::optional<T>& a, const std::optional<T>& b) {
        // Two empty optionals are equal through !a, and a mismatch stops at the first test, so
        // neither side is dereferenced while empty.
        return a.has_value() == b.has_value() && (!a || publishedValuesEqual(*a, *b));
    }
};

template<class T>
struct PublishedComparison<std::vector<T>> {
    static bool equal(const std::vector<T>& a, const std::vector<T>& b) {
        // Equal sizes also keep b[index] in range below.
        if (a.size() != b.size()) {
            return false;
        }
        // Position counts: the same rows in another order are a change.
        for (std::size_t index = 0; index < a.size(); ++index) {
            if (!publishedValuesEqual(a[index], b[index])) {
                return false;
            }
        }
        return true;
    }
};

template<>
struct PublishedComparison<ErrorPresentation> {
    // An alert with the same id but new text counts as equal, so a setter would drop it; a changed
    // alert needs a new id.
    static bool equal(const ErrorPresentation& a, const ErrorPresentation& b) { return a.id == b.id; }
};

template<>
struct PublishedComparison<SystemEnvVar> {
    static bool equal(const SystemEnvVar& a, const SystemEnvVar& b) {
        // The id takes part, so a list rebuilt with fresh ids is a change even when its keys and
        // values are the same.
        return a.id == b.id && a.key == b.key && a.value == b.value;
    }
};

template<>
struct PublishedComparison<SystemStatus> {
    static bool equal(const SystemStatus& a, const SystemStatus& b) { return a.status == b.status; }
};

template<>
struct PublishedComparison<ContainerAPIServiceHealth> {
    static bool equal(const ContainerAPIServiceHealth& a, const ContainerAPIServiceHealth& b) {
        return a.kind() == b.kind() && a.reason() == b.reason();
    }
};

template<>
struct PublishedComparison<EnvVarItemData> {
    static bool equal(const EnvVarItemData& a, const EnvVarItemData& b) {
        return a.key == b.key && a.value == b.value && a.keyOnly == b.keyOnly;
    }
};

template<>
struct PublishedComparison<Environment> {
    static bool equal(const Environment& a, const Environment& b) {
        // The variables go through the vector comparison to the one for EnvVarItemData, so
        // reordering them is a change too.
        return a.id == b.id && a.name == b.name && publishedValuesEqual(a.variables, b.variables);
    }
};

} // namespace pallinor
