/*
 * Builds, changes, reads and writes machine settings, with one constructor as the gate: decode()
 * and with() gather their values and pass them to it, where defaults are filled in and validate()
 * runs. with() works from texts keyed by the names in settableKeys(), while decode() and toJSON()
 * use the JSON keys, which differ for "home-mount" (homeMount) and "kernel" (kernelPath).
 * validateKernelPath() stands apart: it looks at the file system, and neither the constructor nor
 * with() calls it.
 */
#include "ContainerPersistence/MachineConfig.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerPersistence/Parsers.h"
#include "app/base/DecimalInteger.h"
#include "app/base/JsonWriter.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ContainerPersistence {
namespace {

using Cofferly::ContainerRuntimeError;

// The smallest memory validate() accepts, and the unit in which defaultMemory() counts.
constexpr std::uint64_t oneGibibyte = 1073741824;
constexpr std::size_t helpColumn = 24;

[[noreturn]] void failInvalid(std::string message) {
    throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument, std::move(message));
}

std::string joined(const std::vector<std::string>& texts) {
    std::string result;
    for (const std::string& text : texts) {
        result += (result.empty() ? "" : ", ") + text;
    }
    return result;
}

// Gathers every unknown name before failing, so one error reports them all, in the sorted order of
// the map.
void requireSettableNames(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> valid;
    for (const MachineConfig::SettableKey& key : MachineConfig::settableKeys()) {
        valid.push_back(key.name);
    }
    std::vector<std::string> unknown;
    for (const auto& [name, text] : changes) {
        if (std::find(valid.begin(), valid.end(), name) == valid.end()) {
            unknown.push_back(name);
        }
    }
    if (!unknown.empty()) {
        failInvalid("unknown fields '" + joined(unknown) + "'. Valid: " + joined(valid));
    }
}

// Null means the key was not named, which differs from a key named with an empty text; "kernel"
// depends on that difference. The pointer is into the map and lives no longer than it.
const std::string* find(const std::map<std::string, std::string>& changes, const std::string& name) {
    const auto change = changes.find(name);
    return change == changes.end() ? nullptr : &change->second;
}

[[noreturn]] void failFileSystem(const std::string& path, std::error_code error) {
    throw std::filesystem::filesystem_error("cannot read the attributes of the kernel binary", path, error);
}

} // namespace

std::string_view homeMountText(HomeMountOption option) {
    switch (option) {
    case HomeMountOption::ro:
        return "ro";
    case HomeMountOption::rw:
        return "rw";
    case HomeMountOption::none:
        break;
    }
    return "none";
}

// Searches with homeMountText() itself, so the two directions cannot disagree. The match is exact:
// "RO" gives nullopt. A new option must be added to this list as well as to the switch above.
std::optional<HomeMountOption> homeMountFromText(std::string_view text) {
    for (const HomeMountOption option : {HomeMountOption::ro, HomeMountOption::rw, HomeMountOption::none}) {
        if (homeMountText(option) == text) {
            return option;
        }
    }
    return std::nullopt;
}

void fromJSON(const pallinor::ValueReader& value, HomeMountOption& option) {
    const std::string text = value.read<std::string>();
    const std::optional<HomeMountOption> read = homeMountFromText(text);
    if (!read) {
        // The assignment below relies on fail() not returning, as read is empty here.
        value.fail(pallinor::DecodingError::Kind::dataCorrupted, "unknown home mount option '" + text + "'");
    }
    option = *read;
}

pallinor::Json toJSON(HomeMountOption option) {
    return std::string(homeMountText(option));
}

// The host is asked only for a value that is missing, which is why cpus and memory use a
// conditional and not value_or, whose argument would be evaluated each time.
MachineConfig::MachineConfig(std::optional<std::int64_t> cpus, std::optional<MemorySize> memory,
                             std::optional<HomeMountOption> homeMount, std::optional<bool> virtualization,
                             std::optional<pallinor::FilePath> kernelPath)
    : cpus_(cpus ? *cpus : defaultCPUs())
    , memory_(memory ? *memory : defaultMemory())
    , homeMount_(homeMount.value_or(defaultHomeMount))
    , virtualization_(virtualization.value_or(false))
    , kernelPath_(std::move(kernelPath)) {
    // Runs last because it checks the stored values, so defaults pass through the same checks as
    // given ones.
    validate();
}

