/*
 * Keeps each image's Dockerfile copy and build output as two files on disk, and finds and removes
 * them again. An image ID and a runtime go through imageDirectory to become one folder path;
 * saving, loading, probing and deleting a single log start there, so they agree on the place. The
 * clean-up works one level higher, on the runtime's folder, and compares the names it finds with
 * folderName of the IDs to keep. Clearing removes the base folder itself. The one member is the
 * optional base override; without it the environment is consulted anew on each call.
 */
#include "app/model/ImageBuildLogs.h"

#include "app/base/AtomicFile.h"
#include "app/base/Utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace pallinor {

namespace {

namespace fs = std::filesystem;

// Saving, loading and probing share these two names. Changing one makes logs already on disk count
// as missing, since loading asks for both files.
constexpr const char* dockerfileName = "Dockerfile";
constexpr const char* buildOutputName = "build.txt";

// The detail is appended directly, so prefixes that expect one end in a colon and a blank. The
// missing base folder is thrown with an empty detail, and its text stands alone.
std::string_view descriptionPrefix(ImageBuildLogs::LogError::Kind kind) {
    using Kind = ImageBuildLogs::LogError::Kind;
    switch (kind) {
    case Kind::invalidImageID:
        return "Invalid image ID: ";
    case Kind::dockerfileNotFound:
        return "Dockerfile not found at: ";
    case Kind::failedToReadDockerfile:
        return "Failed to read Dockerfile at: ";
    case Kind::failedToCreateDirectory:
        return "Failed to create directory at: ";
    case Kind::failedToWriteFile:
        return "Failed to write file at: ";
    case Kind::applicationSupportNotFound:
        return "Application Support directory not found";
    }
    // The switch has no default, so a compiler can warn when a new kind lacks a text. Only a value
    // outside the enumerators gets here.
    return "Build log error: ";
}

// Something at the path, a dangling symbolic link included.
bool somethingAt(const fs::path& path) {
    // symlink_status looks at the link itself, where fs::exists on the path would follow it and
    // report a dangling link as absent.
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// The whole file as UTF-8; nothing when it cannot be read or is not UTF-8, with the reason in `error`.
std::optional<std::string> readUtf8File(const fs::path& path, std::error_code& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // errno is read at once, before another library call can change it.
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    std::size_t count = 0;
    // fread returns 0 both at the end of the file and on an error; ferror below tells the two
    // apart.
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
    }
    // A folder opens but cannot be read.
    const bool failed = std::ferror(file) != 0;
    // Taken before fclose, which may set errno itself.
    const int reason = errno;
    std::fclose(file);
    if (failed) {
        // An error code of 0 would mean success, so EIO stands in when errno was not set.
        error = std::error_code(reason != 0 ? reason : EIO, std::generic_category());
        return std::nullopt;
    }
    // Checked on the whole text and not per chunk, because a character may straddle the border
    // between two reads of 65536 bytes.
    if (!isValidUtf8(text)) {
        error = std::make_error_code(std::errc::illegal_byte_sequence);
        return std::nullopt;
    }
    return text;
}

// For files just seen to exist: failing to read one is thrown as an error, not reported as an
// absent log.
std::string readSavedFile(const fs::path& path) {
    std::error_code error;
    std::optional<std::string> text = readUtf8File(path, error);
    if (!text) {
        throw fs::filesystem_error("Could not read the saved build log", path, error);
    }
    // The content of an optional is not moved implicitly on return; without the move the whole
    // text would be copied.
    return std::move(*text);
}

} // namespace

// description_ is built from the member detail_, since the parameter has been moved from by then.
// This relies on detail_ being declared before description_, as members are initialised in
// declaration order.
ImageBuildLogs::LogError::LogError(Kind kind, std::string detail)
    : kind_(kind)
    , detail_(std::move(detail))
    , description_(std::string(descriptionPrefix(kind)) + detail_) {}

ImageBuildLogs::ImageBuildLogs(std::optional<std::filesystem::path> baseDirectory)
    : baseDirectoryOverride_(std::move(baseDirectory)) {}

// An unset, empty or relative variable is passed over: with XDG_DATA_HOME set to "data", HOME
// decides. A relative base would make the store depend on the process's working directory.
std::optional<std::filesystem::path> ImageBuildLogs::defaultBaseDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && fs::path(dataHome).is_absolute()) {
        return fs::path(dataHome) / "Pallinor" / "images";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && fs::path(home).is_absolute()) {
        return fs::path(home) / ".local" / "share" / "Pallinor" / "images";
    }
    return std::nullopt;
}

// Replaces characters one for one, so the length stays: "sha256:0f3c" becomes "sha256_0f3c". Two
// IDs can share a folder, as "a/b" and "a:b" both give "a_b". An empty ID gives an empty name,
// which imageDirectory rules out beforehand.
std::string ImageBuildLogs::folderName(std::string_view imageID) {
    // "." and ".." would name the runtime folder or the base folder itself, so deleting such an image's logs
    // would remove those of every image.
    if (imageID == "." || imageID == "..") {
        return std::string(imageID.size(), '_');
    }
    std::string name(imageID);
    for (char& c : name) {
        switch (c) {
        // A path cannot hold a NUL byte; the system call would cut the name there.
        case '\0':
        case ':':
        case '/':
        case '\\':
        case '?':
        case '%':
        case '*':
        case '|':
        case '"':
        case '<':
        case '>':
            c = '_';
            break;
        default:
            break;
        }
    }
    return name;
}

