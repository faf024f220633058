/*
 * Turns the form's options into argument words by walking one table that pairs each flag with the
 * member pointers to its state. Because makeArguments and containerRunOptionFields read the same
 * table, the position of an option there and its place in the output agree. The helpers trim the
 * typed text and drop what is blank, so a value flag is added only together with its value.
 * `--network` is the exception to the plain lookup: its value is first composed from three fields.
 */
#include "app/ui/runforms/model/ContainerRunOptions.h"

#include "app/base/UnicodeText.h"

#include <array>

namespace pallinor {

namespace {

using O = ContainerRunOptions;
using Kind = ContainerRunOptionField::Kind;

// The row order is the order of the arguments. The fourth place in a row is the single value and
// the fifth the list, which is why repeatable rows pass nullptr in between. The kind must agree
// with the pointers given, as makeArguments follows the one its kind calls for without a null
// check. With fewer than 39 rows the rest would be filled with null flags and pointers and still
// compile.
constexpr std::array<ContainerRunOptionField, 39> fields{{
    {"--env", Kind::repeatable, &O::envEnabled, nullptr, &O::envValues},
    {"--user", Kind::single, &O::userEnabled, &O::userValue},
    {"--gid", Kind::single, &O::gidEnabled, &O::gidValue},
    {"--workdir", Kind::single, &O::workdirEnabled, &O::workdirValue},
    {"--ulimit", Kind::repeatable, &O::ulimitEnabled, nullptr, &O::ulimitValues},
    {"--cpus", Kind::single, &O::cpusEnabled, &O::cpusValue},
    {"--memory", Kind::single, &O::memoryEnabled, &O::memoryValue},
    {"--arch", Kind::single, &O::archEnabled, &O::archValue},
    {"--cap-add", Kind::repeatable, &O::capAddEnabled, nullptr, &O::capAddValues},
    {"--cap-drop", Kind::repeatable, &O::capDropEnabled, nullptr, &O::capDropValues},
    {"--cidfile", Kind::single, &O::cidfileEnabled, &O::cidfileValue},
    {"--detach", Kind::bare, &O::detachEnabled},
    {"--dns", Kind::repeatable, &O::dnsEnabled, nullptr, &O::dnsValues},
    {"--dns-domain", Kind::repeatable, &O::dnsDomainEnabled, nullptr, &O::dnsDomainValues},
    {"--dns-option", Kind::repeatable, &O::dnsOptionEnabled, nullptr, &O::dnsOptionValues},
    {"--dns-search", Kind::repeatable, &O::dnsSearchEnabled, nullptr, &O::dnsSearchValues},
    {"--entrypoint", Kind::single, &O::entrypointEnabled, &O::entrypointValue},
    {"--init", Kind::bare, &O::initEnabled},
    {"--init-image", Kind::single, &O::initImageEnabled, &O::initImageValue},
    {"--kernel", Kind::single, &O::kernelEnabled, &O::kernelValue},
    {"--kernel-arg", Kind::repeatable, &O::kernelArgEnabled, nullptr, &O::kernelArgValues},
    {"--label", Kind::repeatable, &O::labelEnabled, nullptr, &O::labelValues},
    {"--mount", Kind::repeatable, &O::mountEnabled, nullptr, &O::mountValues},
    {"--name", Kind::single, &O::nameEnabled, &O::nameValue},
    {"--network", Kind::network, &O::networkEnabled},
    {"--no-dns", Kind::bare, &O::noDnsEnabled},
    {"--os", Kind::single, &O::osEnabled, &O::osValue},
    {"--platform", Kind::single, &O::platformEnabled, &O::platformValue},
    {"--publish", Kind::repeatable, &O::publishEnabled, nullptr, &O::publishValues},
    {"--publish-socket", Kind::repeatable, &O::publishSocketEnabled, nullptr, &O::publishSocketValues},
    {"--read-only", Kind::bare, &O::readOnlyEnabled},
    {"--rm", Kind::bare, &O::removeEnabled},
    {"--rosetta", Kind::bare, &O::rosettaEnabled},
    {"--runtime", Kind::single, &O::runtimeEnabled, &O::runtimeValue},
    {"--ssh", Kind::bare, &O::sshEnabled},
    {"--shm-size", Kind::single, &O::shmSizeEnabled, &O::shmSizeValue},
    {"--tmpfs", Kind::repeatable, &O::tmpfsEnabled, nullptr, &O::tmpfsValues},
    {"--virtualization", Kind::bare, &O::virtualizationEnabled},
    {"--volume", Kind::repeatable, &O::volumeEnabled, nullptr, &O::volumeValues},
}};

// The flag before each non-blank entry, so three entries give six words; entries are never joined.
void appendRepeatable(const std::vector<std::string>& values, bool enabled, const char* flag,
                      std::vector<std::string>& arguments) {
    if (!enabled) {
        return;
    }
    for (const std::string& value : values) {
        // Only a trimmed copy is emitted; the stored entry keeps its spaces. {" A=1 ", "", "B=2"}
        // gives two pairs, the blank entry none.
        std::string trimmed = trimmingWhitespaceAndNewlines(value);
        if (!trimmed.empty()) {
            arguments.emplace_back(flag);
            arguments.push_back(std::move(trimmed));
        }
    }
}

// Leaves the enabled flag to the caller. A value of spaces alone adds neither word, so the flag
// can't take the next argument as its value.
void appendSingle(const std::string& value, const char* flag, std::vector<std::string>& arguments) {
    std::string trimmed = trimmingWhitespaceAndNewlines(value);
    if (!trimmed.empty()) {
        arguments.emplace_back(flag);
        arguments.push_back(std::move(trimmed));
    }
}

// The name, then "mac=" and "mtu=" modifiers, the empty parts dropped and the rest joined by commas.
std::string composeNetworkValue(const ContainerRunOptions& options) {
    // The name takes the first place even when it is empty; the loop below skips it then. The
    // modifiers are added only when they have text, since "mac=" alone would not count as empty
    // there.
    std::vector<std::string> parts{trimmingWhitespaceAndNewlines(options.networkValue)};
    if (std::string mac = trimmingWhitespaceAndNewlines(options.networkMacValue); !mac.empty()) {
        parts.push_back("mac=" + mac);
    }
    if (std::string mtu = trimmingWhitespaceAndNewlines(options.networkMTUValue); !mtu.empty()) {
        parts.push_back("mtu=" + mtu);
    }
    std::string composed;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        // Testing the text so far, not the index, keeps a comma from coming first: "default" with
        // MTU "1400" gives "default,mtu=1400", and a blank name leaves "mtu=1400".
        if (!composed.empty()) {
            composed += ',';
        }
        composed += part;
    }
    return composed;
}

} // namespace

// The span views the static table, so it stays valid for the whole run of the program.
std::span<const ContainerRunOptionField> containerRunOptionFields() {
    return fields;
}

std::vector<std::string> ContainerRunOptions::makeArguments() const {
    std::vector<std::string> arguments;
    for (const ContainerRunOptionField& field : fields) {
        // The table holds pointers to members, not values, so one constant table serves every
        // options object.
        const bool enabled = this->*field.enabled;
        switch (field.kind) {
        case Kind::repeatable:
            appendRepeatable(this->*field.values, enabled, field.flag, arguments);
            break;
        case Kind::single:
            if (enabled) {
                appendSingle(this->*field.value, field.flag, arguments);
            }
            break;
        case Kind::bare:
            if (enabled) {
                arguments.emplace_back(field.flag);
            }
            break;
        case Kind::network:
            if (enabled) {
                // With all three fields blank the composed value is empty, and appendSingle then
                // leaves out `--network` although it is enabled.
                appendSingle(composeNetworkValue(*this), field.flag, arguments);
            }
            break;
        }
    }
    return arguments;
}

} // namespace pallinor
