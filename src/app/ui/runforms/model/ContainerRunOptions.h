// ContainerRunOptions: one complete choice of `container run` options as the run form holds it: for every option
// an enabled flag and, unless the option is a bare flag, the typed text (one value, or one entry per occurrence).
// makeArguments selects, trims and orders; it validates nothing (the run form's validators do) and never fails.
// Each value is one argument word, handed to the process as it is, never through a shell.
//   ContainerRunOptions options;                 // only --detach on
//   options.envEnabled = true;
//   options.envValues = {" A=1 ", "", "B=2"};
//   options.makeArguments();                     // {"--env", "A=1", "--env", "B=2", "--detach"}
#pragma once

#include <span>
#include <string>
#include <vector>

namespace pallinor {

struct ContainerRunOptions {
    bool envEnabled = false;
    std::vector<std::string> envValues{""};
    bool userEnabled = false;
    std::string userValue;
    bool gidEnabled = false;
    std::string gidValue;
    bool workdirEnabled = false;
    std::string workdirValue;
    bool ulimitEnabled = false;
    std::vector<std::string> ulimitValues{""};
    bool cpusEnabled = false;
    std::string cpusValue;
    bool memoryEnabled = false;
    std::string memoryValue;
    bool archEnabled = false;
    std::string archValue = "arm64";
    bool capAddEnabled = false;
    std::vector<std::string> capAddValues{""};
    bool capDropEnabled = false;
    std::vector<std::string> capDropValues{""};
    bool cidfileEnabled = false;
    std::string cidfileValue;
    bool detachEnabled = true;
    bool dnsEnabled = false;
    std::vector<std::string> dnsValues{""};
    bool dnsDomainEnabled = false;
    std::vector<std::string> dnsDomainValues{""};
    bool dnsOptionEnabled = false;
    std::vector<std::string> dnsOptionValues{""};
    bool dnsSearchEnabled = false;
    std::vector<std::string> dnsSearchValues{""};
    bool entrypointEnabled = false;
    std::string entrypointValue;
    bool initEnabled = false;
    bool initImageEnabled = false;
    std::string initImageValue;
    bool kernelEnabled = false;
    std::string kernelValue;
    bool kernelArgEnabled = false;
    std::vector<std::string> kernelArgValues{""};
    bool labelEnabled = false;
    std::vector<std::string> labelValues{""};
    bool mountEnabled = false;
    std::vector<std::string> mountValues{""};
    bool nameEnabled = false;
    std::string nameValue;
    bool networkEnabled = false;
    std::string networkValue;
    std::string networkMacValue;
    std::string networkMTUValue;
    bool noDnsEnabled = false;
    bool osEnabled = false;
    std::string osValue = "linux";
    bool platformEnabled = false;
    std::string platformValue;
    bool publishEnabled = false;
    std::vector<std::string> publishValues{""};
    bool publishSocketEnabled = false;
    std::vector<std::string> publishSocketValues{""};
    bool readOnlyEnabled = false;
    bool removeEnabled = false;
    bool rosettaEnabled = false;
    bool runtimeEnabled = false;
    std::string runtimeValue = "container-runtime-linux";
    bool sshEnabled = false;
    bool shmSizeEnabled = false;
    std::string shmSizeValue;
    bool tmpfsEnabled = false;
    std::vector<std::string> tmpfsValues{""};
    bool virtualizationEnabled = false;
    bool volumeEnabled = false;
    std::vector<std::string> volumeValues{""};

    std::vector<std::string> makeArguments() const;
};

// One option of the table, in argument order: its flag word and the fields that hold it. A bare flag has
// neither value field; `--network` is the one composed option and names only its enabled flag here.
struct ContainerRunOptionField {
    enum class Kind { single, repeatable, bare, network };

    const char* flag;
    Kind kind;
    bool ContainerRunOptions::*enabled;
    std::string ContainerRunOptions::*value = nullptr;
    std::vector<std::string> ContainerRunOptions::*values = nullptr;
};

// The 39 options in the order makeArguments emits them.
std::span<const ContainerRunOptionField> containerRunOptionFields();

} // namespace pallinor
