// SettingFlags: the option groups of a command's settings: the registry scheme, the download limit of an image
// fetch, a container's DNS, the debug switch and the progress type. None validates; the scheme and the limit
// are judged by the code that uses them. Plain values; reading an unfilled field throws ConfigurationError.
//   const Flags::Registry registry("auto");   // a value, no parse needed
//   const Flags::ImageFetch fetch(3);
#pragma once

#include "Services/ContainerAPIService/Client/FlagOption.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerAPIClient::Flags {

struct Registry {
    Registry();
    explicit Registry(std::string scheme);
    void declare(CLI::App& app);

    FlagOption<std::string> scheme;
};

struct ImageFetch {
    ImageFetch();
    explicit ImageFetch(std::int64_t maxConcurrentDownloads);
    void declare(CLI::App& app);

    FlagOption<std::int64_t> maxConcurrentDownloads;
};

struct DNS {
    DNS();
    DNS(std::optional<std::string> domain, std::vector<std::string> nameservers, std::vector<std::string> options,
        std::vector<std::string> searchDomains);
    void declare(CLI::App& app);

    FlagOption<std::vector<std::string>> nameservers;
    FlagOption<std::optional<std::string>> domain;
    FlagOption<std::vector<std::string>> options;
    FlagOption<std::vector<std::string>> searchDomains;
};

struct Logging {
    Logging();
    explicit Logging(bool debug);
    void declare(CLI::App& app);

    // From the command line only; no environment variable is read.
    FlagOption<bool> debug;
};

struct Progress {
    // One of "auto", "none", "ansi", "plain", "color", matched exactly; hashes as its text.
    class ProgressType {
    public:
        enum class Case { automatic, none, ansi, plain, color };

        explicit ProgressType(Case value)
            : case_(value) {}
        static std::optional<ProgressType> fromText(std::string_view text);

        Case value() const { return case_; }
        std::string_view text() const;

        friend bool operator==(const ProgressType&, const ProgressType&) = default;

    private:
        Case case_;
    };

    Progress();
    explicit Progress(ProgressType progress);
    void declare(CLI::App& app);

    FlagOption<ProgressType> progress;
};

} // namespace ContainerAPIClient::Flags

template<>
struct std::hash<ContainerAPIClient::Flags::Progress::ProgressType> {
    std::size_t operator()(const ContainerAPIClient::Flags::Progress::ProgressType& type) const {
        return std::hash<std::string_view>()(type.text());
    }
};
