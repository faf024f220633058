/*
 * Holds the one description of every docker run option the form knows: how it is entered, which
 * fields of DockerRunOptions store it, where it belongs in the request, its help text, its sample
 * text and its check. Callers either walk the whole table in order or look up one row by its flag,
 * and both ways lead to the same constant rows, with nothing copied. Rows of one section stand
 * together, and the sections follow one another in the order of the title switch at the end.
 * Nothing here changes after start-up.
 */
#include "app/docker/DockerRunOptionTable.h"

#include "app/docker/DockerRunValidation.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pallinor {

namespace {

using O = DockerRunOptions;
using K = DockerRunOptionKind;
using E = DockerRunOptionEditor;
using S = DockerRunSection;
namespace V = DockerRunValidation;

// clang-format off
const std::array<DockerRunOptionSpec, 97> table{{
    {"--name", K::single, E::text, &O::nameEnabled, &O::nameValue, nullptr, S::name, "", "Assign a name to the container.", "web-dev", V::validateContainerName},
    {"--hostname", K::single, E::text, &O::hostnameEnabled, &O::hostnameValue, nullptr, S::identity, "/Hostname", "Container host name.", "web-dev", nullptr},
    {"--domainname", K::single, E::text, &O::domainnameEnabled, &O::domainnameValue, nullptr, S::identity, "/Domainname", "Container NIS domain name.", "example.com", nullptr},
    {"--annotation", K::list, E::text, &O::annotationEnabled, nullptr, &O::annotationValues, S::identity, "", "Add an annotation to the container, passed through to the OCI runtime.", "key=value", V::validateLabel},
    {"--label", K::list, E::text, &O::labelEnabled, nullptr, &O::labelValues, S::identity, "/Labels", "Set meta data on a container.", "com.example.role=web", V::validateLabel},
    {"--label-file", K::list, E::file, &O::labelFileEnabled, nullptr, &O::labelFileValues, S::identity, "/Labels", "Read in a line delimited file of labels.", "/path/to/labels.txt", V::validateTextFile},
    {"--platform", K::single, E::text, &O::platformEnabled, &O::platformValue, nullptr, S::identity, "", "Set platform if server is multi-platform capable.", "linux/amd64", nullptr},
    {"--pull", K::single, E::text, &O::pullEnabled, &O::pullValue, nullptr, S::identity, "", "Pull image before running (\"always\", \"missing\", \"never\"). Default: missing", "missing", nullptr},
    {"--attach", K::list, E::text, &O::attachEnabled, nullptr, &O::attachValues, S::process, "", "Attach to STDIN, STDOUT, or STDERR.", "STDOUT", nullptr},
    {"--detach", K::flag, E::text, &O::detachEnabled, nullptr, nullptr, S::process, "", "Run container in background and print container ID.", "", nullptr},
    {"--detach-keys", K::single, E::text, &O::detachKeysEnabled, &O::detachKeysValue, nullptr, S::process, "", "Override the key sequence for detaching a container.", "ctrl-p,ctrl-q", nullptr},
    {"--interactive", K::flag, E::text, &O::interactiveEnabled, nullptr, nullptr, S::process, "/OpenStdin", "Keep STDIN open even if not attached.", "", nullptr},
    {"--tty", K::flag, E::text, &O::ttyEnabled, nullptr, nullptr, S::process, "/Tty", "Allocate a pseudo-TTY.", "", nullptr},
    {"--init", K::flag, E::text, &O::initEnabled, nullptr, nullptr, S::process, "/HostConfig/Init", "Run an init inside the container that forwards signals and reaps processes.", "", nullptr},
    {"--entrypoint", K::single, E::text, &O::entrypointEnabled, &O::entrypointValue, nullptr, S::process, "/Entrypoint", "Overwrite the default ENTRYPOINT of the image.", "/bin/sh", nullptr},
    {"--workdir", K::single, E::text, &O::workdirEnabled, &O::workdirValue, nullptr, S::process, "/WorkingDir", "Working directory inside the container.", "/workspace", nullptr},
    {"--user", K::single, E::text, &O::userEnabled, &O::userValue, nullptr, S::process, "/User", "Username or UID (format: <name|uid>[:<group|gid>]).", "1000:1000", V::validateUser},
    {"--restart", K::single, E::text, &O::restartEnabled, &O::restartValue, nullptr, S::process, "/HostConfig/RestartPolicy", "Restart policy to apply when a container exits. Default: no", "no", V::validateRestart},
    {"--rm", K::flag, E::text, &O::removeEnabled, nullptr, nullptr, S::process, "/HostConfig/AutoRemove", "Automatically remove the container and its associated anonymous volumes when it exits.", "", nullptr},
    {"--privileged", K::flag, E::text, &O::privilegedEnabled, nullptr, nullptr, S::process, "/HostConfig/Privileged", "Give extended privileges to this container.", "", nullptr},
    {"--read-only", K::flag, E::text, &O::readOnlyEnabled, nullptr, nullptr, S::process, "/HostConfig/ReadonlyRootfs", "Mount the container's root filesystem as read only.", "", nullptr},
    {"--quiet", K::flag, E::text, &O::quietEnabled, nullptr, nullptr, S::process, "", "Suppress the pull output.", "", nullptr},
    {"--sig-proxy", K::single, E::text, &O::sigProxyEnabled, &O::sigProxyValue, nullptr, S::process, "", "Proxy received signals to the process. Default: true", "true", nullptr},
    {"--stop-signal", K::single, E::text, &O::stopSignalEnabled, &O::stopSignalValue, nullptr, S::process, "/StopSignal", "Signal to stop the container.", "SIGTERM", nullptr},
    {"--stop-timeout", K::single, E::text, &O::stopTimeoutEnabled, &O::stopTimeoutValue, nullptr, S::process, "/StopTimeout", "Timeout (in seconds) to stop a container.", "10", V::validateInteger},
    {"--use-api-socket", K::flag, E::text, &O::useApiSocketEnabled, nullptr, nullptr, S::process, "", "Bind mount Docker API socket and required auth.", "", nullptr},
    {"--cidfile", K::single, E::text, &O::cidfileEnabled, &O::cidfileValue, nullptr, S::process, "", "Write the container ID to the file.", "/tmp/container.cid", nullptr},
    {"--runtime", K::single, E::text, &O::runtimeEnabled, &O::runtimeValue, nullptr, S::process, "/HostConfig/Runtime", "Runtime to use for this container.", "runc", nullptr},
    {"--env", K::list, E::text, &O::envEnabled, nullptr, &O::envValues, S::environment, "/Env", "Set environment variables.", "KEY=value", nullptr},
    {"--env-file", K::list, E::file, &O::envFileEnabled, nullptr, &O::envFileValues, S::environment, "/Env", "Read in a file of environment variables.", "/path/to/.env", V::validateTextFile},
    {"--network", K::single, E::picker, &O::networkEnabled, &O::networkValue, nullptr, S::networking, "/HostConfig/NetworkMode", "Connect a container to a network.", "Select network", nullptr},
    {"--network-alias", K::list, E::text, &O::networkAliasEnabled, nullptr, &O::networkAliasValues, S::networking, "/NetworkingConfig/EndpointsConfig/bridge/Aliases", "Add network-scoped alias for the container.", "web", nullptr},
    {"--ip", K::single, E::text, &O::ipEnabled, &O::ipValue, nullptr, S::networking, "/NetworkingConfig/EndpointsConfig/bridge/IPAMConfig/IPv4Address", "IPv4 address (e.g., 172.30.100.104).", "172.30.100.104", V::validateIPv4Address},
    {"--ip6", K::single, E::text, &O::ip6Enabled, &O::ip6Value, nullptr, S::networking, "/NetworkingConfig/EndpointsConfig/bridge/IPAMConfig/IPv6Address", "IPv6 address (e.g., 2001:db8::33).", "2001:db8::33", V::validateIPv6Address},
    {"--mac-address", K::single, E::text, &O::macAddressEnabled, &O::macAddressValue, nullptr, S::networking, "/MacAddress", "Container MAC address (e.g., 92:d0:c6:0a:29:33).", "92:d0:c6:0a:29:33", V::validateMACAddress},
    {"--dns", K::list, E::text, &O::dnsEnabled, nullptr, &O::dnsValues, S::networking, "/HostConfig/Dns", "Set custom DNS servers.", "8.8.8.8", V::validateIPAddress},
    {"--dns-option", K::list, E::text, &O::dnsOptionEnabled, nullptr, &O::dnsOptionValues, S::networking, "/HostConfig/DnsOptions", "Set DNS options.", "ndots:0", nullptr},
    {"--dns-search", K::list, E::text, &O::dnsSearchEnabled, nullptr, &O::dnsSearchValues, S::networking, "/HostConfig/DnsSearch", "Set custom DNS search domains.", "default.svc.cluster.local", nullptr},
    {"--add-host", K::list, E::text, &O::addHostEnabled, nullptr, &O::addHostValues, S::networking, "/HostConfig/ExtraHosts", "Add a custom host-to-IP mapping (host:ip).", "host.docker.internal:host-gateway", nullptr},
    {"--expose", K::list, E::text, &O::exposeEnabled, nullptr, &O::exposeValues, S::networking, "/ExposedPorts", "Expose a port or a range of ports.", "8080", nullptr},
    {"--publish", K::list, E::text, &O::publishEnabled, nullptr, &O::publishValues, S::networking, "/HostConfig/PortBindings", "Publish a container's port(s) to the host.", "127.0.0.1:8080:80/tcp", V::validatePublish},
    {"--publish-all", K::flag, E::text, &O::publishAllEnabled, nullptr, nullptr, S::networking, "/HostConfig/PublishAllPorts", "Publish all exposed ports to random ports.", "", nullptr},
    {"--link", K::list, E::text, &O::linkEnabled, nullptr, &O::linkValues, S::networking, "/HostConfig/Links", "Add link to another container.", "container-name:alias", nullptr},
    {"--link-local-ip", K::list, E::text, &O::linkLocalIPEnabled, nullptr, &O::linkLocalIPValues, S::networking, "/NetworkingConfig/EndpointsConfig/bridge/IPAMConfig/LinkLocalIPs", "Container IPv4/IPv6 link-local addresses.", "169.254.1.1", nullptr},
    {"--volume", K::list, E::picker, &O::volumeEnabled, nullptr, &O::volumeValues, S::storage, "/HostConfig/Binds", "Bind mount a Docker volume.", "Select volume", nullptr},
    {"--mount", K::list, E::text, &O::mountEnabled, nullptr, &O::mountValues, S::storage, "/HostConfig/Mounts", "Attach a filesystem mount to the container.", "type=bind,source=/tmp,target=/data", V::validateMount},
    {"--tmpfs", K::list, E::text, &O::tmpfsEnabled, nullptr, &O::tmpfsValues, S::storage, "/HostConfig/Tmpfs", "Mount a tmpfs directory.", "/run", nullptr},
    {"--volumes-from", K::list, E::text, &O::volumesFromEnabled, nullptr, &O::volumesFromValues, S::storage, "/HostConfig/VolumesFrom", "Mount volumes from the specified container(s).", "container-name", nullptr},
    {"--volume-driver", K::single, E::picker, &O::volumeDriverEnabled, &O::volumeDriverValue, nullptr, S::storage, "", "Optional volume driver for the container.", "Select volume driver", nullptr},
    {"--storage-opt", K::list, E::text, &O::storageOptEnabled, nullptr, &O::storageOptValues, S::storage, "/HostConfig/StorageOpt", "Storage driver options for the container.", "size=120G", V::validateLabel},
    {"--cpus", K::single, E::text, &O::cpusEnabled, &O::cpusValue, nullptr, S::cpu, "/HostConfig/NanoCpus", "Whole number of CPUs.", "2", V::validateCPUs},
    {"--cpu-shares", K::single, E::text, &O::cpuSharesEnabled, &O::cpuSharesValue, nullptr, S::cpu, "/HostConfig/CpuShares", "CPU shares (relative weight).", "1024", V::validateInteger},
    {"--cpu-period", K::single, E::text, &O::cpuPeriodEnabled, &O::cpuPeriodValue, nullptr, S::cpu, "/HostConfig/CpuPeriod", "Limit CPU CFS (Completely Fair Scheduler) period.", "100000", V::validateInteger},
    {"--cpu-quota", K::single, E::text, &O::cpuQuotaEnabled, &O::cpuQuotaValue, nullptr, S::cpu, "/HostConfig/CpuQuota", "Limit CPU CFS (Completely Fair Scheduler) quota.", "50000", V::validateInteger},
    {"--cpu-rt-period", K::single, E::text, &O::cpuRtPeriodEnabled, &O::cpuRtPeriodValue, nullptr, S::cpu, "/HostConfig/CpuRealtimePeriod", "Limit CPU real-time period in microseconds.", "1000000", V::validateInteger},
    {"--cpu-rt-runtime", K::single, E::text, &O::cpuRtRuntimeEnabled, &O::cpuRtRuntimeValue, nullptr, S::cpu, "/HostConfig/CpuRealtimeRuntime", "Limit CPU real-time runtime in microseconds.", "950000", V::validateInteger},
    {"--cpuset-cpus", K::single, E::text, &O::cpusetCpusEnabled, &O::cpusetCpusValue, nullptr, S::cpu, "/HostConfig/CpusetCpus", "CPUs in which to allow execution (0-3, 0,1).", "0-3", nullptr},
    {"--cpuset-mems", K::single, E::text, &O::cpusetMemsEnabled, &O::cpusetMemsValue, nullptr, S::cpu, "/HostConfig/CpusetMems", "MEMs in which to allow execution (0-3, 0,1).", "0-3", nullptr},
    {"--memory", K::single, E::text, &O::memoryEnabled, &O::memoryValue, nullptr, S::cpu, "/HostConfig/Memory", "Memory limit.", "512M", V::validateSize},
    {"--memory-reservation", K::single, E::text, &O::memoryReservationEnabled, &O::memoryReservationValue, nullptr, S::cpu, "/HostConfig/MemoryReservation", "Memory soft limit.", "256M", V::validateSize},
    {"--memory-swap", K::single, E::text, &O::memorySwapEnabled, &O::memorySwapValue, nullptr, S::cpu, "/HostConfig/MemorySwap", "Swap limit equal to memory plus swap: '-1' to enable unlimited swap.", "1G", V::validateSize},
    {"--memory-swappiness", K::single, E::text, &O::memorySwappinessEnabled, &O::memorySwappinessValue, nullptr, S::cpu, "/HostConfig/MemorySwappiness", "Tune container memory swappiness (0 to 100). Default: -1", "60", V::validateInteger},
    {"--shm-size", K::single, E::text, &O::shmSizeEnabled, &O::shmSizeValue, nullptr, S::cpu, "/HostConfig/ShmSize", "Size of /dev/shm.", "64M", V::validateSize},
    {"--pids-limit", K::single, E::text, &O::pidsLimitEnabled, &O::pidsLimitValue, nullptr, S::cpu, "/HostConfig/PidsLimit", "Tune container pids limit (set -1 for unlimited).", "-1", V::validateInteger},
    {"--oom-kill-disable", K::flag, E::text, &O::oomKillDisableEnabled, nullptr, nullptr, S::cpu, "/HostConfig/OomKillDisable", "Disable OOM Killer.", "", nullptr},
    {"--oom-score-adj", K::single, E::text, &O::oomScoreAdjEnabled, &O::oomScoreAdjValue, nullptr, S::cpu, "/HostConfig/OomScoreAdj", "Tune host's OOM preferences (-1000 to 1000).", "0", V::validateInteger},
    {"--ulimit", K::list, E::text, &O::ulimitEnabled, nullptr, &O::ulimitValues, S::cpu, "/HostConfig/Ulimits", "Ulimit options.", "nofile=1024:2048", V::validateUlimit},
    {"--gpus", K::single, E::text, &O::gpusEnabled, &O::gpusValue, nullptr, S::cpu, "/HostConfig/DeviceRequests", "GPU devices to add to the container ('all' to pass all GPUs).", "all", V::validateGPUs},
    {"--blkio-weight", K::single, E::text, &O::blkioWeightEnabled, &O::blkioWeightValue, nullptr, S::blockio, "/HostConfig/BlkioWeight", "Block IO (relative weight), between 10 and 1000, or 0 to disable.", "500", V::validateInteger},
    {"--blkio-weight-device", K::list, E::text, &O::blkioWeightDeviceEnabled, nullptr, &O::blkioWeightDeviceValues, S::blockio, "/HostConfig/BlkioWeightDevice", "Block IO weight (relative device weight).", "/dev/sda:500", V::validatePathNumber},
    {"--device", K::list, E::text, &O::deviceEnabled, nullptr, &O::deviceValues, S::blockio, "/HostConfig/Devices", "Add a host device to the container.", "/dev/sda:/dev/xvda", V::validateDevice},
    {"--device-cgroup-rule", K::list, E::text, &O::deviceCgroupRuleEnabled, nullptr, &O::deviceCgroupRuleValues, S::blockio, "/HostConfig/DeviceCgroupRules", "Add a rule to the cgroup allowed devices list.", "c 13:* rwm", nullptr},
    {"--device-read-bps", K::list, E::text, &O::deviceReadBpsEnabled, nullptr, &O::deviceReadBpsValues, S::blockio, "/HostConfig/BlkioDeviceReadBps", "Limit read rate (bytes per second) from a device.", "/dev/sda:1mb", V::validatePathSize},
    {"--device-read-iops", K::list, E::text, &O::deviceReadIopsEnabled, nullptr, &O::deviceReadIopsValues, S::blockio, "/HostConfig/BlkioDeviceReadIOps", "Limit read rate (IO per second) from a device.", "/dev/sda:1000", V::validatePathNumber},
    {"--device-write-bps", K::list, E::text, &O::deviceWriteBpsEnabled, nullptr, &O::deviceWriteBpsValues, S::blockio, "/HostConfig/BlkioDeviceWriteBps", "Limit write rate (bytes per second) to a device.", "/dev/sda:1mb", V::validatePathSize},
    {"--device-write-iops", K::list, E::text, &O::deviceWriteIopsEnabled, nullptr, &O::deviceWriteIopsValues, S::blockio, "/HostConfig/BlkioDeviceWriteIOps", "Limit write rate (IO per second) to a device.", "/dev/sda:1000", V::validatePathNumber},
    {"--cap-add", K::list, E::text, &O::capAddEnabled, nullptr, &O::capAddValues, S::security, "/HostConfig/CapAdd", "Add Linux capabilities.", "CAP_NET_RAW", nullptr},
    {"--cap-drop", K::list, E::text, &O::capDropEnabled, nullptr, &O::capDropValues, S::security, "/HostConfig/CapDrop", "Drop Linux capabilities.", "CAP_NET_RAW", nullptr},
    {"--security-opt", K::list, E::text, &O::securityOptEnabled, nullptr, &O::securityOptValues, S::security, "/HostConfig/SecurityOpt", "Security options.", "seccomp=unconfined", nullptr},
    {"--userns", K::single, E::text, &O::usernsEnabled, &O::usernsValue, nullptr, S::security, "/HostConfig/UsernsMode", "User namespace to use.", "host", nullptr},
    {"--cgroupns", K::single, E::text, &O::cgroupnsEnabled, &O::cgroupnsValue, nullptr, S::security, "/HostConfig/CgroupnsMode", "Cgroup namespace to use (host|private).", "private", nullptr},
    {"--cgroup-parent", K::single, E::text, &O::cgroupParentEnabled, &O::cgroupParentValue, nullptr, S::security, "/HostConfig/CgroupParent", "Optional parent cgroup for the container.", "/my-cgroup", nullptr},
    {"--ipc", K::single, E::text, &O::ipcEnabled, &O::ipcValue, nullptr, S::security, "/HostConfig/IpcMode", "IPC mode to use.", "host", nullptr},
    {"--pid", K::single, E::text, &O::pidEnabled, &O::pidValue, nullptr, S::security, "/HostConfig/PidMode", "PID namespace to use.", "host", nullptr},
    {"--uts", K::single, E::text, &O::utsEnabled, &O::utsValue, nullptr, S::security, "/HostConfig/UTSMode", "UTS namespace to use.", "host", nullptr},
    {"--isolation", K::single, E::text, &O::isolationEnabled, &O::isolationValue, nullptr, S::security, "/HostConfig/Isolation", "Container isolation technology.", "default", nullptr},
    {"--group-add", K::list, E::text, &O::groupAddEnabled, nullptr, &O::groupAddValues, S::security, "/HostConfig/GroupAdd", "Add additional groups to join.", "audio", nullptr},
    {"--sysctl", K::list, E::text, &O::sysctlEnabled, nullptr, &O::sysctlValues, S::security, "/HostConfig/Sysctls", "Sysctl options.", "net.core.somaxconn=1024", V::validateLabel},
    {"--health-cmd", K::single, E::text, &O::healthCmdEnabled, &O::healthCmdValue, nullptr, S::health, "/Healthcheck/Test", "Command to run to check health.", "curl -f http://localhost/ || exit 1", nullptr},
    {"--health-interval", K::single, E::text, &O::healthIntervalEnabled, &O::healthIntervalValue, nullptr, S::health, "/Healthcheck/Interval", "Time between running the check (ms|s|m|h). Default: 0s", "30s", V::validateDuration},
    {"--health-retries", K::single, E::text, &O::healthRetriesEnabled, &O::healthRetriesValue, nullptr, S::health, "/Healthcheck/Retries", "Consecutive failures needed to report unhealthy.", "3", V::validateInteger},
    {"--health-start-interval", K::single, E::text, &O::healthStartIntervalEnabled, &O::healthStartIntervalValue, nullptr, S::health, "/Healthcheck/StartInterval", "Time between running the check during the start period (ms|s|m|h). Default: 0s", "5s", V::validateDuration},
    {"--health-start-period", K::single, E::text, &O::healthStartPeriodEnabled, &O::healthStartPeriodValue, nullptr, S::health, "/Healthcheck/StartPeriod", "Start period for the container to initialize before starting health-retries countdown (ms|s|m|h). Default: 0s", "10s", V::validateDuration},
    {"--health-timeout", K::single, E::text, &O::healthTimeoutEnabled, &O::healthTimeoutValue, nullptr, S::health, "/Healthcheck/Timeout", "Maximum time to allow one check to run (ms|s|m|h). Default: 0s", "5s", V::validateDuration},
    {"--no-healthcheck", K::flag, E::text, &O::noHealthcheckEnabled, nullptr, nullptr, S::health, "/Healthcheck", "Disable any container-specified HEALTHCHECK.", "", nullptr},
    {"--log-driver", K::single, E::text, &O::logDriverEnabled, &O::logDriverValue, nullptr, S::logging, "/HostConfig/LogConfig/Type", "Logging driver for the container.", "json-file", nullptr},
    {"--log-opt", K::list, E::text, &O::logOptEnabled, nullptr, &O::logOptValues, S::logging, "/HostConfig/LogConfig/Config", "Log driver options.", "max-size=10m", V::validateLabel},
}};
// clang-format on

} // namespace

