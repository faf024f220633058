/*
 * Matches architecture names against one table and answers the host's architecture from a
 * compile-time constant or a process-wide atomic override. A scoped override swaps its value into
 * that atomic and stores the saved one back when it ends, so overlapping scopes must end in
 * reverse order.
 */
#include "Services/ContainerAPIService/Client/Arch.h"

#include "app/base/UnicodeText.h"

#include <array>
#include <atomic>
#include <utility>

namespace ContainerAPIClient {
namespace {

constexpr std::array<std::pair<std::string_view, Arch::Case>, 5> archNames = {{
    {"arm64", Arch::Case::arm64},
    {"aarch64", Arch::Case::arm64},
    {"amd64", Arch::Case::amd64},
    {"x86_64", Arch::Case::amd64},
    {"x86-64", Arch::Case::amd64},
}};

#if defined(__aarch64__)
constexpr Arch::Case builtFor = Arch::Case::arm64;
#elif defined(__x86_64__)
constexpr Arch::Case builtFor = Arch::Case::amd64;
#else
#error "the container command line runs on arm64 and amd64 only"
#endif

// Lies outside the values of Arch::Case, which start at 0, so it can't pass for an architecture.
constexpr int noOverride = -1;
std::atomic<int> hostOverride{noOverride};

} // namespace

std::optional<Arch> Arch::fromRawValue(std::string_view text) {
    // The table holds lower-case names only, so "AArch64" has to become "aarch64" before the
    // comparison.
    const std::string lowered = pallinor::lowercased(text);
    for (const auto& [name, value] : archNames) {
        if (name == lowered) {
            return Arch(value);
        }
    }
    return std::nullopt;
}

Arch Arch::hostArchitecture() {
    const int host = hostOverride.load();
    return Arch(host == noOverride ? builtFor : static_cast<Case>(host));
}

std::string_view Arch::rawValue() const {
    return case_ == Case::arm64 ? "arm64" : "amd64";
}

Arch::ScopedHostArchitecture::ScopedHostArchitecture(Arch host)
    : previous_(hostOverride.exchange(static_cast<int>(host.value()))) {}

Arch::ScopedHostArchitecture::~ScopedHostArchitecture() {
    hostOverride.store(previous_);
}

} // namespace ContainerAPIClient
