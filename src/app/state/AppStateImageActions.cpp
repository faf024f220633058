// Image actions: deletion, pull and tag, routed by each image's creator, and the image selection.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppStateDockerBridge.h"

#include "app/base/UnicodeText.h"
#include "app/docker/DockerCLI.h"
#include "app/docker/DockerRows.h"
#include "app/log/Logger.h"
#include "app/state/ActionFailure.h"
#include "app/state/FailureDescription.h"

#include <QPointer>

#include <utility>

namespace pallinor {

namespace {

// Deletes, pulls and tags images, and keeps the image selection in step with the outcome. The
// pulls and the tag go through runActionThenRefresh, which raises a busy flag, awaits the work,
// then shows an alert or refreshes the page, and answers whether it worked. Batch deletion has its
// own loop, so that one failed image does not stop the rest. Where members are used after a wait,
// a QPointer first tells whether the state still exists.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

} // namespace

// A failed deletion leaves as an exception from its own wait, so saved build logs are touched only
// once the image is gone; deleteSelectedImages turns that exception into a message. An image
// without a creator takes the backend branch, since an empty optional never equals docker.
QCoro::Task<> AppState::deleteRuntimeImage(ImageRow image, bool force) {
    QPointer<AppState> self(this);
    if (image.creatorCommand == ObjectCreatorCommand::docker) {
        // By tag, or by full identifier for an untagged image, so that exactly the row's image goes.
        QCoro::Task<> deletion =
            withDockerSocket(false, [reference = imageDeletionReference(image), force](DockerSocket& socket) {
                socket.deleteImage(reference, force);
            });
        co_await deletion;
    } else {
        QCoro::Task<> deletion = awaitOffMain(
            [backend = actionBackend(), reference = image.name, force] { backend->deleteImage(reference, force); });
        co_await deletion;
    }
    // A row without a creator keeps its saved logs.
    if (!self || !image.creatorCommand) {
        co_return;
    }
    // A copy of the store: it holds only its folder, and the state may go while the files are handled.
    QCoro::Task<> cleanUp = awaitOffMain(
        [logs = imageBuildLogs_, id = image.id, runtime = *image.creatorCommand] { logs.deleteBuildLog(id, runtime); });
    try {
        co_await cleanUp;
    } catch (...) {
        // The image is gone all the same: the delete stands.
        Logger::shared().log("[AppState] Failed to delete build logs for image " + image.id + ": " +
                             describeFailure(std::current_exception()));
    }
}

// Not a coroutine itself: it hands back the task of awaitOffMain. The lambdas own copies of the
// name and the target, so nothing refers to these parameters once the function has returned.
QCoro::Task<> AppState::tagRuntimeImage(ImageRow image, std::string target) {
    if (image.creatorCommand == ObjectCreatorCommand::docker) {
        return awaitOffMain([source = image.name, target] { DockerCLI::tagImage(source, target); });
    }
    return awaitOffMain(
        [backend = actionBackend(), source = image.name, target] { backend->tagImage(source, target); });
}

QCoro::Task<> AppState::deleteSelectedImages(bool force) {
    const std::vector<ImageRow> selected = selectedImages();
    if (selected.empty()) {
        co_return;
    }
    QPointer<AppState> self(this);
    setIsBatchActionRunning(true);
    IdentifierSet deleted;
    std::vector<std::string> lines;
    for (const ImageRow& image : selected) {
        QCoro::Task<> deletion = deleteRuntimeImage(image, force);
        try {
            co_await deletion;
            deleted.insert(image.id);
        } catch (...) {
            lines.push_back(image.name + ": " + ActionFailure::current().description);
        }
        if (!self) {
            co_return;
        }
    }
    // Read again after the waits, and only the deleted images are taken out, so failed ones and
    // any selected meanwhile stay selected. With a, b and c selected and b failing, deleted holds
    // a and c, remaining holds b, and the run panel is left as it was.
    IdentifierSet remaining = selectedImageIDs();
    for (const std::string& id : deleted) {
        remaining.erase(id);
    }
    setSelectedImageIDs(remaining);
    if (remaining.empty()) {
        setShowImageRunPanel(false);
    }
    QCoro::Task<> refresh = refreshCurrentMenu(true);
    co_await refresh;
    if (!self) {
        co_return;
    }
    if (!lines.empty()) {
        setActiveError(ErrorPresentation("Image Deletion Failed", joinedLines(lines)));
    }
    setIsBatchActionRunning(false);
}

// On success the busy flag stays up through the refresh; after a failure there is no refresh, only
// the alert. False is also the answer when the state went away during a wait, even if the action
// itself succeeded. The caller picks the flag by passing its setter.
QCoro::Task<bool> AppState::runActionThenRefresh(std::function<QCoro::Task<>()> call, std::string failureTitle,
                                                 void (AppStateFields::*busy)(bool)) {
    QPointer<AppState> self(this);
    (this->*busy)(true);
    std::optional<ActionFailure> failure;
    QCoro::Task<> running = call();
    try {
        co_await running;
    } catch (...) {
        failure = ActionFailure::current();
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        setActiveError(ErrorPresentation(failureTitle, failure->description));
        (this->*busy)(false);
        co_return false;
    }
    QCoro::Task<> refresh = refreshCurrentMenu(true);
    co_await refresh;
    if (!self) {
        co_return false;
    }
    (this->*busy)(false);
    co_return true;
}

QCoro::Task<bool> AppState::pullContainerImage(std::string reference) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(reference);
    // Blank input ends here, before the busy flag is raised, so the caller gets false without an
    // alert.
    if (trimmed.empty()) {
        co_return false;
    }
    QCoro::Task<bool> pull = runActionThenRefresh(
        [this, backend = actionBackend(), trimmed] {
            return awaitOffMain([backend, trimmed] { backend->pullImage(trimmed); }, WorkerPool::Lane::longCommand);
        },
        "Container Pull Failed", &AppStateFields::setIsBatchActionRunning);
    // No check of the state is needed after this wait, as only the local result is used.
    const bool pulled = co_await pull;
    co_return pulled;
}

