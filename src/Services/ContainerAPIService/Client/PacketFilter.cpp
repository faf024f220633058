/*
 * Keeps redirect rules as whole lines in an anchor file, and keeps the main pf configuration
 * hooked to that file while it exists. Adding and removing a rule both read the file into lines,
 * change the list and write it back. The existence of the anchor file is the shared state: when it
 * is missing, the next rule added hooks the configuration first, and when the last rule goes, the
 * file is deleted and the hooks are taken out. These edits touch files alone; pf sees them once
 * the caller runs reinitialize.
 */
#include "Services/ContainerAPIService/Client/PacketFilter.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Services/ContainerAPIService/Client/HostFileText.h"
#include "app/base/AtomicFile.h"
#include "app/process/RealCLIProcessRunner.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace ContainerAPIClient {

namespace fs = std::filesystem;
using Cofferly::ContainerRuntimeError;

namespace {

// The sections in the order pf requires them; the first five take a hook line each.
constexpr std::array<std::string_view, 6> anchorKeywords{"scrub-anchor",    "nat-anchor", "rdr-anchor",
                                                         "dummynet-anchor", "anchor",     "load anchor"};
// The load line also names a file, so hookLines builds it apart from these five; its keyword is in
// the table only as a place to insert before.
constexpr std::size_t hookKeywordCount = 5;
constexpr mode_t newFileMode = 0644;

bool containsLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Before the last line, so that a text ending in a line feed keeps ending in one.
void insertBeforeLastLine(std::vector<std::string>& lines, std::string line) {
    // The list must not be empty, as end() - 1 would then be no valid position. Adding "b" to
    // {"a", ""} gives {"a", "b", ""}.
    lines.insert(lines.end() - 1, std::move(line));
}

std::vector<std::string> readLinesIfPresent(const fs::path& path) {
    return splitLines(fs::exists(path) ? readUtf8File(path) : std::string());
}

} // namespace

PacketFilter::PacketFilter(pallinor::FilePath configPath, pallinor::FilePath anchorsPath, std::string pfctlPath)
    : configPath_(std::move(configPath))
    , anchorsPath_(std::move(anchorsPath))
    , pfctlPath_(std::move(pfctlPath)) {}

pallinor::FilePath PacketFilter::anchorFilePath() const {
    return anchorsPath_.appending(pallinor::FilePath(anchor));
}

// This text is also the rule's identity: adding looks for it and removing erases it by whole-line
// comparison, so a change of format would leave rules already on disk unmatched.
std::string PacketFilter::ruleLine(const Cofferly::IPAddr& from, const Cofferly::IPAddr& to,
                                   const DNSServer::DNSName& domain) {
    return std::string("rdr ") + (from.isIPv4() ? "inet" : "inet6") + " from any to " + from.text() + " -> " +
           to.text() + " # " + domain.pqdn();
}

std::vector<std::string> PacketFilter::hookLines() const {
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < hookKeywordCount; ++index) {
        lines.push_back(std::string(anchorKeywords[index]) + " \"" + std::string(anchor) + "\"");
    }
    lines.push_back("load anchor \"" + std::string(anchor) + "\" from \"" + anchorFilePath().string() + "\"");
    return lines;
}

void PacketFilter::createRedirectRule(const Cofferly::IPAddr& from, const Cofferly::IPAddr& to,
                                      const DNSServer::DNSName& domain) const {
    const std::string rule = ruleLine(from, to, domain);
    const fs::path anchorFile(anchorFilePath().string());
    // Hooking comes before the anchor file is written. If the configuration cannot be written, the
    // file is still missing and the next call tries to hook again.
    if (!fs::exists(anchorFile)) {
        addAnchorToConfig();
    }
    std::vector<std::string> lines = readLinesIfPresent(anchorFile);
    // A rule already present is not added a second time, though the file is written again either
    // way.
    if (!containsLine(lines, rule)) {
        insertBeforeLastLine(lines, rule);
    }
    pallinor::replaceFile(anchorFile, joinLines(lines), pallinor::FileMode::keepExisting(newFileMode));
}

