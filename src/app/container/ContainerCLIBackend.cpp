/*
 * Translates each backend operation into the words of one command and hands them to ContainerCLI,
 * either directly or through the shared functions of ContainerCLICommands. Options are appended in
 * a fixed order with the name, id or image behind them, and small helpers decide whether an
 * optional value is sent at all. Replies come back as rows, text or a chunk stream, while the
 * operations that only change something drop the output and report failure by exception. The one
 * member is the factory for the machine client, used only when machine settings are read; no
 * results are kept between calls.
 */
#include "app/container/ContainerCLIBackend.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerCLI.h"
#include "app/container/ContainerCLIArguments.h"
#include "app/container/ContainerCLICommands.h"
#include "app/container/MachineSettings.h"

namespace pallinor {

namespace {

using Words = std::vector<std::string>;

// Takes the subcommand by value and extends that copy, so one helper serves containers and
// machines: {"machine", "logs"} with id dev, boot and follow gives machine logs --boot --follow
// dev. The one-shot fetches leave `follow` at false, since they wait for the command to end.
Words logArguments(Words words, const std::string& id, bool boot, bool follow = false) {
    if (boot) {
        words.emplace_back("--boot");
    }
    if (follow) {
        words.emplace_back("--follow");
    }
    words.push_back(id);
    return words;
}

// A value blank after trimming blanks and tabs is left out; the value itself goes untrimmed.
void appendUnlessBlank(Words& words, const char* flag, const std::optional<std::string>& value) {
    if (value && !trimmingBlanks(*value).empty()) {
        words.emplace_back(flag);
        words.push_back(*value);
    }
}

// The machine options: sent trimmed (white space and line breaks), left out when that leaves nothing.
void appendTrimmedOption(Words& words, const char* flag, const std::optional<std::string>& value) {
    if (std::optional<std::string> trimmed = trimmedNonEmpty(value)) {
        words.emplace_back(flag);
        words.push_back(std::move(*trimmed));
    }
}

// One flag per label, in the container's iteration order: env=test becomes --label env=test. An
// empty value still leaves the equals sign.
void appendLabels(Words& words, const ContainerBackend::Labels& labels) {
    for (const auto& [key, value] : labels) {
        words.emplace_back("--label");
        words.push_back(key + "=" + value);
    }
}

} // namespace

ContainerCLIBackend::ContainerCLIBackend(MachineClientFactory makeMachineClient)
    : makeMachineClient_(std::move(makeMachineClient)) {
    // An empty std::function throws when called, so a missing factory is replaced here and
    // fetchMachineSettings can call the member without a test.
    if (!makeMachineClient_) {
        makeMachineClient_ = [] {
            return std::make_unique<ServicesMachineClient>();
        };
    }
}

void ContainerCLIBackend::checkAvailability() {
    // The version text is dropped; what counts is that the executable could be run and ended with
    // status zero, as anything else leaves run as an exception.
    ContainerCLI::run({"--version"});
}

std::vector<ContainerRow> ContainerCLIBackend::fetchContainers() {
    return ContainerCLI::fetchContainers();
}

std::vector<ImageRow> ContainerCLIBackend::fetchImages() {
    return ContainerCLI::parseImages(ContainerCLI::run({"image", "ls", "--format", "json"}));
}

void ContainerCLIBackend::deleteImage(const std::string& reference, bool force) {
    Words words{"image", "delete"};
    if (force) {
        words.emplace_back("--force");
    }
    words.push_back(reference);
    ContainerCLI::run(words);
}

void ContainerCLIBackend::pullImage(const std::string& reference) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(reference);
    // A blank reference returns without an error, so a normal return does not prove that something
    // was pulled.
    if (!trimmed.empty()) {
        ContainerCLI::run({"image", "pull", trimmed});
    }
}

void ContainerCLIBackend::pruneImages(bool removeAll) {
    // --force is part of every prune here; `removeAll` only adds --all behind it.
    Words words{"image", "prune", "--force"};
    if (removeAll) {
        words.emplace_back("--all");
    }
    ContainerCLI::run(words);
}

void ContainerCLIBackend::tagImage(const std::string& source, const std::string& target) {
    const std::string from = trimmingWhitespaceAndNewlines(source);
    const std::string to = trimmingWhitespaceAndNewlines(target);
    // Both names are needed: if either is blank after trimming, the call ends quietly and no tag
    // is made.
    if (!from.empty() && !to.empty()) {
        ContainerCLI::run({"image", "tag", from, to});
    }
}

ExecResult ContainerCLIBackend::inspectContainer(const std::string& id) {
    return ContainerCLI::inspectContainer(id);
}

std::string ContainerCLIBackend::fetchContainerLogs(const std::string& id, bool boot) {
    return ContainerCLI::run(logArguments({"logs"}, id, boot));
}

ChunkStream ContainerCLIBackend::streamContainerLogs(const std::string& id, bool boot, bool follow) {
    return ContainerCLI::streamLogs(logArguments({"logs"}, id, boot, follow));
}

std::vector<ContainerStatsSnapshot> ContainerCLIBackend::fetchStats(Date at) {
    return ContainerCLI::fetchStats(at);
}

void ContainerCLIBackend::startContainer(const std::string& id) {
    ContainerCLI::run({"start", id});
}

void ContainerCLIBackend::stopContainer(const std::string& id) {
    ContainerCLI::run({"stop", id});
}

void ContainerCLIBackend::deleteContainers(const std::vector<std::string>& ids) {
    // Without this return the command would run as a forced delete that names no container.
    if (ids.empty()) {
        return;
    }
    Words words{"delete", "-f"};
    // All ids go into a single command, so an error is reported for the whole call and does not
    // say through its type which ids were already deleted.
    words.insert(words.end(), ids.begin(), ids.end());
    ContainerCLI::run(words);
}

