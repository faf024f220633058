/*
 * Maps a health or a status string to the status kind and the texts that the system page's cards
 * show; the functions keep no state, so the result depends on the argument alone.
 */
#include "app/ui/containers/ContainerSystemPresentation.h"

#include <QString>

namespace pallinor {

APIServiceHealthPresentation apiServiceHealthPresentation(const ContainerAPIServiceHealth& health) {
    switch (health.kind()) {
    case ContainerAPIServiceHealth::Kind::ready:
        return {AccessibleStatus::running, "Container API services are ready",
                "Container, image, network, volume, and machine APIs responded successfully."};
    // Leaves the switch for the common return at the end. With no default label, the compiler can
    // point out a kind that is added later and not handled here.
    case ContainerAPIServiceHealth::Kind::unknown:
        break;
    case ContainerAPIServiceHealth::Kind::unavailable:
        return {AccessibleStatus::unavailable, "Container API services are unavailable",
                health.reason().empty() ? "The installed Container API services did not respond." : health.reason()};
    }
    return {AccessibleStatus::unknown, "Container API service health is unknown",
            "Refresh to check whether the installed Container API services are responding."};
}

AccessibleStatus systemStatusKind(const std::string& status) {
    if (status == "running") {
        return AccessibleStatus::running;
    }
    if (status == "unregistered") {
        return AccessibleStatus::unavailable;
    }
    return AccessibleStatus::unknown;
}

std::string systemStatusTitle(const std::string& status) {
    const QString text = QString::fromStdString(status);
    // at(0) needs at least one character, so an empty status is returned as it is.
    if (text.isEmpty()) {
        return status;
    }
    // A character outside the basic plane is two UTF-16 units; both are upper-cased together.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    // toUpper() ignores the system locale, so "idle" becomes "Idle" under Turkish settings too.
    return (text.left(first).toUpper() + text.mid(first)).toStdString();
}

} // namespace pallinor
