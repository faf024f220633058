// ImageBuildLogs: the saved build logs of the images the application built: per image and runtime, a copy of the
// Dockerfile and the build's whole output, in <base>/<runtime>/<image folder>/ as "Dockerfile" and "build.txt".
// Every call goes to the disk and keeps nothing open or cached, so any number of stores may work on the same
// folders; files are replaced atomically, so a reader sees the old or the new file whole. Calls block and
// throw: LogError for the cases it names, std::filesystem errors (std::system_error) for the rest. Any thread;
// concurrent saves of one image leave the last one.
//   ImageBuildLogs logs;                                  // $XDG_DATA_HOME/Pallinor/images
//   logs.saveBuildLog("sha256:0f3c", ObjectCreatorCommand::docker, "/src/Dockerfile", output);
//   if (auto saved = logs.loadBuildLog("sha256:0f3c", ObjectCreatorCommand::docker)) show(saved->buildOutput);
#pragma once

#include "app/model/ObjectCreatorCommand.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pallinor {

class ImageBuildLogs {
public:
    class LogError : public std::exception {
    public:
        enum class Kind {
            invalidImageID,
            dockerfileNotFound,
            failedToReadDockerfile,
            failedToCreateDirectory,
            failedToWriteFile,
            applicationSupportNotFound,
        };

        // `detail` is the identifier or path the case names, kept unchanged in the text.
        LogError(Kind kind, std::string detail);

        Kind kind() const { return kind_; }
        const std::string& detail() const { return detail_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        Kind kind_;
        std::string detail_;
        std::string description_;
    };

    struct BuildLogData {
        std::string dockerfile;
        std::string buildOutput;

        bool operator==(const BuildLogData&) const = default;
    };

    // Without a base folder the store uses defaultBaseDirectory(), or fails with applicationSupportNotFound
    // when there is none. Making a store touches no file.
    explicit ImageBuildLogs(std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    // Copies the Dockerfile's text and stores the output, replacing an earlier log of the image.
    void saveBuildLog(std::string_view imageID, ObjectCreatorCommand runtime, const std::string& dockerfilePath,
                      std::string_view buildOutput) const;
    // Nothing unless both files are there.
    std::optional<BuildLogData> loadBuildLog(std::string_view imageID, ObjectCreatorCommand runtime) const;
    // Both files exist; false for anything that fails.
    bool hasSavedLogs(std::string_view imageID, ObjectCreatorCommand runtime) const noexcept;
    // Nothing to delete is no error.
    void deleteBuildLog(std::string_view imageID, ObjectCreatorCommand runtime) const;
    // Removes every image folder of the runtime that belongs to none of the identifiers; plain files and hidden
    // entries stay, and a folder that cannot be removed is passed over. Only for a list fetched successfully:
    // the store cannot tell a runtime without images from a listing that failed.
    void cleanUpOrphanedLogs(const std::set<std::string>& validImageIDs, ObjectCreatorCommand runtime) const;
    // Removes the base folder with everything in it.
    void clearAllBuildLogs() const;

    // $XDG_DATA_HOME/Pallinor/images, else ~/.local/share/Pallinor/images; nothing when neither is absolute.
    static std::optional<std::filesystem::path> defaultBaseDirectory();
    // The image folder's name: each of : / \ ? % * | " < > and NUL becomes one underscore, and "." and ".."
    // become "_" and "__". Not one-to-one.
    static std::string folderName(std::string_view imageID);

private:
    std::filesystem::path baseDirectory() const;
    std::filesystem::path imageDirectory(std::string_view imageID, ObjectCreatorCommand runtime) const;

    std::optional<std::filesystem::path> baseDirectoryOverride_;
};

} // namespace pallinor