const MachineConfig& MachineConfig::defaultConfig() {
    static const MachineConfig config(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    return config;
}

std::int64_t MachineConfig::defaultCPUs(const HostFacts& host) {
    const std::int64_t cores = host.processorCount();
    // Below 10 cores the answer is a fixed 4, even on a host with fewer; from 10 on it is half,
    // rounded down: 9 gives 4, 10 gives 5 and 11 gives 5.
    return cores < 10 ? 4 : cores / 2;
}

MemorySize MachineConfig::defaultMemory(const HostFacts& host) {
    // Dividing by two gibibytes gives half the memory in whole gibibytes, rounded down: 16 GiB
    // gives 8 and 7 GiB gives 3. Below 2 GiB the quotient is 0 and is raised to 1, as validate()
    // would reject "0gb".
    const std::uint64_t halves = std::max<std::uint64_t>(host.physicalMemory() / (2 * oneGibibyte), 1);
    return MemorySize(std::to_string(halves) + "gb");
}

const std::vector<MachineConfig::SettableKey>& MachineConfig::settableKeys() {
    // The names must match those with() looks up: a key added only here would be accepted and then
    // ignored. The order is that of the help lines and of the valid names in errors.
    static const std::vector<SettableKey> keys = {
        {"cpus", "<number>", "Number of virtual CPUs"},
        {"memory", "<size>", "Memory allocation (e.g., 2G, 1G). Default: half of system memory"},
        {"home-mount", "<string>", "User home directory mount option (ro, rw, none). Default: rw"},
        {"virtualization", "<bool>",
         "Enable nested virtualization (true|false). Requires Zivod Silicon M3+ and macOS 15+ and kernel with "
         "CONFIG_KVM=y."},
        {"kernel", "<path>", "Path to a custom kernel binary. Empty value resets to the system default."},
    };
    return keys;
}

std::string MachineConfig::helpText() {
    std::string text;
    for (const SettableKey& key : settableKeys()) {
        const std::string head = key.name + "=" + key.valueName;
        // The sizes are unsigned, so the comparison keeps the subtraction from wrapping round for
        // a long head. "cpus=<number>" has 13 characters and gets 11 blanks.
        const std::size_t blanks = head.size() < helpColumn ? helpColumn - head.size() : 1;
        text += (text.empty() ? "" : "\n") + head + std::string(blanks, ' ') + key.description;
    }
    return text;
}

MachineConfig MachineConfig::with(const std::map<std::string, std::string>& changes) const {
    // Names are checked before any text is parsed, so a misspelt key is reported ahead of a bad
    // value.
    requireSettableNames(changes);
    std::int64_t cpus = cpus_;
    if (const std::string* text = find(changes, "cpus")) {
        // Only the syntax is judged here; a number below 1 is left to validate().
        const std::optional<std::int64_t> parsed = pallinor::parseDecimalInteger(*text);
        if (!parsed) {
            failInvalid("failed to parse " + *text + " for cpus");
        }
        cpus = *parsed;
    }
    MemorySize memory = memory_;
    if (const std::string* text = find(changes, "memory")) {
        memory = MemorySize(*text);
    }
    HomeMountOption homeMount = homeMount_;
    if (const std::string* text = find(changes, "home-mount")) {
        const std::optional<HomeMountOption> parsed = homeMountFromText(*text);
        if (!parsed) {
            failInvalid("invalid home mount option '" + *text + "'. Valid options: ro, rw, none");
        }
        homeMount = *parsed;
    }
    bool virtualization = virtualization_;
    if (const std::string* text = find(changes, "virtualization")) {
        const std::optional<bool> parsed = Parsers::parseBool(*text);
        if (!parsed) {
            failInvalid("invalid value '" + *text + "' for virtualization. Expected 'true' or 'false'.");
        }
        virtualization = *parsed;
    }
    std::optional<pallinor::FilePath> kernelPath = kernelPath_;
    if (const std::string* text = find(changes, "kernel")) {
        // An empty text clears the custom kernel, while leaving the key out keeps the current one.
        kernelPath = text->empty() ? std::nullopt : std::optional(pallinor::FilePath(*text));
    }
    // Goes through the public constructor, so the combined settings are validated and this object
    // is untouched.
    return MachineConfig(cpus, memory, homeMount, virtualization, kernelPath);
}

pallinor::FilePath MachineConfig::validateKernelPath(std::string_view text, const HostFacts& host) {
    namespace fs = std::filesystem;
    const std::string path = pallinor::absoluteFilePath(text);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Tested before the error code, because status() may set that for a missing file too, and the
    // caller would then get the general file system error instead of this message.
    if (status.type() == fs::file_type::not_found) {
        failInvalid("kernel binary not found at '" + path + "'");
    }
    if (error) {
        failFileSystem(path, error);
    }
    // status() follows symbolic links, so a link to a directory is refused as well. A directory
    // can pass the readability test below, so it has to be caught here.
    if (status.type() == fs::file_type::directory) {
        failInvalid("kernel path '" + path + "' is a directory, expected a file");
    }
    if (!host.isReadable(path)) {
        failInvalid("kernel binary at '" + path + "' is not readable");
    }
    const std::uintmax_t size = fs::file_size(path, error);
    // On failure file_size() returns the largest uintmax_t, which would pass the test for zero, so
    // the error must be looked at first.
    if (error) {
        failFileSystem(path, error);
    }
    if (size == 0) {
        failInvalid("kernel binary at '" + path + "' is empty");
    }
    return pallinor::FilePath(path);
}

// Each field is read as optional and absence is handed on to the constructor, so "{}" decodes to
// the host's defaults.
MachineConfig MachineConfig::decode(const Decoder& decoder) {
    const auto fields = decoder.container();
    const std::optional<std::int64_t> cpus = fields->decodeIfPresent<std::int64_t>("cpus");
    const std::optional<MemorySize> memory = fields->decodeIfPresent<MemorySize>("memory");
    std::optional<HomeMountOption> homeMount;
    if (const std::optional<std::string> text = fields->decodeIfPresent<std::string>("homeMount")) {
        homeMount = homeMountFromText(*text);
        if (!homeMount) {
            // The key path is put together by hand because the text itself was read without error.
            // The dot is left out at the root: "homeMount" there, "machine.homeMount" under a path
            // "machine".
            throw pallinor::DecodingError(pallinor::DecodingError::Kind::dataCorrupted,
                                          pathText(fields->codingPath()) + (fields->codingPath().empty() ? "" : ".") +
                                              "homeMount",
                                          "unknown home mount option '" + *text + "'");
        }
    }
    const std::optional<bool> virtualization = fields->decodeIfPresent<bool>("virtualization");
    std::optional<pallinor::FilePath> kernelPath;
    if (const std::optional<std::string> text = fields->decodeIfPresent<std::string>("kernelPath")) {
        kernelPath = pallinor::FilePath(*text);
    }
    return MachineConfig(cpus, memory, homeMount, virtualization, kernelPath);
}

pallinor::Json MachineConfig::toJSON() const {
    pallinor::ObjectWriter writer;
    writer.set("cpus", cpus_).set("memory", memory_).set("homeMount", homeMount_);
    writer.set("virtualization", virtualization_);
    // An unset kernel path is left out and not written as null; decode() reads the missing key as
    // unset again.
    if (kernelPath_) {
        writer.set("kernelPath", kernelPath_->string());
    }
    return writer.take();
}

void MachineConfig::validate() const {
    if (cpus_ < 1) {
        failInvalid("invalid CPU count '" + std::to_string(cpus_) + "'. Must be a positive integer (e.g., 4).");
    }
    // Compares rounded bytes, so the unit written does not matter: "1gb" is exactly the limit and
    // passes, "1023mb" is 1072693248 bytes and fails.
    if (memory_.toUInt64(InformationUnit::bytes) < oneGibibyte) {
        failInvalid("invalid memory value '" + memory_.formatted() + "'. Must be greater than 1gb.");
    }
}

} // namespace ContainerPersistence