// A row's kind decides which member pointers may be used. A single row has a value pointer and a
// null values pointer, a list row the reverse, and a flag row has null for both, while the enabled
// pointer is set in each of them. checkDockerRun picks the pointer by kind and does not test it
// for null, so changing a kind, say --dns from list to single, means moving its pointer to the
// other column and changing the field's type as well.
std::span<const DockerRunOptionSpec> dockerRunOptionTable() {
    // The span only points at the array, which lives as long as the program, so it may be kept.
    // The array's size is written out as 97: one row more without raising it does not compile, but
    // a size larger than the rows given does, and leaves a last row with null member pointers that
    // checkDockerRun would then follow. Position matters as well, since checkDockerRun reports by
    // index: --name is 0, --cpus is 50 and --log-opt is 96, and inserting a row shifts all those
    // after it.
    return table;
}

// The flag must be spelled as in the table, with both dashes and in lower case; the table holds
// long forms only, so "-e" or "env" is not found where "--env" is. An unknown flag is reported by
// an exception and not by a null or default row, which lets callers use the reference without a
// test.
const DockerRunOptionSpec& dockerRunOption(std::string_view flag) {
    // A linear search that compares whole strings, so "--ip" does not stop at "--ip6", and "--cpu"
    // finds nothing although --cpus and --cpu-shares begin with it. It takes the first match, so a
    // second row with the same flag could never be reached from here, while the loop in
    // checkDockerRun would still visit it. Flags therefore have to stay unique.
    const auto found = std::find_if(table.begin(), table.end(),
                                    [flag](const DockerRunOptionSpec& option) { return option.flag == flag; });
    // This has to come before the dereference below, because end() points past the last row.
    if (found == table.end()) {
        // The view is copied into a string first, both because a literal and a string_view do not
        // join with + and because the text has to outlive the caller's buffer. Asking for "cpus"
        // gives "not a docker run option: cpus".
        throw std::out_of_range("not a docker run option: " + std::string(flag));
    }
    // Refers to the row inside the static array and not to a copy, so it stays valid for the whole
    // run and is the same object that dockerRunOptionTable() shows.
    return *found;
}

