/*
 * Turns the run form's options into the JSON body of the engine's container create request. A
 * BodyBuilder lives for one call: its helpers write enabled and readable values into the body or
 * its host part, while ports and network endpoint settings gather in side objects that build()
 * attaches at the end. Disabled, blank or unreadable options mostly leave their key out, so the
 * engine's or image's default applies. The free functions work on the finished body: one
 * serializes it, one adds launch arguments and a host mapping, and one makes a copy for the log
 * with values blanked.
 */
#include "app/docker/DockerContainerCreateBody.h"

#include "app/base/DecimalInteger.h"
#include "app/base/UnicodeText.h"
#include "app/docker/DockerRunOptions.h"
#include "app/docker/DockerRunValidation.h"
#include "app/docker/DockerRunValueParsers.h"

#include <algorithm>

namespace pallinor {

namespace {

namespace P = DockerRunValueParsers;
using O = DockerRunOptions;

// The gate for single values: nothing unless the option is switched on and its text is not blank.
// A value left in a switched-off field therefore never reaches the body.
std::optional<std::string> text(bool enabled, const std::string& value) {
    return enabled ? DockerRunValidation::nonEmpty(value) : std::nullopt;
}

// The trimmed rows that are not blank, in order, repeats kept.
std::vector<std::string> rows(bool enabled, const std::vector<std::string>& values) {
    std::vector<std::string> kept;
    if (enabled) {
        for (const std::string& value : values) {
            if (std::optional<std::string> trimmed = DockerRunValidation::nonEmpty(value)) {
                kept.push_back(std::move(*trimmed));
            }
        }
    }
    return kept;
}

// Holds references to the options and the logger, so both must outlive it. Its build() moves the
// collected objects out, which makes a builder good for one call.
class BodyBuilder {
public:
    BodyBuilder(const O& options, Logger& logger)
        : o_(options)
        , logger_(logger) {}

    Json build();

private:
    // Writes the key only when there is a value. An absent key leaves the choice to the engine or
    // the image, whereas an empty string would be a value of its own.
    void putText(Json& into, const char* key, bool enabled, const std::string& value) {
        if (std::optional<std::string> trimmed = text(enabled, value)) {
            into[key] = std::move(*trimmed);
        }
    }
    // Writes true or nothing, always into the host part; a switched-off flag is not sent as false.
    void putFlag(const char* key, bool enabled) {
        if (enabled) {
            host_[key] = true;
        }
    }
    // The converter gets trimmed text and returns nothing for text it cannot read; the key is then
    // left out and the rest of the body is still built.
    template<class Convert>
    void putNumber(Json& into, const char* key, bool enabled, const std::string& value, Convert convert) {
        if (const std::optional<std::string> trimmed = text(enabled, value)) {
            if (const std::optional<std::int64_t> number = convert(*trimmed)) {
                into[key] = *number;
            }
        }
    }
    void putWhole(Json& into, const char* key, bool enabled, const std::string& value) {
        putNumber(into, key, enabled, value, parseDecimalInteger);
    }
    void putSize(const char* key, bool enabled, const std::string& value) {
        putNumber(host_, key, enabled, value, P::parseSizeToBytes);
    }
    void putList(Json& into, const char* key, bool enabled, const std::vector<std::string>& values) {
        std::vector<std::string> kept = rows(enabled, values);
        if (!kept.empty()) {
            into[key] = std::move(kept);
        }
    }
    // Collects "key=value" rows into a JSON object under the host part. The enabled flag is handed
    // on to mergeKeyValues instead of being tested here, and an empty result adds no key.
    void putMap(const char* key, bool enabled, const std::vector<std::string>& values) {
        Json map = Json::object();
        P::mergeKeyValues(values, enabled, map);
        if (!map.empty()) {
            host_[key] = std::move(map);
        }
    }
    // Turns each row into a JSON record by the given parser. A row the parser refuses is skipped
    // while the others stay, and the key is written only when at least one record is left.
    template<class Parse>
    void putRecords(const char* key, bool enabled, const std::vector<std::string>& values, Parse parse) {
        Json records = Json::array();
        for (const std::string& row : rows(enabled, values)) {
            if (std::optional<Json> record = parse(row)) {
                records.push_back(std::move(*record));
            }
        }
        if (!records.empty()) {
            host_[key] = std::move(records);
        }
    }

