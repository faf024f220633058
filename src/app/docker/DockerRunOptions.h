// DockerRunOptions: one complete choice of `docker run` options as the Docker run form holds it: for each of the
// 97 options a switch and, unless the option is a bare flag, its text or list of texts exactly as typed, plus
// the variables of the chosen saved environment. makeContainerCreateBody turns it into the engine's
// container-create body: it trims and converts only then, leaves out whatever does not convert without a word
// (the form's checks tell the user), reads the label and environment files it names and never fails.
// A plain value; the body is built on the calling thread, with its file reads.
//   DockerRunOptions options;                    // only --detach on, which the body never carries
//   options.memoryEnabled = true;
//   options.memoryValue = "512m";
//   options.makeContainerCreateBody();           // {"Tty":false,...,"HostConfig":{"Memory":536870912}}
#pragma once

#include "app/base/Json.h"
#include "app/log/Logger.h"
#include "app/model/Environment.h"

#include <string>
#include <vector>

namespace pallinor {

// Keeps each option's switch apart from its text or list, so switching an option off leaves what
// was typed in place. DockerRunOptionSpec reaches these members through pointers to bool,
// std::string and std::vector<std::string> members, so a new option needs one of those types and a
// table entry at the matching position. Nothing is checked on assignment: a member may hold blanks
// or text that no parser accepts until the form's checks look at it.
struct DockerRunOptions {
    // These items have no switch; an empty vector simply adds nothing. An item may carry a key
    // alone, and formattedEnvEntry then looks that key up in this process's environment.
    std::vector<EnvVarItemData> selectedEnvironmentVariables;
    bool nameEnabled = false;
    std::string nameValue;
    bool hostnameEnabled = false;
    std::string hostnameValue;
    bool domainnameEnabled = false;
    std::string domainnameValue;
    bool annotationEnabled = false;
    // Lists start with one empty string, not with no entries, so a fresh list already has a blank
    // entry to type into. Code that walks a list must therefore expect blank entries even when the
    // user typed nothing.
    std::vector<std::string> annotationValues{""};
    bool labelEnabled = false;
    std::vector<std::string> labelValues{""};
    bool labelFileEnabled = false;
    // Holds paths, not labels. The files are read when the body is built, so a file edited after
    // its path was typed counts with its later content.
    std::vector<std::string> labelFileValues{""};
    bool platformEnabled = false;
    std::string platformValue;
    bool pullEnabled = false;
    // Starts with text because an empty single value is reported as "Value required"; switching
    // the option on is then enough to pass that test.
    std::string pullValue = "missing";
    bool attachEnabled = false;
    std::vector<std::string> attachValues{""};
    bool detachEnabled = true;
    bool detachKeysEnabled = false;
    std::string detachKeysValue;
    // A bare flag has no text member beside it, so its table entry has no value or values pointer
    // to follow.
    bool interactiveEnabled = false;
    bool ttyEnabled = false;
    bool initEnabled = false;
    bool entrypointEnabled = false;
    std::string entrypointValue;
    bool workdirEnabled = false;
    std::string workdirValue;
    bool userEnabled = false;
    std::string userValue;
    bool restartEnabled = false;
    // "no" passes validateRestart, yet parseRestartPolicy gives nothing for it, so this default
    // stands for the absence of a policy and not for a policy of that name.
    std::string restartValue = "no";
    bool removeEnabled = false;
    bool privilegedEnabled = false;
    bool readOnlyEnabled = false;
    bool quietEnabled = false;
    bool sigProxyEnabled = false;
    // A boolean kept as text, unlike the bare flags, because the option takes a value that can
    // also be "false".
    std::string sigProxyValue = "true";
    bool stopSignalEnabled = false;
    std::string stopSignalValue;
    bool stopTimeoutEnabled = false;
    std::string stopTimeoutValue;
    bool useApiSocketEnabled = false;
    bool cidfileEnabled = false;
    std::string cidfileValue;
    bool runtimeEnabled = false;
    std::string runtimeValue;
    bool envEnabled = false;
    std::vector<std::string> envValues{""};
    bool envFileEnabled = false;
    std::vector<std::string> envFileValues{""};
    bool networkEnabled = false;
    std::string networkValue;
    bool networkAliasEnabled = false;
    std::vector<std::string> networkAliasValues{""};
    bool ipEnabled = false;
    std::string ipValue;
    bool ip6Enabled = false;
    std::string ip6Value;
    bool macAddressEnabled = false;
    // Stays as typed, with any of the accepted separators; normalizedMACAddress brings
    // "0242.ac11.0002" to "02:42:AC:11:00:02".
    std::string macAddressValue;
    bool dnsEnabled = false;
    std::vector<std::string> dnsValues{""};
    bool dnsOptionEnabled = false;
    std::vector<std::string> dnsOptionValues{""};
    bool dnsSearchEnabled = false;
    std::vector<std::string> dnsSearchValues{""};
    bool addHostEnabled = false;
    std::vector<std::string> addHostValues{""};
    bool exposeEnabled = false;
    std::vector<std::string> exposeValues{""};
    bool publishEnabled = false;
    std::vector<std::string> publishValues{""};
    bool publishAllEnabled = false;
    bool linkEnabled = false;
    std::vector<std::string> linkValues{""};
    bool linkLocalIPEnabled = false;
    std::vector<std::string> linkLocalIPValues{""};
    bool volumeEnabled = false;
    std::vector<std::string> volumeValues{""};
    bool mountEnabled = false;
    std::vector<std::string> mountValues{""};
    bool tmpfsEnabled = false;
    std::vector<std::string> tmpfsValues{""};
    bool volumesFromEnabled = false;
    std::vector<std::string> volumesFromValues{""};
    bool volumeDriverEnabled = false;
    std::string volumeDriverValue;
    bool storageOptEnabled = false;
    std::vector<std::string> storageOptValues{""};
    bool cpusEnabled = false;
    // Counted in whole processors here and in billionths after parseNanoCpus, so "2" becomes
    // 2000000000.
    std::string cpusValue;
    bool cpuSharesEnabled = false;
    std::string cpuSharesValue;
    bool cpuPeriodEnabled = false;
    std::string cpuPeriodValue;
    bool cpuQuotaEnabled = false;
    std::string cpuQuotaValue;
    bool cpuRtPeriodEnabled = false;
    std::string cpuRtPeriodValue;
    bool cpuRtRuntimeEnabled = false;
    std::string cpuRtRuntimeValue;
    bool cpusetCpusEnabled = false;
    std::string cpusetCpusValue;
    bool cpusetMemsEnabled = false;
    std::string cpusetMemsValue;
    bool memoryEnabled = false;
    std::string memoryValue;
    bool memoryReservationEnabled = false;
    std::string memoryReservationValue;
    bool memorySwapEnabled = false;
    // May be negative: validateSize allows a leading minus, and Docker takes "-1" as unlimited
    // swap.
    std::string memorySwapValue;
    bool memorySwappinessEnabled = false;
    std::string memorySwappinessValue;
    bool shmSizeEnabled = false;
    std::string shmSizeValue;
    bool pidsLimitEnabled = false;
    std::string pidsLimitValue;
    bool oomKillDisableEnabled = false;
    bool oomScoreAdjEnabled = false;
    std::string oomScoreAdjValue;
    bool ulimitEnabled = false;
    // An entry such as "nofile=1024:2048" names a soft and a hard limit; with "nofile=1024"
    // parseUlimit uses 1024 for both.
    std::vector<std::string> ulimitValues{""};
    bool gpusEnabled = false;
    // Either "all" or a whole number, which is why it is text and not a number.
    std::string gpusValue;
    bool blkioWeightEnabled = false;
    std::string blkioWeightValue;
    bool blkioWeightDeviceEnabled = false;
    std::vector<std::string> blkioWeightDeviceValues{""};
    bool deviceEnabled = false;
    std::vector<std::string> deviceValues{""};
    bool deviceCgroupRuleEnabled = false;
    std::vector<std::string> deviceCgroupRuleValues{""};
    bool deviceReadBpsEnabled = false;
    std::vector<std::string> deviceReadBpsValues{""};
    bool deviceReadIopsEnabled = false;
    std::vector<std::string> deviceReadIopsValues{""};
    bool deviceWriteBpsEnabled = false;
    std::vector<std::string> deviceWriteBpsValues{""};
    bool deviceWriteIopsEnabled = false;
    std::vector<std::string> deviceWriteIopsValues{""};
    bool capAddEnabled = false;
    std::vector<std::string> capAddValues{""};
    bool capDropEnabled = false;
    std::vector<std::string> capDropValues{""};
    bool securityOptEnabled = false;
    std::vector<std::string> securityOptValues{""};
    bool usernsEnabled = false;
    std::string usernsValue;
    bool cgroupnsEnabled = false;
    std::string cgroupnsValue;
    bool cgroupParentEnabled = false;
    std::string cgroupParentValue;
    bool ipcEnabled = false;
    std::string ipcValue;
    bool pidEnabled = false;
    std::string pidValue;
    bool utsEnabled = false;
    std::string utsValue;
    bool isolationEnabled = false;
    std::string isolationValue;
    bool groupAddEnabled = false;
    std::vector<std::string> groupAddValues{""};
    bool sysctlEnabled = false;
    std::vector<std::string> sysctlValues{""};
    bool healthCmdEnabled = false;
    std::string healthCmdValue;
    bool healthIntervalEnabled = false;
    // A number with one unit at most: parseDurationToNanoseconds reads "90s" but gives nothing for
    // "1m30s".
    std::string healthIntervalValue;
    bool healthRetriesEnabled = false;
    std::string healthRetriesValue;
    bool healthStartIntervalEnabled = false;
    std::string healthStartIntervalValue;
    bool healthStartPeriodEnabled = false;
    std::string healthStartPeriodValue;
    bool healthTimeoutEnabled = false;
    std::string healthTimeoutValue;
    // Independent of the health members above: this struct lets the flag be on together with a
    // health command, so code that reads both has to decide which one wins.
    bool noHealthcheckEnabled = false;
    bool logDriverEnabled = false;
    std::string logDriverValue;
    bool logOptEnabled = false;
    // Entries have the form key=value, and the value may itself contain "=", since the key ends at
    // the first one.
    std::vector<std::string> logOptValues{""};

    // Unreadable label and environment files are logged to `logger`.
    Json makeContainerCreateBody(Logger& logger = Logger::shared()) const;
};

} // namespace pallinor