void PacketFilter::removeRedirectRule(const Cofferly::IPAddr& from, const Cofferly::IPAddr& to,
                                      const DNSServer::DNSName& domain) const {
    const fs::path anchorFile(anchorFilePath().string());
    if (!fs::exists(anchorFile)) {
        return;
    }
    std::vector<std::string> lines = splitLines(readUtf8File(anchorFile));
    std::erase(lines, ruleLine(from, to, domain));
    // Taking the last rule out of {"rdr ...", ""} leaves one empty line, the end of the text after
    // its line feed, which counts as no rule.
    const bool noRuleLeft = lines.empty() || (lines.size() == 1 && lines.front().empty());
    if (!noRuleLeft) {
        pallinor::replaceFile(anchorFile, joinLines(lines), pallinor::FileMode::keepExisting(newFileMode));
        return;
    }
    // The file is deleted rather than left empty, because its absence is what makes
    // createRedirectRule hook the configuration again.
    fs::remove(anchorFile);
    removeAnchorFromConfig();
}

void PacketFilter::addAnchorToConfig() const {
    const std::vector<std::string> found = readLinesIfPresent(configPath_.string());
    const std::vector<std::string> hooks = hookLines();
    // Presence is tested on the lines as found, while positions are searched in the growing copy.
    // With scrub-anchor "x" and nat-anchor "x" in the file, the new scrub line goes above the
    // first, the new nat line between the two, and the rest before the last line.
    std::vector<std::string> lines = found;
    for (std::size_t keyword = 0; keyword < hookKeywordCount; ++keyword) {
        if (containsLine(found, hooks[keyword])) {
            continue;
        }
        // Before the first line of this section or a later one, as pf wants the sections in order.
        const auto section = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            // Only the start of the line counts, so the keyword "anchor" does not match a
            // "nat-anchor" line.
            return std::any_of(anchorKeywords.begin() + static_cast<std::ptrdiff_t>(keyword), anchorKeywords.end(),
                               [&](std::string_view later) { return line.starts_with(later); });
        });
        if (section != lines.end()) {
            // Inserting can move the vector's storage, which is why the position is searched anew
            // for each keyword.
            lines.insert(section, hooks[keyword]);
        } else {
            insertBeforeLastLine(lines, hooks[keyword]);
        }
    }
    // Added after the five hooks, near the end of the text, since load lines form the last
    // section.
    if (!containsLine(found, hooks.back())) {
        insertBeforeLastLine(lines, hooks.back());
    }
    writeConfig(lines);
}

void PacketFilter::removeAnchorFromConfig() const {
    const fs::path config(configPath_.string());
    if (!fs::exists(config)) {
        return;
    }
    std::vector<std::string> lines = splitLines(readUtf8File(config));
    const std::vector<std::string> hooks = hookLines();
    // The load line is matched without its path, so one that loads this anchor from another file
    // goes as well; the five hook lines must match whole.
    const std::string loadPrefix = "load anchor \"" + std::string(anchor) + "\" from ";
    std::erase_if(lines, [&](const std::string& line) {
        return line.starts_with(loadPrefix) ||
               std::find(hooks.begin(), hooks.begin() + hookKeywordCount, line) != hooks.begin() + hookKeywordCount;
    });
    writeConfig(lines);
}

void PacketFilter::writeConfig(const std::vector<std::string>& lines) const {
    try {
        pallinor::replaceFile(configPath_.string(), joinLines(lines), pallinor::FileMode::keepExisting(newFileMode));
    } catch (const std::exception&) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidState,
                                    "failed to write \"" + configPath_.string() + "\"", std::current_exception());
    }
}

void PacketFilter::reinitialize() const {
    pallinor::RealCLIProcessRunner runner;
    // Gives back the exit code, leaving its meaning to the two calls below; a failed launch
    // becomes an internalError that names the step.
    const auto runPfctl = [&](std::vector<std::string> arguments, const char* failedStart) {
        try {
            return runner.run(pfctlPath_, arguments, std::nullopt, std::nullopt, std::nullopt).exitCode;
        } catch (const pallinor::CLIProcessLaunchError& error) {
            throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError,
                                        std::string(failedStart) + " exec failed: \"" + error.what() + "\"");
        }
    };
    // With -n pfctl parses the file without loading it, so a configuration with errors is refused
    // before the rules in force are touched.
    if (runPfctl({"-n", "-f", configPath_.string()}, "pfctl rule check") != 0) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError,
                                    "invalid pf config \"" + configPath_.string() + "\"");
    }
    if (const std::int32_t status = runPfctl({"-f", configPath_.string()}, "pfctl reload"); status != 0) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidState, "pfctl -f \"" + configPath_.string() +
                                                                                   "\" failed with status " +
                                                                                   std::to_string(status));
    }
}

} // namespace ContainerAPIClient