void ContainerCLIBackend::pruneStoppedContainers() {
    ContainerCLI::pruneContainers();
}

std::vector<NetworkRow> ContainerCLIBackend::fetchNetworks() {
    return ContainerCLI::fetchNetworks();
}

void ContainerCLIBackend::createNetwork(const std::string& name, const Labels& labels, bool isInternal,
                                        const std::optional<std::string>& ipv4Subnet,
                                        const std::optional<std::string>& ipv6Subnet, const std::string& plugin) {
    Words words{"network", "create"};
    appendLabels(words, labels);
    if (isInternal) {
        words.emplace_back("--internal");
    }
    appendUnlessBlank(words, "--subnet", ipv4Subnet);
    appendUnlessBlank(words, "--subnet-v6", ipv6Subnet);
    words.emplace_back("--plugin");
    words.push_back(plugin);
    words.push_back(name);
    ContainerCLI::run(words);
}

void ContainerCLIBackend::deleteNetwork(const std::string& id) {
    ContainerCLI::run({"network", "delete", id});
}

std::vector<VolumeRow> ContainerCLIBackend::fetchVolumes() {
    return ContainerCLI::fetchVolumes();
}

void ContainerCLIBackend::createVolume(const std::string& name, const Labels& labels,
                                       const std::optional<std::string>& driverOpt,
                                       const std::optional<std::string>& size) {
    Words words{"volume", "create"};
    appendLabels(words, labels);
    // `driverOpt` is passed on as the single value of one --opt, so a text holding several options
    // is not split here.
    appendUnlessBlank(words, "--opt", driverOpt);
    appendUnlessBlank(words, "-s", size);
    words.push_back(name);
    ContainerCLI::run(words);
}

void ContainerCLIBackend::deleteVolume(const std::string& id) {
    ContainerCLI::run({"volume", "rm", id});
}

std::vector<MachineRow> ContainerCLIBackend::fetchMachines() {
    return ContainerCLI::fetchMachines();
}

void ContainerCLIBackend::createMachine(const MachineCreateOptions& options) {
    Words words{"machine", "create"};
    // A platform that is not blank replaces the architecture and system pair, so the command never
    // carries both forms. The test trims as appendTrimmedOption does; a platform of blanks
    // therefore falls through to --arch and --os instead of suppressing them.
    if (options.platform && !trimmingWhitespaceAndNewlines(*options.platform).empty()) {
        appendTrimmedOption(words, "--platform", options.platform);
    } else {
        appendTrimmedOption(words, "--arch", options.arch);
        appendTrimmedOption(words, "--os", options.os);
    }
    appendTrimmedOption(words, "--scheme", options.scheme);
    appendTrimmedOption(words, "--progress", options.progress);
    appendTrimmedOption(words, "--max-concurrent-downloads", options.maxConcurrentDownloads);
    appendTrimmedOption(words, "--name", options.name);
    if (options.setDefault) {
        words.emplace_back("--set-default");
    }
    if (options.noBoot) {
        words.emplace_back("--no-boot");
    }
    appendTrimmedOption(words, "--cpus", options.cpus);
    appendTrimmedOption(words, "--memory", options.memory);
    appendTrimmedOption(words, "--home-mount", options.homeMount);
    if (options.virtualization) {
        words.emplace_back("--virtualization");
    }
    appendTrimmedOption(words, "--kernel", options.kernel);
    // The image is the positional argument and stays last. Unlike the options it is added even
    // when trimming leaves nothing, so an empty image reaches the command as an empty word.
    words.push_back(trimmingWhitespaceAndNewlines(options.image));
    ContainerCLI::run(words);
}

ContainerMachineSettings ContainerCLIBackend::fetchMachineSettings(const std::string& id) {
    try {
        // The client lives only for this expression. Building it, the query and the conversion are
        // all inside the try, so a std::exception from any of them leads to the command line; the
        // fallback call stands outside, and its own exception reaches the caller.
        return editableMachineSettings(makeMachineClient_()->inspectBootConfig(id));
    } catch (const std::exception&) {
        // The command line's answer, or its error, is the one that counts.
    }
    return ContainerCLI::fetchMachineSettings(id);
}

void ContainerCLIBackend::setMachineSettings(const std::string& id, const ContainerMachineSettings& settings) {
    // Sends the full set of settings and not a difference, so callers should pass the values they
    // want kept along with the changed ones.
    ContainerCLI::run(ContainerCLI::makeMachineSetArguments(id, settings));
}

void ContainerCLIBackend::startMachine(const std::string& id) {
    // Starts the machine by running a command in it: `true` does nothing and exits with status
    // zero, so a failure points to the machine or the run itself.
    ContainerCLI::run({"machine", "run", "--name", id, "--", "true"});
}

void ContainerCLIBackend::stopMachine(const std::string& id) {
    ContainerCLI::run({"machine", "stop", id});
}

std::string ContainerCLIBackend::fetchMachineLogs(const std::string& id, bool boot) {
    return ContainerCLI::run(logArguments({"machine", "logs"}, id, boot));
}

ChunkStream ContainerCLIBackend::streamMachineLogs(const std::string& id, bool boot, bool follow) {
    // The words match those of fetchMachineLogs apart from the optional --follow, but the output
    // is handed out as a ChunkStream instead of one finished text.
    return ContainerCLI::streamLogs(logArguments({"machine", "logs"}, id, boot, follow));
}

void ContainerCLIBackend::deleteMachine(const std::string& id) {
    ContainerCLI::run({"machine", "delete", id});
}

} // namespace pallinor
