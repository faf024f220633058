/*
 * Turns a folder into a machine's stored state and back: records go out as JSON through write and
 * writeJSON and come back through load or readPersisted, while the guest's programs are put in as
 * plain files. Paths come from filePath, or from sbinPath in the static create and sync, and no
 * file content is kept between calls, so a getter sees what the last write left. create lays down
 * everything but the root file system, which setMachineRootFs adds afterwards; sync later
 * refreshes the programs and the marker without touching the JSON files.
 */
#include "Services/MachineAPIService/Client/MachineBundle.h"

#include "ContainerResource/Common/BundleFiles.h"
#include "ContainerResource/Common/DateCoding.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "app/base/AtomicFile.h"
#include "app/base/DecodingError.h"
#include "app/base/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MachineAPIClient {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view configFile = "config.json";
constexpr std::string_view rootfsBlockFile = "rootfs.ext4";
constexpr std::string_view rootfsFile = "rootfs.json";
constexpr std::string_view bootLogFile = "vminitd.log";
constexpr std::string_view stdioLogFile = "stdio.log";
constexpr std::string_view userSetupFile = "create-user.sh";

// What "config.json" holds: the definition and, since bundles were dated, when the machine was made.
struct PersistedMachineConfig {
    MachineConfiguration configuration;
    std::optional<pallinor::Date> createdDate;

    static PersistedMachineConfig fromJSON(const pallinor::ObjectReader& reader) {
        return PersistedMachineConfig{.configuration = reader.required<MachineConfiguration>("configuration"),
                                      .createdDate = ContainerResource::readOptionalDate(reader, "createdDate")};
    }

    pallinor::Json toJSON() const {
        return pallinor::ObjectWriter()
            .set("configuration", configuration)
            .setOptional("createdDate", ContainerResource::optionalDateJSON(createdDate))
            .take();
    }
};

// Tries the dated form first and the bare definition second. A bare file has "id" and "image" at
// its top level but no "configuration", so the required read of the first attempt throws and the
// same text is decoded again. The file is read outside the try, so a read error goes straight to
// the caller and is not taken for the older form.
PersistedMachineConfig readPersisted(const MachineBundle& bundle) {
    const std::string text = ContainerResource::readBundleFile(bundle.filePath(configFile));
    try {
        return pallinor::decodeJson<PersistedMachineConfig>(text);
    } catch (const pallinor::DecodingError&) {
    } catch (const Cofferly::ContainerRuntimeError&) {
    }
    // Bundles made before the creation date was kept hold the bare definition; its error is the one reported.
    return PersistedMachineConfig{.configuration = pallinor::decodeJson<MachineConfiguration>(text),
                                  .createdDate = std::nullopt};
}

fs::path sbinPath(const fs::path& bundle, std::string_view name) {
    return bundle / MachineBundle::sbinDirectory / name;
}

// The marker is made empty (emptied when it exists); it is not a JSON file, so it is not written atomically.
void createMarker(const fs::path& bundle) {
    const fs::path marker = bundle / MachineBundle::initializedFile;
    // O_TRUNC empties a marker that already says "1", after which initialized() is false again; a
    // caller that must keep the state has to look for the file first.
    const int descriptor = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::internalError,
                                              "failed to create " + marker.string());
    }
    ::close(descriptor);
}

} // namespace

MachineBundle::MachineBundle(fs::path bundlePath)
    : path(std::move(bundlePath)) {}

MachineBundle MachineBundle::create(const fs::path& bundlePath, const MachineConfiguration& machineConfiguration,
                                    const fs::path& resourceRoot, const std::optional<MachineResources>& resources,
                                    const ContainerPersistence::MachineConfig& bootConfig) {
    const MachineBundle bundle(bundlePath);
    fs::create_directories(bundlePath);
    bundle.write(configFile,
                 PersistedMachineConfig{.configuration = machineConfiguration, .createdDate = pallinor::Date::now()});
    bundle.set(bootConfig);
    fs::create_directories(bundlePath / sbinDirectory);
    // Without options copy_file throws when its target exists, so a second create on the same
    // folder ends here, with both JSON files already rewritten.
    fs::copy_file(resourceRoot / initFile, sbinPath(bundlePath, initFile));
    if (resources && resources->setupScript) {
        // The script is text in memory, with no source file whose mode a copy could keep, so its
        // execute permission has to be given here.
        pallinor::replaceFile(sbinPath(bundlePath, userSetupFile), *resources->setupScript,
                              pallinor::FileMode::exactly(0755));
    } else {
        fs::copy_file(resourceRoot / userSetupFile, sbinPath(bundlePath, userSetupFile));
    }
    // Made last, so a create that fails at an earlier step has not made or emptied a marker.
    createMarker(bundlePath);
    return bundle;
}