    void putLabels();
    void putEnvironment();
    void putEndpoint();
    void putPorts();
    void putTmpfs();
    void putResources();
    void putHealthcheck();
    void putLogging();

    const O& o_;
    Logger& logger_;
    Json body_ = Json::object();
    // Becomes "HostConfig" at the end of build(), so everything meant for it has to be written
    // before that move.
    Json host_ = Json::object();
    // Kept apart from the body because both exposed and published ports add to it; build()
    // attaches it once, when it is complete.
    Json exposed_ = Json::object();
    Json bindings_ = Json::object();
    Json endpoint_ = Json::object();
};

// The order of the early steps is free, but the side objects have to be filled before the block at
// the end that moves them into the body.
Json BodyBuilder::build() {
    putText(body_, "Hostname", o_.hostnameEnabled, o_.hostnameValue);
    putText(body_, "Domainname", o_.domainnameEnabled, o_.domainnameValue);
    putLabels();
    // These three are written even when false, unlike the flags that go through putFlag.
    body_["Tty"] = o_.ttyEnabled;
    body_["OpenStdin"] = o_.interactiveEnabled;
    // True only for interactive without a terminal, as with `docker run -i`: the engine then
    // closes the container's input after the first attached client leaves. With -i and -t together
    // it is false, and the input stays open for another attach.
    body_["StdinOnce"] = o_.interactiveEnabled && !o_.ttyEnabled;
    // One element, never split at blanks: the form has no field for the command.
    if (std::optional<std::string> entrypoint = text(o_.entrypointEnabled, o_.entrypointValue)) {
        body_["Entrypoint"] = Json::array({std::move(*entrypoint)});
    }
    putText(body_, "WorkingDir", o_.workdirEnabled, o_.workdirValue);
    putText(body_, "User", o_.userEnabled, o_.userValue);
    putFlag("AutoRemove", o_.removeEnabled);
    putFlag("Privileged", o_.privilegedEnabled);
    putFlag("ReadonlyRootfs", o_.readOnlyEnabled);
    putText(body_, "StopSignal", o_.stopSignalEnabled, o_.stopSignalValue);
    putWhole(body_, "StopTimeout", o_.stopTimeoutEnabled, o_.stopTimeoutValue);
    putText(host_, "Runtime", o_.runtimeEnabled, o_.runtimeValue);
    putFlag("Init", o_.initEnabled);
    putEnvironment();
    putText(host_, "NetworkMode", o_.networkEnabled, o_.networkValue);
    putEndpoint();
    putList(host_, "Dns", o_.dnsEnabled, o_.dnsValues);
    putList(host_, "DnsOptions", o_.dnsOptionEnabled, o_.dnsOptionValues);
    putList(host_, "DnsSearch", o_.dnsSearchEnabled, o_.dnsSearchValues);
    putList(host_, "ExtraHosts", o_.addHostEnabled, o_.addHostValues);
    putPorts();
    putFlag("PublishAllPorts", o_.publishAllEnabled);
    putList(host_, "Links", o_.linkEnabled, o_.linkValues);
    putList(host_, "Binds", o_.volumeEnabled, o_.volumeValues);
    putRecords("Mounts", o_.mountEnabled, o_.mountValues, P::parseMount);
    putTmpfs();
    putList(host_, "VolumesFrom", o_.volumesFromEnabled, o_.volumesFromValues);
    putMap("StorageOpt", o_.storageOptEnabled, o_.storageOptValues);
    putResources();
    putHealthcheck();
    if (std::optional<std::string> restart = text(o_.restartEnabled, o_.restartValue)) {
        if (std::optional<Json> policy = P::parseRestartPolicy(*restart)) {
            host_["RestartPolicy"] = std::move(*policy);
        }
    }
    putLogging();
    // Filled by exposed and published ports alike. The engine wants this map in the body itself,
    // but the bindings in the host part.
    if (!exposed_.empty()) {
        body_["ExposedPorts"] = std::move(exposed_);
    }
    if (!bindings_.empty()) {
        host_["PortBindings"] = std::move(bindings_);
    }
    // Always present, even as an empty object. It follows the port bindings because the move
    // empties host_, and anything written there later would be lost.
    body_["HostConfig"] = std::move(host_);
    // Endpoint settings are keyed by network name, and "bridge", Docker's default network, stands
    // in when none is chosen. Network "net1" with alias "db" gives EndpointsConfig {"net1":
    // {"Aliases": ["db"]}}.
    if (!endpoint_.empty()) {
        const std::string network = text(o_.networkEnabled, o_.networkValue).value_or("bridge");
        body_["NetworkingConfig"] = {{"EndpointsConfig", {{network, std::move(endpoint_)}}}};
    }
    // body_ is a member, so without the move the whole document would be copied.
    return std::move(body_);
}

// Label files are read after the typed labels and assign by key, so a key from a file replaces a
// typed one, and a later file replaces an earlier one.
void BodyBuilder::putLabels() {
    Json labels = Json::object();
    P::mergeKeyValues(o_.labelValues, o_.labelEnabled, labels);
    for (const std::string& path : rows(o_.labelFileEnabled, o_.labelFileValues)) {
        for (auto& [key, value] : P::readKeyValueLines(path, logger_)) {
            labels[key] = std::move(value);
        }
    }
    if (!labels.empty()) {
        body_["Labels"] = std::move(labels);
    }
}

// Joins three sources in a fixed order: the selected variables, the typed rows, then the lines of
// the files. Nothing is merged by name, so a variable given twice appears twice, in that order.
void BodyBuilder::putEnvironment() {
    std::vector<std::string> entries;
    for (const EnvVarItemData& item : o_.selectedEnvironmentVariables) {
        if (std::optional<std::string> entry = P::formattedEnvEntry(item)) {
            entries.push_back(std::move(*entry));
        }
    }
    for (std::string& row : rows(o_.envEnabled, o_.envValues)) {
        entries.push_back(std::move(row));
    }
    for (const std::string& path : rows(o_.envFileEnabled, o_.envFileValues)) {
        for (const auto& [key, value] : P::readKeyValueLines(path, logger_)) {
            entries.push_back(key + "=" + value);
        }
    }
    if (!entries.empty()) {
        body_["Env"] = std::move(entries);
    }
}

// Gathers what belongs to the container's place in one network. The addresses get an object of
// their own, which is added only when at least one is set.
void BodyBuilder::putEndpoint() {
    putList(endpoint_, "Aliases", o_.networkAliasEnabled, o_.networkAliasValues);
    Json addresses = Json::object();
    putText(addresses, "IPv4Address", o_.ipEnabled, o_.ipValue);
    putText(addresses, "IPv6Address", o_.ip6Enabled, o_.ip6Value);
    putList(addresses, "LinkLocalIPs", o_.linkLocalIPEnabled, o_.linkLocalIPValues);
    if (!addresses.empty()) {
        endpoint_["IPAMConfig"] = std::move(addresses);
    }
    // The address is written in its normalized form to the endpoint and to the body, since engine
    // API versions differ in where they look for it. A MAC address alone is enough to make
    // endpoint_ non-empty, and so to send a NetworkingConfig. One that cannot be normalized is
    // left out of both.
    if (const std::optional<std::string> typed = text(o_.macAddressEnabled, o_.macAddressValue)) {
        if (const std::optional<std::string> mac = DockerRunValidation::normalizedMACAddress(*typed)) {
            endpoint_["MacAddress"] = *mac;
            body_["MacAddress"] = *mac;
        }
    }
}

// Both kinds of port use the engine's "port/protocol" key, such as "80/tcp". The value in the
// exposed map is an empty object, as the engine uses that map as a set.
void BodyBuilder::putPorts() {
    for (const std::string& row : rows(o_.exposeEnabled, o_.exposeValues)) {
        // A row of only "/" names no port.
        if (const std::optional<P::PortProtocol> port = P::splitPortProtocol(row)) {
            exposed_[port->port + "/" + port->proto] = Json::object();
        }
    }
    for (const std::string& row : rows(o_.publishEnabled, o_.publishValues)) {
        const std::optional<P::PublishedPort> port = P::parsePublish(row);
        if (!port) {
            continue;
        }
        const std::string key = port->containerPort + "/" + port->proto;
        // A published port is exposed as well, without a row of its own in the expose list;
        // assigning the same key again changes nothing.
        exposed_[key] = Json::object();
        // An empty host port asks the engine to pick a free one. The host address is added only
        // when the row names one.
        Json binding{{"HostPort", port->hostPort.value_or("")}};
        if (port->hostIP) {
            binding["HostIp"] = *port->hostIP;
        }
        // One container port can have several bindings, so the value is an array: publishing 8080
        // and 8081 to container port 80/tcp gives one key with two entries.
        if (!bindings_.contains(key)) {
            bindings_[key] = Json::array();
        }
        bindings_[key].push_back(std::move(binding));
    }
}

// Splits at the first colon, since the options after it may hold more. "/run:size=64m" gives
// "/run" with "size=64m", and a plain "/run" gives an empty option string. A path given twice
// keeps its last options.
void BodyBuilder::putTmpfs() {
    Json mounts = Json::object();
    for (const std::string& row : rows(o_.tmpfsEnabled, o_.tmpfsValues)) {
        const std::size_t colon = row.find(':');
        mounts[row.substr(0, colon)] = colon == std::string::npos ? std::string() : row.substr(colon + 1);
    }
    if (!mounts.empty()) {
        host_["Tmpfs"] = std::move(mounts);
    }
}

// The helper chosen for each line fixes how its text is read: putWhole takes a plain decimal
// integer, putSize a size converted to bytes and putText the trimmed text. Swapping them would
// change the unit the engine receives without any error here.
void BodyBuilder::putResources() {
    // The engine counts this limit in billionths of a CPU, so one and a half CPUs are 1500000000.
    putNumber(host_, "NanoCpus", o_.cpusEnabled, o_.cpusValue, P::parseNanoCpus);
    putWhole(host_, "CpuShares", o_.cpuSharesEnabled, o_.cpuSharesValue);
    putWhole(host_, "CpuPeriod", o_.cpuPeriodEnabled, o_.cpuPeriodValue);
    putWhole(host_, "CpuQuota", o_.cpuQuotaEnabled, o_.cpuQuotaValue);
    putWhole(host_, "CpuRealtimePeriod", o_.cpuRtPeriodEnabled, o_.cpuRtPeriodValue);
    putWhole(host_, "CpuRealtimeRuntime", o_.cpuRtRuntimeEnabled, o_.cpuRtRuntimeValue);
    putText(host_, "CpusetCpus", o_.cpusetCpusEnabled, o_.cpusetCpusValue);
    putText(host_, "CpusetMems", o_.cpusetMemsEnabled, o_.cpusetMemsValue);
    putSize("Memory", o_.memoryEnabled, o_.memoryValue);
    putSize("MemoryReservation", o_.memoryReservationEnabled, o_.memoryReservationValue);
    putSize("MemorySwap", o_.memorySwapEnabled, o_.memorySwapValue);
    putWhole(host_, "MemorySwappiness", o_.memorySwappinessEnabled, o_.memorySwappinessValue);
    putSize("ShmSize", o_.shmSizeEnabled, o_.shmSizeValue);
    putWhole(host_, "PidsLimit", o_.pidsLimitEnabled, o_.pidsLimitValue);
    putFlag("OomKillDisable", o_.oomKillDisableEnabled);
    putWhole(host_, "OomScoreAdj", o_.oomScoreAdjEnabled, o_.oomScoreAdjValue);
    putRecords("Ulimits", o_.ulimitEnabled, o_.ulimitValues, P::parseUlimit);
    if (const std::optional<std::string> gpus = text(o_.gpusEnabled, o_.gpusValue)) {
        if (const std::optional<std::int64_t> count = P::parseGPUCount(*gpus)) {
            // Capabilities is a list of lists: the engine takes the outer entries as alternatives
            // and the names inside one entry as required together. The double array is therefore
            // needed even for the single "gpu".
            host_["DeviceRequests"] = Json::array(
                {{{"Driver", "nvidia"}, {"Count", *count}, {"Capabilities", Json::array({Json::array({"gpu"})})}}});
        }
    }
    putWhole(host_, "BlkioWeight", o_.blkioWeightEnabled, o_.blkioWeightValue);
    // Binds the name of the value field, so that the two-argument parser fits the one-argument
    // form putRecords calls.
    const auto weight = [](std::string_view row) {
        return P::parsePathValuePair(row, "Weight");
    };
    const auto rate = [](std::string_view row) {
        return P::parsePathValuePair(row, "Rate");
    };
    putRecords("BlkioWeightDevice", o_.blkioWeightDeviceEnabled, o_.blkioWeightDeviceValues, weight);
    putRecords("Devices", o_.deviceEnabled, o_.deviceValues, P::parseDevice);
    putList(host_, "DeviceCgroupRules", o_.deviceCgroupRuleEnabled, o_.deviceCgroupRuleValues);
    putRecords("BlkioDeviceReadBps", o_.deviceReadBpsEnabled, o_.deviceReadBpsValues, P::parseByteRate);
    // Operations a second are plain counts and use the "Rate" pair parser, while the Bps limits go
    // through parseByteRate, as they are amounts of data.
    putRecords("BlkioDeviceReadIOps", o_.deviceReadIopsEnabled, o_.deviceReadIopsValues, rate);
    putRecords("BlkioDeviceWriteBps", o_.deviceWriteBpsEnabled, o_.deviceWriteBpsValues, P::parseByteRate);
    putRecords("BlkioDeviceWriteIOps", o_.deviceWriteIopsEnabled, o_.deviceWriteIopsValues, rate);
    putList(host_, "CapAdd", o_.capAddEnabled, o_.capAddValues);
    putList(host_, "CapDrop", o_.capDropEnabled, o_.capDropValues);
    putList(host_, "SecurityOpt", o_.securityOptEnabled, o_.securityOptValues);
    putText(host_, "UsernsMode", o_.usernsEnabled, o_.usernsValue);
    putText(host_, "CgroupnsMode", o_.cgroupnsEnabled, o_.cgroupnsValue);
    putText(host_, "CgroupParent", o_.cgroupParentEnabled, o_.cgroupParentValue);
    putText(host_, "IpcMode", o_.ipcEnabled, o_.ipcValue);
    putText(host_, "PidMode", o_.pidEnabled, o_.pidValue);
    putText(host_, "UTSMode", o_.utsEnabled, o_.utsValue);
    putText(host_, "Isolation", o_.isolationEnabled, o_.isolationValue);
    putList(host_, "GroupAdd", o_.groupAddEnabled, o_.groupAddValues);
    putMap("Sysctls", o_.sysctlEnabled, o_.sysctlValues);
}

// Switching the check off wins over every other health option. Without a command nothing is sent,
// not even a typed interval or retry count, so a check defined by the image stays as it is.
void BodyBuilder::putHealthcheck() {
    if (o_.noHealthcheckEnabled) {
        // "NONE" tells the engine to disable a check inherited from the image, which leaving the
        // key out would not do.
        body_["Healthcheck"] = {{"Test", Json::array({"NONE"})}};
        return;
    }
    const std::optional<std::string> command = text(o_.healthCmdEnabled, o_.healthCmdValue);
    if (!command) {
        return;
    }
    // CMD-SHELL has the command run by the container's shell, so pipes and variables in the single
    // string work.
    Json check{{"Test", Json::array({"CMD-SHELL", *command})}};
    const auto duration = [](std::string_view value) {
        return P::parseDurationToNanoseconds(value);
    };
    // The engine takes these times in nanoseconds: 30 seconds are 30000000000. Retries is a plain
    // count and so uses putWhole.
    putNumber(check, "Interval", o_.healthIntervalEnabled, o_.healthIntervalValue, duration);
    putNumber(check, "Timeout", o_.healthTimeoutEnabled, o_.healthTimeoutValue, duration);
    putNumber(check, "StartPeriod", o_.healthStartPeriodEnabled, o_.healthStartPeriodValue, duration);
    putNumber(check, "StartInterval", o_.healthStartIntervalEnabled, o_.healthStartIntervalValue, duration);
    putWhole(check, "Retries", o_.healthRetriesEnabled, o_.healthRetriesValue);
    body_["Healthcheck"] = std::move(check);
}

// Log options count only together with a driver; with none chosen, LogConfig is left out and the
// daemon's default logging applies.
void BodyBuilder::putLogging() {
    const std::optional<std::string> driver = text(o_.logDriverEnabled, o_.logDriverValue);
    if (!driver) {
        return;
    }
    Json logging{{"Type", *driver}};
    Json config = Json::object();
    P::mergeKeyValues(o_.logOptValues, o_.logOptEnabled, config);
    if (!config.empty()) {
        logging["Config"] = std::move(config);
    }
    host_["LogConfig"] = std::move(logging);
}

} // namespace

// The options are only read, and a new builder is made for each call, so the same options can be
// turned into a body again.
Json DockerRunOptions::makeContainerCreateBody(Logger& logger) const {
    return BodyBuilder(*this, logger).build();
}

// Gives compact JSON with non-ASCII text left as UTF-8. The strict handler makes dump throw on a
// string that is not valid UTF-8, and the caller gets nothing instead of a text with replaced
// characters.
std::optional<std::string> serializeContainerCreateBody(const Json& body) {
    try {
        return body.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

// Adds to the lists the body already has rather than replacing them, and also makes the host
// reachable by name from the container. The body is changed in place.
void applyAWSLaunchArguments(const std::vector<std::string>& arguments, Json& body) {
    // Reads a list of strings, empty when the key is missing or not an array; entries of another
    // type are left out. The contains test has to come first, as operator[] on a const Json must
    // not be given a missing key.
    const auto listAt = [](const Json& object, const char* key) {
        std::vector<std::string> texts;
        if (object.contains(key) && object[key].is_array()) {
            for (const Json& entry : object[key]) {
                if (entry.is_string()) {
                    texts.push_back(entry.get<std::string>());
                }
            }
        }
        return texts;
    };
    // A working copy, or a new object when the body has no usable one. Changes to it count only
    // once it is stored back on the last line.
    Json host = body.contains("HostConfig") && body["HostConfig"].is_object() ? body["HostConfig"] : Json::object();
    std::vector<std::string> environment = listAt(body, "Env");
    std::vector<std::string> binds = listAt(host, "Binds");
    // Arguments are read as pairs of flag and value: {"--env", "A=1", "--volume", "/a:/b"} adds
    // one variable and one bind. Pairs with another flag are skipped, and a last flag without a
    // value is not read.
    for (std::size_t at = 0; at + 1 < arguments.size(); at += 2) {
        if (arguments[at] == "--env") {
            environment.push_back(arguments[at + 1]);
        } else if (arguments[at] == "--volume") {
            binds.push_back(arguments[at + 1]);
        }
    }
    if (!environment.empty()) {
        body["Env"] = environment;
    }
    if (!binds.empty()) {
        host["Binds"] = binds;
    }
    constexpr std::string_view hostName = "host.docker.internal";
    std::vector<std::string> hosts = listAt(host, "ExtraHosts");
    // A container on another's network shares its hosts file: the engine refuses any mapping of its own there.
    const bool sharesNetwork = host.contains("NetworkMode") && host["NetworkMode"].is_string() &&
                               host["NetworkMode"].get_ref<const std::string&>().starts_with("container:");
    // Compares only the part before the first colon, so an existing mapping of this name to any
    // address is kept and no second one is added. An empty list passes the test and gets the
    // entry.
    if (!sharesNetwork && std::none_of(hosts.begin(), hosts.end(), [&](const std::string& entry) {
            return trimmingWhitespaceAndNewlines(entry.substr(0, entry.find(':'))) == hostName;
        })) {
        // "host-gateway" is a word the engine replaces with the host's own address, so no address
        // has to be known here.
        hosts.push_back(std::string(hostName) + ":host-gateway");
        host["ExtraHosts"] = hosts;
    }
    body["HostConfig"] = std::move(host);
}

// Takes the body by value, so the blanking touches only the copy and the caller can still send the
// original.
Json loggedContainerCreateBody(Json body) {
    if (body.contains("Env") && body["Env"].is_array()) {
        for (Json& entry : body["Env"]) {
            if (entry.is_string()) {
                const std::string& text = entry.get_ref<const std::string&>();
                const std::size_t equals = text.find('=');
                if (equals != std::string::npos) {
                    // Keeps the name and the equals sign: "MODE=fast" becomes "MODE=". An entry
                    // without "=" holds only a name and stays. The shortened string is complete
                    // before the assignment replaces the text it was cut from.
                    entry = text.substr(0, equals + 1);
                }
            }
        }
    }
    const Json::json_pointer config("/HostConfig/LogConfig/Config");
    // The path is tested first because operator[] with a pointer on a non-const Json would create
    // the missing parts, and the log would show a LogConfig that was never set.
    if (body.contains(config) && body[config].is_object()) {
        // The option names stay visible in the log, and only their values are emptied.
        for (auto& option : body[config].items()) {
            option.value() = "";
        }
    }
    return body;
}

} // namespace pallinor
