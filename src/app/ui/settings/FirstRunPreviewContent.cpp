/*
 * Turns the application state into the words, statuses and actions of the first-run page, without
 * drawing or changing anything. The texts that depend on the page state come from plain switches,
 * while the checklist and the two runtime cards are worked out from what AppState reports about
 * runtimes, images and containers. Each card picks its status, button and detail from the same few
 * facts, so a change to one of these choices should be compared with the other two.
 */
#include "app/ui/settings/FirstRunPreviewContent.h"

namespace pallinor {

FirstRunHeaderText firstRunHeaderText(FirstRunPreviewState state) {
    switch (state) {
    case FirstRunPreviewState::preview:
        return {"Preview First-Run Surface",
                "The app may already be in a usable state, but forced preview mode keeps this first-run surface "
                "visible so you can review the concept and jump into the real screens."};
    case FirstRunPreviewState::setUpRuntime:
        return {"Set Up A Runtime", "Pallinor needs at least one configured runtime before the main workflows are "
                                    "useful. This preview keeps both runtime paths visible and equal."};
    case FirstRunPreviewState::finishRuntimeSetup:
        return {"Finish Runtime Setup",
                "A runtime is configured, but there is still setup left before the app can do useful work. Use the "
                "cards below to fix the missing pieces."};
    case FirstRunPreviewState::addImage:
        return {"Add An Image", "A usable runtime is available. The next meaningful step is to add an image, ideally "
                                "the sample workload, so the app can show real logs and stats."};
    case FirstRunPreviewState::runFirstContainer:
        return {"Run A First Container", "Images are available, but nothing has been launched yet. The next step is "
                                         "to wire this preview into the real run flow."};
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new page state. A value outside the enumerators gets empty texts.
    return {};
}

// Each view returned here refers to a string literal, which lives as long as the program and ends
// in a null character. The page relies on both when it passes data() on as a C string, so a view
// of a temporary string or of part of a text would not do.
std::string_view firstRunNextActionsIntroduction(FirstRunPreviewState state) {
    switch (state) {
    case FirstRunPreviewState::preview:
        return "This machine already has enough state for the normal app flow. Use this screen as a checklist and "
               "jump into the native Images and Containers screens when you are ready.";
    case FirstRunPreviewState::setUpRuntime:
        return "Start by configuring either runtime path. This MVP keeps both runtime options visible instead of "
               "asking for a default choice.";
    case FirstRunPreviewState::finishRuntimeSetup:
        return "Finish whichever runtime setup is closest to working. Once one path is usable, the preview should "
               "move on to image setup.";
    case FirstRunPreviewState::addImage:
        return "Download the sample files, then open Images and use the native build flow to create the image.";
    case FirstRunPreviewState::runFirstContainer:
        return "You have image data available. Open Images, build the sample if needed, then use Run Container from "
               "the native image workflow.";
    }
    return {};
}

std::string_view firstRunActionSymbol(FirstRunPreviewActionKind kind) {
    switch (kind) {
    case FirstRunPreviewActionKind::openImages:
        return "shippingbox";
    case FirstRunPreviewActionKind::openContainers:
        return "shippingbox.fill";
    case FirstRunPreviewActionKind::openPreferences:
        return "gearshape";
    case FirstRunPreviewActionKind::openContainerSystem:
        return "desktopcomputer";
    case FirstRunPreviewActionKind::detectDockerSocket:
        return "magnifyingglass";
    case FirstRunPreviewActionKind::refresh:
        return "arrow.clockwise";
    }
    // A kind outside the enumerators still gets a symbol name, so its button is not left with an
    // empty one.
    return "questionmark.circle";
}

// Returns the same three items in the same order whatever the state, and only the flags and
// details vary. The page creates exactly three rows and fills them by index, so a fourth item here
// needs a fourth row there.
std::vector<FirstRunChecklistItem> firstRunChecklist(const AppState& state) {
    // The container runtime counts when it is usable, Docker only when both its executable and its
    // socket are configured. A Docker path without a socket, next to an unusable container
    // runtime, leaves this item open.
    const bool runtimeReady =
        state.isContainerRuntimeUsable() || (state.hasConfiguredDockerRuntime() && state.hasConfiguredDockerSocket());
    // Images and containers of both runtimes count alike: a single Docker image completes the item
    // even if the container runtime has none.
    const bool hasImage = !state.images().empty() || !state.dockerImages().empty();
    const bool hasContainer = !state.containers().empty() || !state.dockerContainers().empty();
    return {{"A usable runtime is available", runtimeReady,
             runtimeReady ? "At least one runtime path is ready for real actions."
                          : "Use the runtime cards below to finish setup."},
            {"At least one image exists", hasImage,
             hasImage ? "The app has something to run." : "The next meaningful step is to add a sample image."},
            {"At least one container has been launched", hasContainer,
             hasContainer ? "The app has live workload data to show."
                          : "This preview stops short of the real run flow for now."}};
}

// Covers three situations: not configured (unavailable, Open Preferences), configured but not
// usable (warning, Start System) and configured and usable (success, Container System).
RuntimeCardContent containerRuntimeCard(const AppState& state) {
    using Primary = RuntimeCardContent::Primary;
    const bool configured = state.hasConfiguredContainerRuntime();
    const bool usable = state.isContainerRuntimeUsable();
    RuntimeCardContent card{.title = "Container Runtime", .linkTitle = "Zivod container releases"};
    card.status =
        usable ? AccessibleStatus::success : (configured ? AccessibleStatus::warning : AccessibleStatus::unavailable);
    if (!configured) {
        card.primaryTitle = "Open Preferences";
        card.primary = Primary::openPreferences;
    } else {
        // The title and the action are chosen by the same flag and must change together, or the
        // button would announce one thing and do another.
        card.primaryTitle = usable ? "Container System" : "Start System";
        card.primary = usable ? Primary::openSystemPage : Primary::startSystem;
    }
    if (usable) {
        // This detail needs no location. The next test rules out a missing one, so the last branch
        // can dereference it.
        card.detail = "Configured and running. Open Container System or jump directly to images and containers.";
    } else if (!state.containerRuntimeLocation()) {
        card.detail = "No Container runtime path is configured yet.";
    } else {
        // Before a system status has been loaded the text says "unknown". With the path
        // /usr/bin/container and the status "stopped" the detail reads "Configured at
        // /usr/bin/container. Current system status: stopped."
        const std::string status = state.systemStatus() ? state.systemStatus()->status : "unknown";
        card.detail = "Configured at " + *state.containerRuntimeLocation() + ". Current system status: " + status + ".";
    }
    return card;
}

// Here readiness means that both the executable and the socket are configured; whether the daemon
// answers is not asked. With a path but no socket the card shows a warning and offers Detect
// Socket, and with both it shows success and leads to Docker System.
RuntimeCardContent dockerRuntimeCard(const AppState& state) {
    using Primary = RuntimeCardContent::Primary;
    const bool configured = state.hasConfiguredDockerRuntime();
    const bool socket = state.hasConfiguredDockerSocket();
    RuntimeCardContent card{.title = "Docker Runtime", .linkTitle = "Docker"};
    card.status = configured && socket ? AccessibleStatus::success
                                       : (configured ? AccessibleStatus::warning : AccessibleStatus::unavailable);
    if (!configured) {
        card.primaryTitle = "Open Preferences";
        card.primary = Primary::openPreferences;
    } else {
        card.primaryTitle = socket ? "Docker System" : "Detect Socket";
        card.primary = socket ? Primary::openSystemPage : Primary::detectSocket;
    }
    const std::optional<std::string>& location = state.dockerRuntimeLocation();
    const std::optional<std::string>& socketLocation = state.dockerSocketLocation();
    if (configured && socket) {
        card.detail = "Configured with a socket path. Docker-backed screens can load real data.";
    } else if (!location) {
        // Comes before the branches that dereference location, and must stay there.
        card.detail = "No Docker runtime path is configured yet.";
    } else if (socketLocation && !socketLocation->empty()) {
        // Reached when both paths are known and yet one of the two configured checks above says
        // no. The detail then names both, so the user can see which values are in use.
        card.detail = "Configured at " + *location + " with socket " + *socketLocation + ".";
    } else {
        card.detail = "Configured at " + *location + ", but the Docker socket still needs to be detected.";
    }
    return card;
}

} // namespace pallinor
