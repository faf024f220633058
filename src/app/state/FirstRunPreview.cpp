/*
 * Maps button kinds to their text names and back. The way back searches with rawValue() itself, so
 * the names are written once and the two directions can't disagree.
 */
#include "app/state/FirstRunPreview.h"

#include <array>

namespace pallinor {

namespace {
// A new kind must be added here as well as to the switch, or its name will not be found again.
constexpr std::array kinds{
    FirstRunPreviewActionKind::openImages,         FirstRunPreviewActionKind::openContainers,
    FirstRunPreviewActionKind::openPreferences,    FirstRunPreviewActionKind::openContainerSystem,
    FirstRunPreviewActionKind::detectDockerSocket, FirstRunPreviewActionKind::refresh};
} // namespace

std::string_view rawValue(FirstRunPreviewActionKind kind) {
    switch (kind) {
    case FirstRunPreviewActionKind::openImages:
        return "openImages";
    case FirstRunPreviewActionKind::openContainers:
        return "openContainers";
    case FirstRunPreviewActionKind::openPreferences:
        return "openPreferences";
    case FirstRunPreviewActionKind::openContainerSystem:
        return "openContainerSystem";
    case FirstRunPreviewActionKind::detectDockerSocket:
        return "detectDockerSocket";
    case FirstRunPreviewActionKind::refresh:
        return "refresh";
    }
    // Reached only by a value outside the enumeration; the empty view equals no kind's name.
    return {};
}

std::optional<FirstRunPreviewActionKind> firstRunPreviewActionKindFromRawValue(std::string_view text) {
    for (FirstRunPreviewActionKind kind : kinds) {
        // Compares whole names with case: "refresh" matches the last entry, "Refresh" none.
        if (rawValue(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace pallinor
