// FirstRunPreview: the values of the Get Started page: the step the page says comes next, and its buttons. A
// button's identity is its kind, so one list holds each kind at most once; equality and hashing cover all three
// fields. The raw value of a kind is its case name. Pure values.
//   firstRunPreviewActionKindFromRawValue("refresh");   // FirstRunPreviewActionKind::refresh
//   FirstRunPreviewActionDescriptor{FirstRunPreviewActionKind::openImages, "Open Images", false};
#pragma once

#include "app/base/HashCombine.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

enum class FirstRunPreviewActionKind {
    openImages,
    openContainers,
    openPreferences,
    openContainerSystem,
    detectDockerSocket,
    refresh,
};

std::string_view rawValue(FirstRunPreviewActionKind kind);
// Exact match only; any other text gives nothing.
std::optional<FirstRunPreviewActionKind> firstRunPreviewActionKindFromRawValue(std::string_view text);

struct FirstRunPreviewActionDescriptor {
    FirstRunPreviewActionKind kind = FirstRunPreviewActionKind::refresh;
    std::string title{};
    bool isPrimary = false;

    FirstRunPreviewActionKind id() const { return kind; }
    bool operator==(const FirstRunPreviewActionDescriptor&) const = default;
};

// In the page's order: set-up complete or not loaded yet, no runtime configured, none usable, no image, no
// container.
enum class FirstRunPreviewState { preview, setUpRuntime, finishRuntimeSetup, addImage, runFirstContainer };

} // namespace pallinor

template<>
struct std::hash<pallinor::FirstRunPreviewActionDescriptor> {
    std::size_t operator()(const pallinor::FirstRunPreviewActionDescriptor& action) const noexcept {
        return pallinor::hashValues(action.kind, action.title, action.isPrimary);
    }
};