// The override wins without a look at the environment. Throws LogError when there is neither an
// override nor a default folder.
std::filesystem::path ImageBuildLogs::baseDirectory() const {
    if (baseDirectoryOverride_) {
        return *baseDirectoryOverride_;
    }
    std::optional<fs::path> folder = defaultBaseDirectory();
    if (!folder) {
        throw LogError(LogError::Kind::applicationSupportNotFound, {});
    }
    return std::move(*folder);
}

// An empty ID is refused because the path would then name the runtime's folder, and deleting that
// log would remove the logs of all its images.
std::filesystem::path ImageBuildLogs::imageDirectory(std::string_view imageID, ObjectCreatorCommand runtime) const {
    if (imageID.empty()) {
        throw LogError(LogError::Kind::invalidImageID, {});
    }
    return baseDirectory() / rawValue(runtime) / folderName(imageID);
}

// The folder is made before the Dockerfile is looked at, so a first save that fails on the
// Dockerfile leaves an empty folder. Loading sees neither file there and returns nothing.
void ImageBuildLogs::saveBuildLog(std::string_view imageID, ObjectCreatorCommand runtime,
                                  const std::string& dockerfilePath, std::string_view buildOutput) const {
    const fs::path folder = imageDirectory(imageID, runtime);
    if (!somethingAt(folder)) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            throw LogError(LogError::Kind::failedToCreateDirectory, folder.string());
        }
    }
    std::error_code ignored;
    // Any failure of this query, not just absence, ends up as dockerfileNotFound.
    if (!fs::exists(fs::path(dockerfilePath), ignored)) {
        throw LogError(LogError::Kind::dockerfileNotFound, dockerfilePath);
    }
    std::error_code readError;
    // The Dockerfile is read completely before either target is replaced, so a failure here leaves
    // an earlier log as it was.
    const std::optional<std::string> dockerfile = readUtf8File(dockerfilePath, readError);
    if (!dockerfile) {
        throw LogError(LogError::Kind::failedToReadDockerfile, dockerfilePath);
    }
    // Each file is replaced by itself, the Dockerfile first. If the second write fails, the new
    // Dockerfile stays next to whatever output was there before.
    for (const auto& [name, text] : {std::pair<const char*, std::string_view>{dockerfileName, *dockerfile},
                                     std::pair<const char*, std::string_view>{buildOutputName, buildOutput}}) {
        const fs::path target = folder / name;
        try {
            writeFileAtomically(target, text);
        } catch (const std::exception&) {
            throw LogError(LogError::Kind::failedToWriteFile, target.string());
        }
    }
}

std::optional<ImageBuildLogs::BuildLogData> ImageBuildLogs::loadBuildLog(std::string_view imageID,
                                                                         ObjectCreatorCommand runtime) const {
    const fs::path folder = imageDirectory(imageID, runtime);
    std::error_code ignored;
    if (!fs::exists(folder / dockerfileName, ignored) || !fs::exists(folder / buildOutputName, ignored)) {
        return std::nullopt;
    }
    BuildLogData data;
    // From here on a failure throws, even when a file vanished after the check above. The caller
    // can thus tell a log that is absent from one that is unreadable.
    data.dockerfile = readSavedFile(folder / dockerfileName);
    data.buildOutput = readSavedFile(folder / buildOutputName);
    return data;
}

bool ImageBuildLogs::hasSavedLogs(std::string_view imageID, ObjectCreatorCommand runtime) const noexcept {
    // imageDirectory throws for an empty ID or a missing base folder. The function is noexcept, so
    // an escaping exception would end the process.
    try {
        const fs::path folder = imageDirectory(imageID, runtime);
        std::error_code ignored;
        return fs::exists(folder / dockerfileName, ignored) && fs::exists(folder / buildOutputName, ignored);
    } catch (...) {
        return false;
    }
}

// An empty ID throws before anything is removed. A link in the folder's place is itself removed,
// as remove_all does not follow links.
void ImageBuildLogs::deleteBuildLog(std::string_view imageID, ObjectCreatorCommand runtime) const {
    const fs::path folder = imageDirectory(imageID, runtime);
    if (somethingAt(folder)) {
        fs::remove_all(folder);
    }
}

void ImageBuildLogs::cleanUpOrphanedLogs(const std::set<std::string>& validImageIDs,
                                         ObjectCreatorCommand runtime) const {
    const fs::path runtimeFolder = baseDirectory() / rawValue(runtime);
    if (!somethingAt(runtimeFolder)) {
        return;
    }
    // A folder name cannot be turned back into its ID, so the valid IDs are mapped forward to
    // names. Where several IDs share a name, one valid ID is enough to keep the folder. With an
    // empty set no name is protected.
    std::set<std::string> keptNames;
    for (const std::string& imageID : validImageIDs) {
        keptNames.insert(folderName(imageID));
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(runtimeFolder)) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        // A symbolic link is no image folder, wherever it points.
        if (name.starts_with('.') || !fs::is_directory(entry.symlink_status(error)) || keptNames.contains(name)) {
            continue;
        }
        // The overload with an error code does not throw on a file system failure, so the loop
        // goes on to the next entry.
        fs::remove_all(entry.path(), error);
    }
}

// Takes the logs of all runtimes together. A later save makes the folders anew, because
// create_directories also creates missing parents.
void ImageBuildLogs::clearAllBuildLogs() const {
    const fs::path folder = baseDirectory();
    if (somethingAt(folder)) {
        fs::remove_all(folder);
    }
}

} // namespace pallinor
