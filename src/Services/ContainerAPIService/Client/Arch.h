// Arch: the two architectures the container command line names, arm64 and amd64, read from their names and the
// usual aliases ("aarch64"; "x86_64", "x86-64") in any letter case. hostArchitecture() is the architecture this
// library was built for, unless a test put a ScopedHostArchitecture in its place. A plain value; the override is
// process-wide and safe to read from any thread.
//   Arch::fromRawValue("AArch64")->rawValue();   // "arm64"
//   const Arch::ScopedHostArchitecture host(Arch(Arch::Case::arm64));
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace ContainerAPIClient {

class Arch {
public:
    enum class Case { arm64, amd64 };

    explicit Arch(Case value)
        : case_(value) {}

    static std::optional<Arch> fromRawValue(std::string_view text);
    static Arch hostArchitecture();

    Case value() const { return case_; }
    // "arm64" or "amd64".
    std::string_view rawValue() const;

    friend bool operator==(const Arch&, const Arch&) = default;

    // While it lives, hostArchitecture() answers the given architecture; the one before comes back after it.
    class ScopedHostArchitecture {
    public:
        explicit ScopedHostArchitecture(Arch host);
        ~ScopedHostArchitecture();
        ScopedHostArchitecture(const ScopedHostArchitecture&) = delete;
        ScopedHostArchitecture& operator=(const ScopedHostArchitecture&) = delete;

    private:
        int previous_;
    };

private:
    Case case_;
};

} // namespace ContainerAPIClient

template<>
struct std::hash<ContainerAPIClient::Arch> {
    std::size_t operator()(const ContainerAPIClient::Arch& arch) const {
        return std::hash<int>()(static_cast<int>(arch.value()));
    }
};