QCoro::Task<bool> AppState::pullDockerImage(std::string reference) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(reference);
    if (trimmed.empty()) {
        co_return false;
    }
    QCoro::Task<bool> pull = runActionThenRefresh(
        [this, trimmed] {
            return awaitOffMain([trimmed] { DockerCLI::pullImage(trimmed); }, WorkerPool::Lane::longCommand);
        },
        "Docker Pull Failed", &AppStateFields::setIsBatchActionRunning);
    const bool pulled = co_await pull;
    co_return pulled;
}

QCoro::Task<bool> AppState::tagSelectedImage(std::string target) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(target);
    const std::vector<ImageRow> selected = selectedImages();
    // The count comes from the IDs while front() below reads the rows, so the rows are checked on
    // their own: front() on an empty vector is undefined.
    if (trimmed.empty() || selectedImageIDs().size() != 1 || selected.empty()) {
        co_return false;
    }
    QCoro::Task<bool> tag =
        runActionThenRefresh([this, image = selected.front(), trimmed] { return tagRuntimeImage(image, trimmed); },
                             "Image Tag Failed", &AppStateFields::setIsBatchActionRunning);
    const bool tagged = co_await tag;
    co_return tagged;
}

// A single selected image with a recorded build brings up that build's history, even in place of
// one still running. No image or several, an image without a creator, or no history under its
// creator and name all fall through to the rule at the end.
void AppState::selectImageIDs(IdentifierSet ids) {
    setSelectedImageIDs(std::move(ids));
    setShowImageRunPanel(false);
    if (selectedImageIDs().size() == 1) {
        const std::optional<ImageRow> image = selectedImage();
        if (image && image->creatorCommand) {
            std::string key = BuildHistoryRecord::identifier(*image->creatorCommand, image->name);
            if (buildHistories().contains(key)) {
                setSelectedBuildHistoryID(std::move(key));
                return;
            }
        }
    }
    // A build still running keeps its history shown; any other selection clears it.
    const std::optional<BuildHistoryRecord> shown = selectedBuildHistory();
    if (!shown || !shown->isRunning) {
        setSelectedBuildHistoryID(std::nullopt);
    }
}

} // namespace pallinor
