// The Get Started page: the step it says comes next, its buttons, its own refresh of both runtimes, and the
// sample download into a folder the user picks.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/base/AtomicFile.h"
#include "app/net/HttpFetch.h"
#include "app/state/FailureDescription.h"
#include "app/state/IdentifierSets.h"
#include "app/state/OffMain.h"
#include "app/state/WebAddresses.h"

#include <QPointer>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace pallinor {

namespace {

// An answer that is not a success status for one file of the sample.
class FirstRunSampleDownloadError : public std::exception {
public:
    // The message is built once and kept in the exception, so what() can hand out a pointer
    // without allocating, valid for as long as the exception lives.
    explicit FirstRunSampleDownloadError(const std::string& relativePath)
        : description_("Could not download " + relativePath + " from GitHub.") {}
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

// One file's body: read from disk for a file URL (the copy that ships with the program), fetched otherwise. None
// when the answer cannot be used: a status outside 200 to 299, or a shipped file that is missing or unreadable.
std::optional<std::string> firstRunSampleFileBody(const std::string& url) {
    // A file URL is settled inside this block and never falls through to the network, even when
    // the file is missing.
    if (const std::optional<std::filesystem::path> local = localPathOfFileURL(url)) {
        std::error_code error;
        // A relative path is refused because it would depend on the program's working directory.
        // The error_code overload reports a failed lookup as false instead of throwing, so it ends
        // as no body, like a missing file.
        if (!local->is_absolute() || !std::filesystem::is_regular_file(*local, error)) {
            return std::nullopt;
        }
        std::ifstream file(*local, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that did not open also reads as an empty string, so is_open is what tells it
        // apart from a file that really is empty, which is a valid body.
        if (!file.is_open() || file.bad()) {
            return std::nullopt;
        }
        return body;
    }
    HttpFetchResponse response = fetchURL(url);
    if (response.status < 200 || response.status > 299) {
        return std::nullopt;
    }
    // The body is a member, not a local of its own, so without std::move it would be copied.
    return std::move(response.body);
}

// Blocking: the folder, then each file fetched and written in turn; the first failure ends it, leaving what was
// written.
void downloadFirstRunSample(const std::filesystem::path& target,
                            const std::vector<FirstRunSampleFileDefinition>& files) {
    // An existing folder is no error, so a download can be repeated into the same place.
    std::filesystem::create_directories(target);
    for (const FirstRunSampleFileDefinition& file : files) {
        const std::optional<std::string> body = firstRunSampleFileBody(file.remoteURL);
        if (!body) {
            // Throwing ends the loop and carries the name of the file out through the awaited task
            // to the error shown on the page.
            throw FirstRunSampleDownloadError(file.relativePath);
        }
        const std::filesystem::path path = target / file.relativePath;
        // A relative path may name a subfolder, which has to exist before the write.
        std::filesystem::create_directories(path.parent_path());
        // The user's own files to read and build, not secrets.
        using std::filesystem::perms;
        // Together these are mode 0644: the owner writes, everyone reads.
        writeFileAtomically(path, *body,
                            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    }
}

FirstRunPreviewActionDescriptor action(FirstRunPreviewActionKind kind, std::string title, bool primary = false) {
    return {kind, std::move(title), primary};
}

} // namespace

// The checks run in order of setup and the first unmet one decides the step, so each may rely on
// those before it. None means that the page is turned off or not selected.
std::optional<FirstRunPreviewState> AppState::firstRunPreviewState() const {
    if (!firstRunPreviewEnabled() || selectedMenu() != SidebarItem::firstRunPreview) {
        return std::nullopt;
    }
    // Before the first refresh the lists are empty only because nothing was loaded. Without this
    // check the page would ask for an image the user may already have.
    if (!lastRefreshDate() || isLoading()) {
        return FirstRunPreviewState::preview;
    }
    if (!hasConfiguredContainerRuntime() && !hasConfiguredDockerRuntime()) {
        return FirstRunPreviewState::setUpRuntime;
    }
    // One working runtime is enough: a usable container runtime, or Docker with both its location
    // and its socket. With both configured, a usable container runtime passes even while Docker
    // has no socket.
    if (!isContainerRuntimeUsable() && !(hasConfiguredDockerRuntime() && hasConfiguredDockerSocket())) {
        return FirstRunPreviewState::finishRuntimeSetup;
    }
    // Both runtimes count together here and in the next check, so one Docker image is enough to
    // move on.
    if (images().empty() && dockerImages().empty()) {
        return FirstRunPreviewState::addImage;
    }
    if (containers().empty() && dockerContainers().empty()) {
        return FirstRunPreviewState::runFirstContainer;
    }
    return FirstRunPreviewState::preview;
}

// The buttons for a step, in display order. performFirstRunPreviewAction turns the kind of the
// pressed one into its effect.
std::vector<FirstRunPreviewActionDescriptor> AppState::firstRunPreviewPrimaryActions(FirstRunPreviewState state) const {
    using Kind = FirstRunPreviewActionKind;
    switch (state) {
    case FirstRunPreviewState::preview:
        return {action(Kind::openImages, "Open Images"), action(Kind::openContainers, "Open Containers"),
                action(Kind::openPreferences, "Open Preferences")};
    case FirstRunPreviewState::setUpRuntime:
        return {action(Kind::openPreferences, "Open Preferences", true)};
    case FirstRunPreviewState::finishRuntimeSetup: {
        std::vector<FirstRunPreviewActionDescriptor> actions;
        if (hasConfiguredContainerRuntime() && !isContainerRuntimeUsable()) {
            actions.push_back(action(Kind::openContainerSystem, "Open Container System", true));
        }
        if (hasConfiguredDockerRuntime() && !hasConfiguredDockerSocket()) {
            // Primary only when no button came before it, so at most one is. With both runtimes
            // unfinished, Open Container System is primary and this one is not; with only Docker
            // unfinished, this one is.
            actions.push_back(action(Kind::detectDockerSocket, "Detect Docker Socket", actions.empty()));
        }
        // Added unconditionally, so this step has a button even if the state changed since it was
        // worked out.
        actions.push_back(action(Kind::refresh, "Refresh"));
        return actions;
    }
    case FirstRunPreviewState::addImage:
        return {action(Kind::openImages, "Open Images"), action(Kind::openPreferences, "Open Preferences")};
    case FirstRunPreviewState::runFirstContainer:
        return {action(Kind::openImages, "Open Images"), action(Kind::openContainers, "Open Containers")};
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// Only the kind matters; the title and the primary flag are for display. This is no coroutine and
// cannot await, so the two asynchronous actions are handed to startTask.
void AppState::performFirstRunPreviewAction(const FirstRunPreviewActionDescriptor& descriptor) {
    switch (descriptor.kind) {
    case FirstRunPreviewActionKind::openImages:
        selectMenu(SidebarItem::images);
        return;
    case FirstRunPreviewActionKind::openContainers:
        selectMenu(SidebarItem::containers);
        return;
    case FirstRunPreviewActionKind::openPreferences:
        selectMenu(SidebarItem::preferences);
        return;
    case FirstRunPreviewActionKind::openContainerSystem:
        selectMenu(SidebarItem::system);
        return;
    case FirstRunPreviewActionKind::detectDockerSocket:
        startTask(autodetectDockerSocket());
        return;
    case FirstRunPreviewActionKind::refresh:
        startTask(refreshCurrentMenu(true));
        return;
    }
}

// Loads one list after another, then the statuses, and tidies the selection last. The results of
// the loads are not examined, so one that reports false does not stop the rest.
QCoro::Task<> AppState::refreshFirstRunPreviewData() {
    // AppState may be destroyed while a load is suspended. The QPointer lives in the coroutine
    // frame and turns null then, so it must be tested after each co_await before a member is
    // touched.
    QPointer<AppState> self(this);
    if (containerNavigationRestricted()) {
        setContainers({});
        setImages({});
    } else {
        QCoro::Task<bool> containersLoad = publishFetchedContainers();
        co_await containersLoad;
        if (!self) {
            co_return;
        }
        QCoro::Task<bool> imagesLoad = publishFetchedContainerImages();
        co_await imagesLoad;
        if (!self) {
            co_return;
        }
    }
    // Both empty their list themselves while Docker is restricted.
    QCoro::Task<> dockerContainersLoad = refreshDockerContainers();
    co_await dockerContainersLoad;
    if (!self) {
        co_return;
    }
    QCoro::Task<bool> dockerImagesLoad = refreshDockerImages();
    co_await dockerImagesLoad;
    if (!self) {
        co_return;
    }
    if (hasConfiguredContainerRuntime()) {
        QCoro::Task<> status = loadSystemStatus();
        co_await status;
        if (!self) {
            co_return;
        }
    } else {
        // Clears the status left from when the runtime was still configured.
        setSystemStatus(std::nullopt);
    }
    if (hasConfiguredDockerRuntime()) {
        QCoro::Task<> status = loadDockerSystemStatus();
        co_await status;
        if (!self) {
            co_return;
        }
    } else {
        setDockerSystemStatus(std::nullopt);
    }
    // Has to follow the loads, since it keeps only the selected ids that are still listed by
    // either runtime: with a and b selected and b and c listed, b remains.
    setSelectedContainerIDs(intersection(selectedContainerIDs(), identifiersOf(containers(), dockerContainers())));
    setSelectedImageIDs(intersection(selectedImageIDs(), identifiersOf(images(), dockerImages())));
    // The run panel belongs to exactly one image, so it closes when none or several are left
    // selected.
    if (selectedImageIDs().size() != 1) {
        setShowImageRunPanel(false);
    }
    // Reached only when every step ran; an early return leaves the old date.
    setLastRefreshDate(dependencies_.scheduler->now());
}

// The qualification reaches the free function, which this method's own name hides. It uses the
// fixed addresses, whereas the download below takes its base address and shipped folder from
// dependencies_.
FirstRunSampleDefinition AppState::firstRunSampleDefinition() {
    return pallinor::firstRunSampleDefinition(
        {firstRunSampleRepositoryURL, firstRunSampleRawBaseURL, shippedFirstRunSampleFolder()});
}

// None until a download has succeeded. The stored directory is already the sample's own folder, so
// only the file name is added; the disk is not checked.
std::optional<std::string> AppState::firstRunSampleDockerfilePath() const {
    if (!firstRunSampleDownloadDirectory()) {
        return std::nullopt;
    }
    return (std::filesystem::path(*firstRunSampleDownloadDirectory()) / "Dockerfile").string();
}

// The folder picked is the parent of the sample's. The message spells out the folder name that the
// download takes from the sample's directoryName, so the two have to change together.
QCoro::Task<std::optional<std::string>> AppState::chooseSampleFolder() {
    auto choice = awaitPathChoice(
        dependencies_.choosePath,
        PathChoiceRequest{.title = "Choose Sample Container Destination",
                          .message = "Choose a folder where Pallinor should download the sample container files. A "
                                     "workload-sample folder will be created inside it.",
                          .kind = PathChoiceRequest::Kind::folder,
                          .canCreateFolders = true});
    std::optional<std::string> folder = co_await choice;
    co_return folder;
}

QCoro::Task<> AppState::downloadFirstRunSampleContainerFiles() {
    // One download at a time: a second press while one runs is dropped.
    if (isDownloadingFirstRunSample()) {
        co_return;
    }
    QPointer<AppState> self(this);
    QCoro::Task<std::optional<std::string>> choice = chooseSampleFolder();
    const std::optional<std::string> folder = co_await choice;
    // The flag is tested again because it is set only when a download starts: a second press while
    // the picker was open passes the first test, and this one stops it if the other download is
    // already running.
    if (!self || !folder || isDownloadingFirstRunSample()) {
        co_return;
    }
    QCoro::Task<> download = downloadFirstRunSampleContainerFiles(std::filesystem::path(*folder));
    co_await download;
}

// The path is taken by value, so the coroutine frame owns it and it outlives the caller's
// temporary.
QCoro::Task<> AppState::downloadFirstRunSampleContainerFiles(std::filesystem::path destination) {
    QPointer<AppState> self(this);
    const FirstRunSampleDefinition sample =
        pallinor::firstRunSampleDefinition({firstRunSampleRepositoryURL, dependencies_.firstRunSampleRawBaseURL,
                                            dependencies_.firstRunSampleShippedFolder});
    const std::filesystem::path target = destination / sample.directoryName;
    setFirstRunSampleDownloadError(std::nullopt);
    // Set before the first co_await, so that another press on the main thread finds it set.
    setIsDownloadingFirstRunSample(true);
    std::exception_ptr failure;
    // The lambda captures copies of the target and the file list but not `this`, so the worker can
    // finish its writes even if AppState is gone.
    auto download = offMain(
        *dependencies_.workerPool, [target, files = sample.files] { downloadFirstRunSample(target, files); },
        WorkerPool::Lane::longCommand);
    try {
        co_await download;
    } catch (...) {
        // Held rather than handled here, so that success and failure share the test of self and
        // the reset of the flag.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // The directory of an earlier successful download stays as it was, and so does the
        // Dockerfile path made from it.
        setFirstRunSampleDownloadError(describeFailure(failure));
    } else {
        setFirstRunSampleDownloadDirectory(target.string());
    }
    // Cleared last on both paths, so whoever reacts to the end of the download finds the error or
    // the directory already set.
    setIsDownloadingFirstRunSample(false);
}

} // namespace pallinor
