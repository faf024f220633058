// The services backend's machine operations (the logs aside), on the machine service. createMachine turns
// the sheet's options into the command line's option groups and a boot configuration itself, so an empty
// image, a bad kernel path or a bad setting fails before anything is fetched.
#include "app/container/ContainerAPIBackend.h"

#include "app/base/ByteCountText.h"
#include "app/base/DecimalInteger.h"
#include "app/base/UnicodeText.h"
#include "app/container/ContainerBackendError.h"
#include "app/container/ContainerRowText.h"
#include "app/container/MachineSettings.h"
#include "app/model/MissingRecordValue.h"

#include "ContainerPersistence/JsonRecordDecoder.h"
#include "Services/MachineAPIService/Client/MachineClient.h"

namespace pallinor {
namespace {

using ContainerPersistence::InformationUnit;
using MachineAPIClient::MachineSnapshot;
using Settings = std::map<std::string, std::string>;

// defaultMachine is absent when none is set, and then no row is marked as the default. Disk size,
// creation date and address may each be missing and show the placeholder on their own, without
// affecting the rest of the row.
MachineRow makeMachineRow(const MachineSnapshot& snapshot, const std::optional<std::string>& defaultMachine) {
    const std::string missing(missingRecordValue);
    return MachineRow{.id = snapshot.id(),
                      .status = std::string(ContainerResource::text(snapshot.status)),
                      .cpus = std::to_string(snapshot.bootConfig.cpus()),
                      .memory = unsignedByteCountText(snapshot.bootConfig.memory().toUInt64(InformationUnit::bytes)),
                      .diskSize = snapshot.diskSize ? unsignedByteCountText(*snapshot.diskSize) : missing,
                      .createdDate = snapshot.createdDate ? displayDateText(*snapshot.createdDate) : missing,
                      .ipAddress = snapshot.ipAddress.value_or(missing),
                      .isDefault = defaultMachine && *defaultMachine == snapshot.id()};
}

// The name when one is given, else the image's last path component and tag: "ubuntu-noble", "alpine-latest".
std::string machineID(const std::optional<std::string>& name, const std::string& image) {
    // A name that is not blank wins, and the image is then not parsed at all.
    if (std::optional<std::string> trimmedName = trimmedNonEmpty(name)) {
        return *trimmedName;
    }
    const std::string trimmedImage = trimmingWhitespaceAndNewlines(image);
    if (trimmedImage.empty()) {
        throw ContainerBackendError::invalidMachineImage();
    }
    // Cuts off a digest, so "team/ubuntu:noble@sha256:ab" goes on as "team/ubuntu:noble". The
    // views from here on point into trimmedImage, which outlives them; the return statement copies
    // the parts out.
    std::string_view rest = std::string_view(trimmedImage).substr(0, trimmedImage.find('@'));
    std::string_view component;
    // Leaves the last non-empty path component in component. For "team/ubuntu:noble" that is
    // "team", then "ubuntu:noble"; for "team/app/" the empty end is passed over and "app" stays.
    // Without a slash the position is the size of rest, so the remainder is taken whole and the
    // loop ends.
    while (!rest.empty()) {
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        if (slash > 0) {
            component = rest.substr(0, slash);
        }
        rest.remove_prefix(std::min(slash + 1, rest.size()));
    }
    // Leading colons are dropped first, so that the next colon found is the one between name and
    // tag: "ubuntu:noble" splits into "ubuntu" and "noble". A missing tag and an empty one, as in
    // "app:", both become "latest".
    const std::string_view named = component.substr(std::min(component.find_first_not_of(':'), component.size()));
    const std::size_t colon = named.find(':');
    const std::string_view tag = colon == std::string_view::npos ? std::string_view() : named.substr(colon + 1);
    return std::string(named.substr(0, colon)) + "-" + (tag.empty() ? std::string("latest") : std::string(tag));
}

// Blank text counts as not given, so the caller's value_or supplies the default for it.
std::optional<std::int64_t> intValue(const std::optional<std::string>& text) {
    const std::optional<std::string> trimmed = trimmedNonEmpty(text);
    return trimmed ? parseDecimalInteger(*trimmed) : std::nullopt;
}

// Returns the path that the validation hands back, not the text typed in. Creating and editing a
// machine both go through here.
std::string validatedKernelPath(const std::string& path) {
    return ContainerPersistence::MachineConfig::validateKernelPath(path).string();
}

// The boot settings the sheet gives, under the keys MachineConfig::with takes; those not given are left out.
Settings creationSettings(const MachineCreateOptions& options) {
    Settings settings;
    const auto add = [&settings](const char* key, const std::optional<std::string>& value) {
        if (std::optional<std::string> trimmed = trimmedNonEmpty(value)) {
            settings[key] = std::move(*trimmed);
        }
    };
    add("cpus", options.cpus);
    add("memory", options.memory);
    add("home-mount", options.homeMount);
    // Written only when switched on: left out, the setting keeps the value of the configuration it
    // is applied to.
    if (options.virtualization) {
        settings["virtualization"] = "true";
    }
    if (std::optional<std::string> kernel = trimmedNonEmpty(options.kernel)) {
        settings["kernel"] = validatedKernelPath(*kernel);
    }
    return settings;
}

} // namespace

std::vector<MachineRow> ContainerAPIBackend::fetchMachines() {
    const MachineAPIClient::MachineClient client(clock_);
    const std::vector<MachineSnapshot> snapshots = client.list();
    // A second request after the list. Should the default name a machine that is not in the list,
    // no row is marked.
    const std::optional<std::string> defaultMachine = client.getDefault();
    std::vector<MachineRow> rows;
    rows.reserve(snapshots.size());
    for (const MachineSnapshot& snapshot : snapshots) {
        rows.push_back(makeMachineRow(snapshot, defaultMachine));
    }
    sortMachineRows(rows);
    return rows;
}

// The order matters: the id, the flags and the boot configuration are all worked out from the
// options first, so that a bad setting throws before machineConfigFromFlags fetches the image.
// Only then is the machine created, made the default if asked, and booted unless noBoot is set.
void ContainerAPIBackend::createMachine(const MachineCreateOptions& options) {
    const std::string id = machineID(options.name, options.image);
    ContainerAPIClient::Flags::MachineManagement management;
    // A blank choice falls back to the default that the option itself declares, as if it had been
    // left off the command line. The platform has no such fallback and stays absent.
    management.arch = trimmedNonEmpty(options.arch).value_or(management.arch.declaration().defaultValue);
    management.os = trimmedNonEmpty(options.os).value_or(management.os.declaration().defaultValue);
    management.platform = trimmedNonEmpty(options.platform);
    const ContainerAPIClient::Flags::Registry registry(trimmedNonEmpty(options.scheme).value_or("auto"));
    const ContainerAPIClient::Flags::ImageFetch imageFetch(intValue(options.maxConcurrentDownloads).value_or(3));
    const auto systemConfig = ContainerPersistence::decodeJsonRecord<ContainerPersistence::ContainerSystemConfig>("{}");
    // The given settings are laid over the default machine configuration; whatever
    // creationSettings left out keeps its default.
    const ContainerPersistence::MachineConfig bootConfig = systemConfig.machine().with(creationSettings(options));
    const auto [configuration, resources] = MachineAPIClient::MachineClient::machineConfigFromFlags(
        id, trimmingWhitespaceAndNewlines(options.image), management, registry, imageFetch, systemConfig,
        [](const std::vector<TerminalProgress::ProgressUpdateEvent>&) {});
    // Nothing is undone after a later failure: a machine made stays made.
    const MachineAPIClient::MachineClient client(clock_);
    client.create(configuration, resources, bootConfig);
    // Set before booting, so a machine whose first boot fails is already the default.
    if (options.setDefault) {
        client.setDefault(id);
    }
    if (!options.noBoot) {
        client.boot(id, {});
    }
}

ContainerMachineSettings ContainerAPIBackend::fetchMachineSettings(const std::string& id) {
    return editableMachineSettings(MachineAPIClient::MachineClient(clock_).inspect(id).bootConfig);
}

// Starts from the machine's current boot configuration and applies the edits to it, in two
// separate requests. All five keys are sent each time, unlike in creationSettings, so switching
// virtualization off is passed on as an explicit "false".
void ContainerAPIBackend::setMachineSettings(const std::string& id, const ContainerMachineSettings& settings) {
    const MachineAPIClient::MachineClient client(clock_);
    const MachineSnapshot snapshot = client.inspect(id);
    const std::string kernel = trimmingWhitespaceAndNewlines(settings.kernel);
    const Settings changes = {{"cpus", trimmingWhitespaceAndNewlines(settings.cpus)},
                              {"memory", trimmingWhitespaceAndNewlines(settings.memory)},
                              {"home-mount", settings.homeMount},
                              {"virtualization", settings.virtualization ? "true" : "false"},
                              {"kernel", kernel.empty() ? kernel : validatedKernelPath(kernel)}};
    client.setConfig(id, snapshot.bootConfig.with(changes));
}

// Boots with the same empty second argument as the first boot in createMachine.
void ContainerAPIBackend::startMachine(const std::string& id) {
    MachineAPIClient::MachineClient(clock_).boot(id, {});
}

void ContainerAPIBackend::stopMachine(const std::string& id) {
    MachineAPIClient::MachineClient(clock_).stop(id);
}

// Asks for the removal directly: no stop request is sent first, and a refusal by the service
// reaches the caller as an exception.
void ContainerAPIBackend::deleteMachine(const std::string& id) {
    MachineAPIClient::MachineClient(clock_).remove(id);
}

} // namespace pallinor
