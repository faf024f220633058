/*
 * Gives the option groups their names, help texts and defaults, and registers them with a CLI11
 * application. Each default constructor fills in the declarations, and the constructors that take
 * values run it first and then assign, so a group built in code starts from the same declarations
 * as a parsed one. declare() passes each field to the helper for its kind; the progress type is
 * the one that brings its own conversion from text.
 */
#include "Services/ContainerAPIService/Client/SettingFlags.h"

#include "Services/ContainerAPIService/Client/FlagDeclaring.h"

#include <array>

namespace ContainerAPIClient::Flags {
namespace {

using ProgressType = Progress::ProgressType;

// Read in both directions, by fromText() and text(), so a new case needs a row here as well as in
// the enum. The size must match the rows: with 6 and five rows, the spare one would pair automatic
// with an empty name, and fromText() would accept an empty text.
constexpr std::array<std::pair<ProgressType::Case, std::string_view>, 5> progressTexts = {{
    {ProgressType::Case::automatic, "auto"},
    {ProgressType::Case::none, "none"},
    {ProgressType::Case::ansi, "ansi"},
    {ProgressType::Case::plain, "plain"},
    {ProgressType::Case::color, "color"},
}};

} // namespace

Registry::Registry()
    : scheme({"scheme", "--scheme",
              "Scheme to use when connecting to the container registry. One of (http, https, auto)", textPlaceholder,
              "auto"}) {}

Registry::Registry(std::string schemeValue)
    : Registry() {
    // Assigned in the body because a constructor that delegates may not initialize members itself.
    scheme = std::move(schemeValue);
}

void Registry::declare(CLI::App& app) {
    declareText(app, scheme);
}

ImageFetch::ImageFetch()
    : maxConcurrentDownloads({"maxConcurrentDownloads", "--max-concurrent-downloads",
                              "Maximum number of concurrent downloads", integerPlaceholder, 3}) {}

ImageFetch::ImageFetch(std::int64_t maxConcurrentDownloadsValue)
    : ImageFetch() {
    maxConcurrentDownloads = maxConcurrentDownloadsValue;
}

void ImageFetch::declare(CLI::App& app) {
    declareInteger(app, maxConcurrentDownloads);
}

DNS::DNS()
    : nameservers({"nameservers", "--dns", "DNS nameserver IP address", "ip", {}})
    , domain({"domain", "--dns-domain", "Default DNS domain", "domain", std::nullopt})
    , options({"options", "--dns-option", "DNS options", "option", {}})
    , searchDomains({"searchDomains", "--dns-search", "DNS search domains", "domain", {}}) {}

// The domain comes first here although the fields start with the nameservers. The three lists
// share a type, so swapped arguments would still compile.
DNS::DNS(std::optional<std::string> domainValue, std::vector<std::string> nameserversValue,
         std::vector<std::string> optionsValue, std::vector<std::string> searchDomainsValue)
    : DNS() {
    domain = std::move(domainValue);
    nameservers = std::move(nameserversValue);
    options = std::move(optionsValue);
    searchDomains = std::move(searchDomainsValue);
}

void DNS::declare(CLI::App& app) {
    declareList(app, nameservers);
    declareOptionalText(app, domain);
    declareList(app, options);
    declareList(app, searchDomains);
}

Logging::Logging()
    : debug({"debug", "--debug", "Enable debug output [environment: CONTAINER_DEBUG]", "", false}) {}

Logging::Logging(bool debugValue)
    : Logging() {
    debug = debugValue;
}

void Logging::declare(CLI::App& app) {
    declareFlag(app, debug);
}

std::optional<ProgressType> ProgressType::fromText(std::string_view text) {
    for (const auto& [value, name] : progressTexts) {
        if (name == text) {
            return ProgressType(value);
        }
    }
    return std::nullopt;
}

std::string_view ProgressType::text() const {
    for (const auto& [value, name] : progressTexts) {
        if (value == case_) {
            return name;
        }
    }
    // Reached only by a case without a row in the table; text() and the hash built on it then
    // still give a result.
    return "auto";
}

Progress::Progress()
    : progress({"progress", "--progress", "Progress type (format: auto|none|ansi|plain|color)", "type",
                ProgressType(ProgressType::Case::automatic)}) {}

Progress::Progress(ProgressType progressValue)
    : Progress() {
    progress = progressValue;
}

void Progress::declare(CLI::App& app) {
    declareValue(
        app, progress, Occurrence::once,
        [](const CLI::results_t& texts, const std::string& name) {
            // Matching is exact, so "ANSI" or an empty text gives nothing and becomes a
            // ConversionError.
            const std::optional<ProgressType> type = ProgressType::fromText(texts.front());
            if (!type) {
                throw CLI::ConversionError(texts.front(), name);
            }
            return *type;
        },
        std::string(progress.declaration().defaultValue.text()));
}

} // namespace ContainerAPIClient::Flags
