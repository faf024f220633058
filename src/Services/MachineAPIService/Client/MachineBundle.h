// MachineBundle: one machine's folder on disk: its definition with its creation date ("config.json"), its boot
// settings ("boot-config.json"), its root file system ("rootfs.ext4", described by "rootfs.json"), the programs
// its guest runs at start ("sbin.machine/init", "sbin.machine/create-user.sh"), the first-start marker
// ("machine.initialized") and where its two logs go. The value holds only the path; every member works on the
// files when called, nothing is cached or locked, and callers serialize the operations on one bundle. JSON
// files are compact and replaced atomically with the process's default mode; copies never replace a file and
// keep their source's mode. A step that fails ends an operation and nothing before it is undone. File errors
// throw std::filesystem::filesystem_error or std::system_error, JSON errors DecodingError (or the records' own
// ContainerRuntimeError); a marker that cannot be made throws ContainerRuntimeError(internalError).
//   const MachineBundle bundle = MachineBundle::create(folder, machine, resourceRoot, std::nullopt, settings);
//   bundle.setMachineRootFs(imageRootfs, false);
//   if (bundle.initialized()) ...
#pragma once

#include "Services/MachineAPIService/Client/MachineConfiguration.h"
#include "Services/MachineAPIService/Client/MachineResources.h"

#include "ContainerPersistence/JsonRecordDecoder.h"
#include "ContainerPersistence/MachineConfig.h"
#include "ContainerResource/Container/Filesystem.h"

#include "app/base/Date.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace MachineAPIClient {

struct MachineBundle {
    static constexpr std::string_view sbinDirectory = "sbin.machine";
    // Inside sbinDirectory.
    static constexpr std::string_view initFile = "init";
    static constexpr std::string_view initializedFile = "machine.initialized";
    static constexpr std::string_view bootConfigFile = "boot-config.json";

    std::filesystem::path path;

    // Only stores the path.
    explicit MachineBundle(std::filesystem::path bundlePath);

    // Makes the folder (parents too; an existing one is fine), writes "config.json" dated now and
    // "boot-config.json", makes "sbin.machine", copies the resource root's "init" there, then writes the
    // resources' set-up script (mode 0755) or copies the resource root's "create-user.sh", and makes an empty
    // marker. The root file system is left to setMachineRootFs.
    static MachineBundle create(const std::filesystem::path& bundlePath,
                                const MachineConfiguration& machineConfiguration,
                                const std::filesystem::path& resourceRoot,
                                const std::optional<MachineResources>& resources,
                                const ContainerPersistence::MachineConfig& bootConfig);
    // Brings the guest's programs up to date in a bundle that may be missing or in any state: "init" is always
    // replaced by the resource root's, "create-user.sh" and the marker only made when missing.
    static void sync(const std::filesystem::path& bundlePath, const std::filesystem::path& resourceRoot);

    std::filesystem::path bootLog() const;
    std::filesystem::path stdioLog() const;
    std::filesystem::path filePath(std::string_view name) const;

    // "config.json", or its older form: a bare definition without a creation date.
    MachineConfiguration configuration() const;
    std::optional<pallinor::Date> createdDate() const;
    ContainerPersistence::MachineConfig bootConfig() const;
    ContainerResource::Filesystem machineRootfs() const;
    // The bytes allocated on disk for "rootfs.ext4"; none when it is missing or cannot be looked at.
    std::optional<std::uint64_t> diskSize() const;
    // The marker is valid UTF-8 text that begins with "1"; false for anything else, a missing file included.
    bool initialized() const;

    template<class Record>
    Record load(std::string_view name) const {
        const pallinor::Json document = pallinor::parseJson(readFile(name));
        if constexpr (requires(const ContainerPersistence::Decoder& decoder) { Record::decode(decoder); }) {
            return ContainerPersistence::readJsonRecord<Record>(document);
        } else {
            return pallinor::readJson<Record>(document);
        }
    }

    template<class Value>
    void write(std::string_view name, const Value& value) const {
        writeJSON(name, pallinor::writeJson(value));
    }

    // Keeps the stored creation date; a "config.json" that cannot be read loses it, without an error.
    void set(const MachineConfiguration& configuration) const;
    void set(const ContainerPersistence::MachineConfig& bootConfig) const;
    // Copies the entry's image to "rootfs.ext4" (never over an existing one) and records the copy in
    // "rootfs.json", with "ro" added once when readonly is true; a failed copy leaves "rootfs.json" alone.
    void setMachineRootFs(const ContainerResource::Filesystem& cloning, bool readonly) const;
    // Removes the folder with everything in it; fails when there is no folder.
    void deleteBundle() const;

private:
    std::string readFile(std::string_view name) const;
    void writeJSON(std::string_view name, const pallinor::Json& json) const;
};

} // namespace MachineAPIClient
