/*
 * Turns a capability name into its kernel number by searching a fixed table. parse drops an
 * optional prefix and compares the rest with the table entries; the index of the match is the
 * number it stores. name() reads the same table at that index, so whatever spelling was parsed
 * comes back in the table's form.
 */
#include "Cofferly/LinuxCapability.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <string>

namespace Cofferly {
namespace {

constexpr std::string_view prefix = "CAP_";

// Maps only a to z, so the result does not depend on the locale as toupper's does.
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalIgnoringASCIICase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (asciiUpper(left[index]) != asciiUpper(right[index])) {
            return false;
        }
    }
    return true;
}

} // namespace

const std::array<std::string_view, LinuxCapability::count>& LinuxCapability::allNames() {
    // An entry's position is its number, so reordering changes what parsed values mean. New names
    // go at the end, together with a higher count: a count above the number of names leaves empty
    // entries, on which the substr in parse throws.
    static constexpr std::array<std::string_view, count> names = {
        "CAP_CHOWN",
        "CAP_DAC_OVERRIDE",
        "CAP_DAC_READ_SEARCH",
        "CAP_FOWNER",
        "CAP_FSETID",
        "CAP_KILL",
        "CAP_SETGID",
        "CAP_SETUID",
        "CAP_SETPCAP",
        "CAP_LINUX_IMMUTABLE",
        "CAP_NET_BIND_SERVICE",
        "CAP_NET_BROADCAST",
        "CAP_NET_ADMIN",
        "CAP_NET_RAW",
        "CAP_IPC_LOCK",
        "CAP_IPC_OWNER",
        "CAP_SYS_MODULE",
        "CAP_SYS_RAWIO",
        "CAP_SYS_CHROOT",
        "CAP_SYS_PTRACE",
        "CAP_SYS_PACCT",
        "CAP_SYS_ADMIN",
        "CAP_SYS_BOOT",
        "CAP_SYS_NICE",
        "CAP_SYS_RESOURCE",
        "CAP_SYS_TIME",
        "CAP_SYS_TTY_CONFIG",
        "CAP_MKNOD",
        "CAP_LEASE",
        "CAP_AUDIT_WRITE",
        "CAP_AUDIT_CONTROL",
        "CAP_SETFCAP",
        "CAP_MAC_OVERRIDE",
        "CAP_MAC_ADMIN",
        "CAP_SYSLOG",
        "CAP_WAKE_ALARM",
        "CAP_BLOCK_SUSPEND",
        "CAP_AUDIT_READ",
        "CAP_PERFMON",
        "CAP_BPF",
        "CAP_CHECKPOINT_RESTORE",
    };
    return names;
}

LinuxCapability LinuxCapability::parse(std::string_view text) {
    std::string_view bare = text;
    // "CAP_" alone is not longer than the prefix, so it is compared as it stands and refused.
    if (bare.size() > prefix.size() && equalIgnoringASCIICase(bare.substr(0, prefix.size()), prefix)) {
        bare.remove_prefix(prefix.size());
    }
    for (std::size_t number = 0; number < count; ++number) {
        // "net_raw" meets "NET_RAW", the entry without its four prefix characters, at index 13.
        if (equalIgnoringASCIICase(bare, allNames()[number].substr(prefix.size()))) {
            return LinuxCapability(number);
        }
    }
    throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument,
                                "unknown Linux capability '" + std::string(text) + "'");
}

} // namespace Cofferly