void MachineBundle::sync(const fs::path& bundlePath, const fs::path& resourceRoot) {
    fs::create_directories(bundlePath);
    fs::create_directories(bundlePath / sbinDirectory);
    // A script already there is kept: it may be the one create wrote from the machine's own
    // resources, which the resource root's copy would lose.
    if (!fs::exists(sbinPath(bundlePath, userSetupFile))) {
        fs::copy_file(resourceRoot / userSetupFile, sbinPath(bundlePath, userSetupFile));
    }
    // The old program has to go first because copy_file refuses an existing target; remove just
    // returns false when there is none. If the copy then fails, the bundle has no "init" until a
    // later sync succeeds.
    fs::remove(sbinPath(bundlePath, initFile));
    fs::copy_file(resourceRoot / initFile, sbinPath(bundlePath, initFile));
    // Calling createMarker on an existing marker would empty it and make an initialized machine
    // look new.
    if (!fs::exists(bundlePath / initializedFile)) {
        createMarker(bundlePath);
    }
}

fs::path MachineBundle::bootLog() const {
    return filePath(bootLogFile);
}

fs::path MachineBundle::stdioLog() const {
    return filePath(stdioLogFile);
}

fs::path MachineBundle::filePath(std::string_view name) const {
    return path / name;
}

MachineConfiguration MachineBundle::configuration() const {
    return readPersisted(*this).configuration;
}

std::optional<pallinor::Date> MachineBundle::createdDate() const {
    return readPersisted(*this).createdDate;
}

ContainerPersistence::MachineConfig MachineBundle::bootConfig() const {
    return load<ContainerPersistence::MachineConfig>(bootConfigFile);
}

ContainerResource::Filesystem MachineBundle::machineRootfs() const {
    return load<ContainerResource::Filesystem>(rootfsFile);
}

std::optional<std::uint64_t> MachineBundle::diskSize() const {
    struct stat status {};
    if (::stat(filePath(rootfsBlockFile).c_str(), &status) != 0) {
        return std::nullopt;
    }
    // st_blocks counts units of 512 bytes whatever the file system's block size. A sparse 1 GiB
    // image with 2048 such blocks allocated gives 2048 * 512 = 1048576 bytes, not its full length.
    return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

bool MachineBundle::initialized() const {
    try {
        const std::string text = readFile(initializedFile);
        // Only the first character decides: "1" and "1\n" are true, while the empty marker from
        // createMarker and "01" are false.
        return pallinor::isValidUtf8(text) && text.starts_with('1');
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

void MachineBundle::set(const MachineConfiguration& configuration) const {
    std::optional<pallinor::Date> createdDate;
    try {
        // The date must be fetched before the write below replaces the only file that holds it. An
        // older bare definition yields no date and is rewritten in the newer form.
        createdDate = readPersisted(*this).createdDate;
    } catch (const std::exception&) {
        // A definition that cannot be read is replaced; only its date is lost.
    }
    write(configFile, PersistedMachineConfig{.configuration = configuration, .createdDate = createdDate});
}

void MachineBundle::set(const ContainerPersistence::MachineConfig& bootConfig) const {
    write(bootConfigFile, bootConfig);
}

void MachineBundle::setMachineRootFs(const ContainerResource::Filesystem& cloning, bool readonly) const {
    ContainerResource::Filesystem adjusted = cloning;
    if (readonly && !ContainerResource::readonly(adjusted.options)) {
        adjusted.options.emplace_back("ro");
    }
    // clone runs while the argument is evaluated, so the image copy exists before the record that
    // describes it is written.
    write(rootfsFile, adjusted.clone(filePath(rootfsBlockFile).string()));
}

void MachineBundle::deleteBundle() const {
    ContainerResource::removeBundleFolder(path);
}

std::string MachineBundle::readFile(std::string_view name) const {
    return ContainerResource::readBundleFile(filePath(name));
}

void MachineBundle::writeJSON(std::string_view name, const pallinor::Json& json) const {
    pallinor::replaceFile(filePath(name), pallinor::dumpJson(json), pallinor::FileMode::systemDefault());
}

} // namespace MachineAPIClient
