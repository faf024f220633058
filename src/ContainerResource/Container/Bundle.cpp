/*
 * Lays out a container's folder and reads its files back. create() fills the folder in a fixed
 * order: kernel, initial file system, configuration, root file system, options. Records travel
 * through write() and load(), which turn them to and from JSON text at a path that filePath()
 * derives from the one stored folder. Since the members keep no other state, two Bundle values for
 * the same folder see each other's writes.
 */
#include "ContainerResource/Container/Bundle.h"

#include "ContainerResource/Common/BundleFiles.h"
#include "ContainerResource/Common/FileClone.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/FileURL.h"

#include "app/base/AtomicFile.h"
#include "app/base/FilePath.h"

namespace ContainerResource {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view configFile = "config.json";
constexpr std::string_view kernelBinary = "kernel.bin";
constexpr std::string_view kernelFile = "kernel.json";
constexpr std::string_view initialFilesystemImage = "initfs.ext4";
constexpr std::string_view rootfsImage = "rootfs.ext4";
constexpr std::string_view rootfsFile = "rootfs.json";
constexpr std::string_view optionsFile = "options.json";
constexpr std::string_view bootlogFile = "vminitd.log";

// A caller must never pass anything but an ext4 block image; the check names which part is wrong.
void requireExt4Block(const Filesystem& filesystem) {
    using Code = Cofferly::ContainerRuntimeError::Code;
    if (!filesystem.isBlock()) {
        throw Cofferly::ContainerRuntimeError(Code::invalidArgument, "invalid filesystem type for initial filesystem");
    }
    const auto* block = std::get_if<Filesystem::FSType::Block>(&filesystem.type.value);
    const auto* volume = std::get_if<Filesystem::FSType::Volume>(&filesystem.type.value);
    // When the variant holds no Block, volume is dereferenced unchecked, so this line relies on
    // isBlock() having let through nothing but Block and Volume.
    if ((block ? block->format : volume->format) != "ext4") {
        throw Cofferly::ContainerRuntimeError(Code::invalidArgument,
                                              "ext4 is the only supported format for initial filesystem");
    }
}

} // namespace

// Fixing the absolute path here keeps the bundle on the same folder if the process later changes
// its working directory.
Bundle::Bundle(const fs::path& path)
    : path_(pallinor::absoluteFilePath(path.string())) {}

Bundle Bundle::create(const fs::path& path, const Filesystem& initialFilesystem, const Cofferly::GuestKernel& kernel,
                      const std::optional<ContainerConfiguration>& containerConfiguration,
                      const std::optional<Filesystem>& containerRootFilesystem,
                      const std::optional<ContainerCreateOptions>& options) {
    const Bundle bundle(path);
    fs::create_directories(bundle.path_);

    const fs::path kernelCopy = bundle.filePath(kernelBinary);
    cloneItem(kernel.filePath(), kernelCopy);
    // Only the path changes, so "kernel.json" keeps the caller's other kernel settings but points
    // at the bundle's own copy rather than the source file.
    Cofferly::GuestKernel copied = kernel;
    copied.path = Cofferly::fileURL(kernelCopy.string());
    bundle.write(kernelFile, copied);

    // This check runs after the kernel step, so a refused image leaves a folder that already holds
    // "kernel.bin" and "kernel.json".
    requireExt4Block(initialFilesystem);
    (void)initialFilesystem.clone(bundle.filePath(initialFilesystemImage).string());

    if (containerConfiguration) {
        bundle.set(*containerConfiguration);
    }
    // The override wins when both are given: containerRootFilesystem is then ignored, no
    // "rootfs.ext4" is made, and the configuration's readOnly flag does not touch the override's
    // options.
    if (options && options->rootFsOverride) {
        bundle.setContainerRootFs(*options->rootFsOverride);
    } else if (containerRootFilesystem) {
        bundle.cloneContainerRootFs(*containerRootFilesystem,
                                    containerConfiguration ? containerConfiguration->readOnly : false);
    }
    if (options) {
        bundle.write(optionsFile, *options);
    }
    return bundle;
}

fs::path Bundle::bootlog() const {
    return filePath(bootlogFile);
}

// Gives the path even when an override is in use and no image was cloned there.
fs::path Bundle::containerRootfsBlock() const {
    return filePath(rootfsImage);
}

// The format can be a constant because create() accepts nothing but ext4 for this image.
Filesystem Bundle::initialFilesystem() const {
    return Filesystem::block("ext4", filePath(initialFilesystemImage).string(), "/", {"ro"}, Filesystem::CacheMode::on,
                             Filesystem::SyncMode::fsync);
}

// Throws for a bundle created with neither an override nor a root file system until one is set, as
// "rootfs.json" does not exist before that.
Filesystem Bundle::containerRootfs() const {
    return load<Filesystem>(rootfsFile);
}

Cofferly::GuestKernel Bundle::kernel() const {
    return load<Cofferly::GuestKernel>(kernelFile);
}

ContainerConfiguration Bundle::configuration() const {
    return load<ContainerConfiguration>(configFile);
}

void Bundle::setContainerRootFs(const Filesystem& filesystem) const {
    write(rootfsFile, filesystem);
}

void Bundle::cloneContainerRootFs(const Filesystem& cloning, bool readonly) const {
    Filesystem adjusted = cloning;
    // The namespace is spelled out because the bool parameter hides the function of the same name.
    // With readonly true, options {"noatime"} become {"noatime", "ro"}.
    if (readonly && !ContainerResource::readonly(adjusted.options)) {
        adjusted.options.emplace_back("ro");
    }
    // The clone finishes before the record is written, so a failed clone leaves "rootfs.json" as
    // it was.
    setContainerRootFs(adjusted.clone(containerRootfsBlock().string()));
}

// Replaces the whole record without merging. Callers that load, change and set at the same time
// must take turns, or the last one wins.
void Bundle::set(const ContainerConfiguration& configuration) const {
    write(configFile, configuration);
}

void Bundle::writeJSON(std::string_view fileName, const pallinor::Json& json) const {
    // Never makes folders: a write after deleteBundle() fails instead of leaving a bundle without its images.
    pallinor::replaceFile(filePath(fileName), pallinor::dumpJson(json), pallinor::FileMode::exactly(0600));
}

fs::path Bundle::filePath(std::string_view fileName) const {
    return path_ / fileName;
}

void Bundle::deleteBundle() const {
    removeBundleFolder(path_);
}

std::string Bundle::readText(std::string_view fileName) const {
    return readBundleFile(filePath(fileName));
}

} // namespace ContainerResource
