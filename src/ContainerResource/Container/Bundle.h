// Bundle: one container's folder on disk: its configuration ("config.json"), the guest kernel it boots
// ("kernel.bin", described by "kernel.json"), its initial file system ("initfs.ext4"), its root file system
// ("rootfs.ext4", described by "rootfs.json"), its create options ("options.json") and where the guest init
// writes its boot log ("vminitd.log"). The value holds only the folder's path, made absolute when it is built;
// every member works on the files when it is called, and nothing is cached or locked. JSON files are replaced
// atomically (mode 0600), so a crash never leaves one half written, and never into a folder that is gone: only
// create() makes the folder. Calls block; file errors throw
// std::filesystem::filesystem_error (or std::system_error from a write), JSON errors DecodingError.
//   const Bundle bundle = Bundle::create(folder, initfs, kernel, config);
//   const ContainerConfiguration config = bundle.configuration();
//   bundle.deleteBundle();
#pragma once

#include "ContainerResource/Container/ContainerConfiguration.h"
#include "ContainerResource/Container/ContainerOptions.h"
#include "ContainerResource/Container/Filesystem.h"

#include "Cofferly/GuestKernel.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ContainerResource {

class Bundle {
public:
    // Nothing on disk is looked at or made. Throws FilePathError when a relative path meets an unreadable
    // working directory.
    explicit Bundle(const std::filesystem::path& path);

    // Makes the folder (parents too; an existing one is fine), copies the kernel (never over an existing
    // "kernel.bin") and writes "kernel.json" naming the copy; then wants initialFilesystem to be a block image
    // of format "ext4" (else ContainerRuntimeError invalidArgument), clones it to "initfs.ext4" and writes what
    // else is given. A rootFsOverride in the options is written as "rootfs.json" in place of cloning
    // containerRootFilesystem. The first failure ends it; what was written before stays.
    static Bundle create(const std::filesystem::path& path, const Filesystem& initialFilesystem,
                         const Cofferly::GuestKernel& kernel,
                         const std::optional<ContainerConfiguration>& containerConfiguration = std::nullopt,
                         const std::optional<Filesystem>& containerRootFilesystem = std::nullopt,
                         const std::optional<ContainerCreateOptions>& options = std::nullopt);

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path bootlog() const;
    std::filesystem::path containerRootfsBlock() const;
    // The block mount of "initfs.ext4" at "/", read-only; made without reading any file.
    Filesystem initialFilesystem() const;

    Filesystem containerRootfs() const;
    Cofferly::GuestKernel kernel() const;
    ContainerConfiguration configuration() const;

    void setContainerRootFs(const Filesystem& filesystem) const;
    // Clones the image of `cloning` to "rootfs.ext4" (never over an existing one) and records the copy in
    // "rootfs.json", with "ro" added once when readonly is true.
    void cloneContainerRootFs(const Filesystem& cloning, bool readonly) const;
    void set(const ContainerConfiguration& configuration) const;

    template<class Value>
    void write(std::string_view fileName, const Value& value) const {
        writeJSON(fileName, value.toJSON());
    }

    template<class Record>
    Record load(std::string_view fileName) const {
        return pallinor::decodeJson<Record>(readText(fileName));
    }

    // The location of a file of the bundle, whether it exists or not.
    std::filesystem::path filePath(std::string_view fileName) const;

    // Removes the folder with everything in it; fails when there is no folder to remove.
    void deleteBundle() const;

private:
    void writeJSON(std::string_view fileName, const pallinor::Json& json) const;
    std::string readText(std::string_view fileName) const;

    std::filesystem::path path_;
};

} // namespace ContainerResource