// The titles are string literals, so the pointer stays valid for the whole run and must not be
// freed. A row's section comes from its section column alone; moving an option to another heading
// means changing that column, and moving the row too if the sections are to stay in one piece.
const char* dockerRunSectionTitle(DockerRunSection section) {
    // Without a default label, a compiler that warns about unhandled enumerators can point here
    // when DockerRunSection gains a value. Adding a section therefore takes an enumerator, a case
    // here and at least one row that uses it.
    switch (section) {
    // A section of one row, --name, at index 0 of the table. --hostname and --domainname are not
    // here but under identity.
    case S::name:
        return "Name for running container";
    // Seven rows, from --hostname at index 1 to --pull at index 7. --label and --label-file carry
    // the same path, "/Labels", so a path does not identify a row; only the flag does. --platform
    // and --pull stand here as well, although they concern the image more than the container's own
    // name and labels.
    case S::identity:
        return "Identity & Metadata";
    // The largest section, with twenty rows from --attach to --runtime, and nine of the table's
    // twelve bare flags. --user, --privileged and --read-only are listed here and not under
    // security, so a search for them by heading has to start here. Of all its rows, only --user,
    // --restart and --stop-timeout have a check and can block Run.
    case S::process:
        return "Process Control";
    // Two lists that share the path "/Env". Only --env-file has a check, so an entry of --env,
    // whatever its text, never blocks Run. --env-file uses the same file editor and the same
    // validateTextFile as --label-file in the identity section, and a change to that check reaches
    // both.
    case S::environment:
        return "Environment & Files";
    // Fourteen rows, of which five can block Run: --ip, --ip6, --mac-address, --dns and --publish.
    // The others, such as --expose, --add-host and --link-local-ip, have no check, so a malformed
    // entry there is not held back by the form. --network is a single value chosen with a picker,
    // and its sample text "Select network" is a prompt, not a usable value.
    case S::networking:
        return "Networking";
    // Six rows. --volume is a list and --volume-driver a single value, yet both use the picker,
    // which shows that editor and kind are independent columns: the editor does not tell where the
    // value is stored. Only --mount and --storage-opt have a check.
    case S::storage:
        return "Storage";
    // Eighteen rows, from --cpus at index 50 to --gpus at index 67. The section reaches further
    // than its title: --shm-size, --pids-limit, --ulimit, --gpus and the two OOM options are here
    // too. Fifteen of its rows have a check; the exceptions are --cpuset-cpus, --cpuset-mems and
    // the bare flag --oom-kill-disable, so this is where Run is most often blocked by a row's
    // check.
    case S::cpu:
        return "CPU & Memory Limits";
    // Eight rows. The two byte-rate limits use validatePathSize, as their sample "/dev/sda:1mb"
    // suggests, while the two IO-rate limits and --blkio-weight-device use validatePathNumber,
    // with samples such as "/dev/sda:1000". The flags differ only in their endings, -bps and
    // -iops, so take care to keep the check that fits when copying a row.
    case S::blockio:
        return "Block I/O & Devices";
    // Twelve rows, and only --sysctl has a check. That check is validateLabel, which also serves
    // --label, --annotation, --storage-opt and --log-opt, so making it stricter for labels would
    // change which sysctl, storage and log entries block Run.
    case S::security:
        return "Security & Isolation";
    // Seven rows. The path of --no-healthcheck is "/Healthcheck" itself, the parent of the paths
    // of the other six, such as "/Healthcheck/Test", so it addresses the same part of the request
    // as they do. The four time options take validateDuration with samples such as "30s", whereas
    // --health-retries is a plain count and takes validateInteger.
    case S::health:
        return "Health Check";
    // Two rows that end the table, --log-driver and --log-opt. The driver's name has no check; the
    // options are a list checked entry by entry, for example "max-size=10m".
    case S::logging:
        return "Logging";
    }
    // Reached only by a value that is none of the enumerators above, such as a number cast to
    // DockerRunSection, since every case returns. The caller then gets a valid, empty text and
    // never a null pointer.
    return "";
}

} // namespace pallinor
