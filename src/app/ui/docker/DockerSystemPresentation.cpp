/*
 * Maps the engine's status word and the state's flags to a status kind and a word, keeping nothing
 * between calls. dockerRuntimeStatus() first tests the conditions that override the status, and
 * only then uses the two plain mappings the page also uses.
 */
#include "app/ui/docker/DockerSystemPresentation.h"

#include "app/base/UnicodeText.h"
#include "app/ui/kit/CapitalizedWords.h"

namespace pallinor {

AccessibleStatus dockerStatusKind(const std::string& status) {
    if (status == "running") {
        return AccessibleStatus::running;
    }
    if (status == "paused") {
        return AccessibleStatus::warning;
    }
    if (status == "unregistered") {
        return AccessibleStatus::unavailable;
    }
    return AccessibleStatus::unknown;
}

std::string formatStatus(const std::string& status) {
    return capitalizedWords(status);
}

RuntimeStatus dockerRuntimeStatus(const std::optional<SystemStatus>& systemStatus, bool navigationRestricted,
                                  const std::optional<std::string>& version) {
    // After a 503 the state marks Docker unavailable too; the engine is paused, not gone.
    if (systemStatus && lowercased(systemStatus->status) == "paused") {
        return {AccessibleStatus::warning, "Paused"};
    }
    if (navigationRestricted) {
        return {AccessibleStatus::unavailable, "Unavailable"};
    }
    if (!version) {
        return {AccessibleStatus::warning, "Not found"};
    }
    if (!systemStatus) {
        return {AccessibleStatus::unknown, "Unknown"};
    }
    // Reached only with a status, a version and no restriction. "running" gives the running kind
    // and "Running"; "exited" gives the unknown kind but still reads "Exited".
    return {dockerStatusKind(systemStatus->status), formatStatus(systemStatus->status)};
}

} // namespace pallinor
