// MachineConfig: the boot settings of one Linux machine: virtual CPUs, memory, how the user's home folder is
// mounted, nested virtualization and an optional custom kernel. Defaults come from the host (half its cores,
// at least 4; half its memory, at least 1 gibibyte). Every value made is validated: at least 1 CPU and at least
// 1 gibibyte. An immutable value, safe to share between threads. Failures throw ContainerRuntimeError
// (invalidArgument) with the texts below, Measurement::ParseError for a size text, DecodingError for JSON,
// FilePathError or std::filesystem::filesystem_error from the file system.
//   const MachineConfig settings = MachineConfig::defaultConfig().with({{"cpus", "6"}, {"memory", "8g"}});
//   MachineConfig::validateKernelPath("vmlinux");   // the absolute path of a readable, non-empty file
#pragma once

#include "ContainerPersistence/HostFacts.h"
#include "ContainerPersistence/MemorySize.h"
#include "ContainerPersistence/RecordDecoder.h"
#include "app/base/FilePath.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerPersistence {

// Coded as its case name, which is also what the application shows.
enum class HomeMountOption { ro, rw, none };

std::string_view homeMountText(HomeMountOption option);
std::optional<HomeMountOption> homeMountFromText(std::string_view text);
void fromJSON(const pallinor::ValueReader& value, HomeMountOption& option);
pallinor::Json toJSON(HomeMountOption option);

class MachineConfig {
public:
    struct SettableKey {
        std::string name;
        std::string valueName;
        std::string description;
    };

    // A missing cpus, memory or homeMount takes its default, a missing virtualization is false and a missing
    // kernelPath means the system's kernel. Throws the validation errors.
    MachineConfig(std::optional<std::int64_t> cpus, std::optional<MemorySize> memory,
                  std::optional<HomeMountOption> homeMount, std::optional<bool> virtualization,
                  std::optional<pallinor::FilePath> kernelPath);

    // The real host's defaults, made once.
    static const MachineConfig& defaultConfig();
    // Read from the host on every call.
    static std::int64_t defaultCPUs(const HostFacts& host = systemHostFacts());
    static MemorySize defaultMemory(const HostFacts& host = systemHostFacts());
    static constexpr HomeMountOption defaultHomeMount = HomeMountOption::rw;

    static const std::vector<SettableKey>& settableKeys();
    // One line per settable key: "name=<value>", blanks up to 24 characters (at least one), the description.
    static std::string helpText();

    std::int64_t cpus() const { return cpus_; }
    const MemorySize& memory() const { return memory_; }
    HomeMountOption homeMount() const { return homeMount_; }
    bool virtualization() const { return virtualization_; }
    const std::optional<pallinor::FilePath>& kernelPath() const { return kernelPath_; }

    // These settings with the named ones changed from their texts, validated again; this value never changes.
    MachineConfig with(const std::map<std::string, std::string>& changes) const;

    // The absolute path of an existing, readable, non-empty file; relative texts are taken against the working
    // directory.
    static pallinor::FilePath validateKernelPath(std::string_view text, const HostFacts& host = systemHostFacts());

    static MachineConfig decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

private:
    void validate() const;

    std::int64_t cpus_;
    MemorySize memory_;
    HomeMountOption homeMount_;
    bool virtualization_;
    std::optional<pallinor::FilePath> kernelPath_;
};

} // namespace ContainerPersistence
