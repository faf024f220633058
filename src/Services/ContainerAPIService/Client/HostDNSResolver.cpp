/*
 * Ties a domain to one file in the resolver folder. Creating and deleting derive the path from the
 * domain's name and test what is on disk before touching it. Listing goes the other way: it scans
 * the folder for prefixed names and takes the domain from the text inside, not from the file name.
 * The object holds just the folder path, so a call works from the disk as it is at that moment.
 * Neither creating nor deleting signals mDNSResponder; the caller follows up with reinitialize().
 */
#include "Services/ContainerAPIService/Client/HostDNSResolver.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "DNSServer/Records/DNSBindError.h"
#include "Services/ContainerAPIService/Client/HostFileText.h"
#include "app/base/AtomicFile.h"
#include "app/base/TextPattern.h"
#include "app/process/RealCLIProcessRunner.h"

#include <algorithm>
#include <filesystem>

namespace ContainerAPIClient {

namespace fs = std::filesystem;
using Cofferly::ContainerRuntimeError;

namespace {

constexpr int defaultPort = 2053;
constexpr int localhostPort = 1053;

// Keeps a derived file name inside the resolver folder: a slash would add path levels. Names built
// by resolverFilePath start with the prefix, so for them the slash is the one test that can fail.
bool isSinglePathComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Pieces between runs of white space.
std::vector<std::string_view> words(std::string_view line) {
    // The pieces are views into the caller's line and last no longer than that text. Runs of
    // blanks give no empty pieces: " domain  test " yields "domain" and "test".
    std::vector<std::string_view> found;
    std::size_t at = 0;
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !isBlank(line[at])) {
            ++at;
        }
        // After trailing blanks, start already stands at the end of the line and there is no word
        // to add.
        if (at > start) {
            found.push_back(line.substr(start, at - start));
        }
    }
    return found;
}

} // namespace

HostDNSResolver::HostDNSResolver(pallinor::FilePath configPath)
    : configPath_(std::move(configPath)) {}

std::string HostDNSResolver::resolverFilePath(const DNSServer::DNSName& name) const {
    // "test" becomes "cofferly.test", which under the default folder gives
    // /etc/resolver/cofferly.test.
    const std::string fileName = std::string(cofferlyPrefix) + name.pqdn();
    if (!isSinglePathComponent(fileName)) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidState, "invalid resolver filename " + fileName);
    }
    return configPath_.appending(pallinor::FilePath(fileName)).string();
}

void HostDNSResolver::createDomain(const DNSServer::DNSName& name,
                                   const std::optional<Cofferly::IPAddr>& localhost) const {
    const std::string path = resolverFilePath(name);
    const fs::path folder(configPath_.string());
    // symlink_status looks at the entry itself, so a dangling link counts as existing and fails
    // the is_directory test below, which follows links. A link to a real directory is accepted.
    if (!fs::exists(fs::symlink_status(folder))) {
        fs::create_directories(folder);
    } else if (!fs::is_directory(folder)) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidState,
                                    "expected " + configPath_.string() + " to be a directory, but found a file");
    }
    // An existing entry is refused before anything is written, since replaceFile would otherwise
    // overwrite it. A dangling link counts as existing here too.
    if (fs::exists(fs::symlink_status(path))) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::exists, "domain " + name.pqdn() + " already exists");
    }
    const std::string domain = name.pqdn();
    std::string content = "domain " + domain + "\nsearch " + domain + "\nnameserver 127.0.0.1\nport " +
                          std::to_string(localhost ? localhostPort : defaultPort) + "\n";
    if (localhost) {
        content += "options localhost:" + localhost->text();
    }
    pallinor::replaceFile(path, content, pallinor::FileMode::keepExisting(0644));
}

std::optional<Cofferly::IPAddr> HostDNSResolver::deleteDomain(const DNSServer::DNSName& name) const {
    static const pallinor::TextPattern localhostOptions(localhostOptionsRegex);
    const std::string path = resolverFilePath(name);
    if (!fs::exists(fs::symlink_status(path))) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::notFound,
                                    "domain " + name.pqdn() + " at " + path + " not found");
    }
    // Read before the removal, because the address to return exists nowhere else. A failure to
    // read leaves the file in place.
    const std::string text = readUtf8File(path);
    std::optional<Cofferly::IPAddr> localhost;
    if (const auto groups = localhostOptions.firstMatchGroups(text); groups && !groups->empty()) {
        localhost = Cofferly::IPAddr::parse(
            std::string_view(text).substr(groups->front().begin, groups->front().end - groups->front().begin));
    }
    std::error_code removal;
    // remove returns false without an error when the file vanished after the check above, so both
    // results are tested.
    if (!fs::remove(path, removal) || removal) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidState, "cannot delete domain (try sudo?)");
    }
    return localhost;
}

std::vector<DNSServer::DNSName> HostDNSResolver::listDomains() const {
    std::vector<DNSServer::DNSName> domains;
    // The iterator stands outside the try below, so a folder that is missing or cannot be opened
    // fails the whole call instead of giving an empty list.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(configPath_.string()))) {
        const std::string fileName = entry.path().filename().string();
        if (!fileName.starts_with(cofferlyPrefix) || !isSinglePathComponent(fileName)) {
            continue;
        }
        try {
            if (auto domain = getDomainFromResolver(entry.path().string())) {
                domains.push_back(std::move(*domain));
            }
        } catch (const fs::filesystem_error&) {
            // A file that cannot be read names no domain of ours.
        }
    }
    // Directory order is unspecified, hence the sort. Two files naming the same domain both stay
    // in the list.
    std::stable_sort(
        domains.begin(), domains.end(),
        [](const DNSServer::DNSName& left, const DNSServer::DNSName& right) { return left.pqdn() < right.pqdn(); });
    return domains;
}

std::optional<DNSServer::DNSName> HostDNSResolver::getDomainFromResolver(const std::string& path) {
    // The first two-word "domain" line decides. Lines with another word count are skipped, but a
    // name that DNSName rejects ends the search with no domain, even if a later line would do.
    for (const std::string& line : splitLines(readUtf8File(path))) {
        const std::vector<std::string_view> pieces = words(line);
        if (pieces.size() != 2 || pieces[0] != "domain") {
            continue;
        }
        try {
            return DNSServer::DNSName(pieces[1]);
        } catch (const DNSServer::DNSBindError&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void HostDNSResolver::reinitialize(const std::string& killallPath) {
    pallinor::RealCLIProcessRunner runner;
    // Needs no resolver object, as the signal goes to the process by name and not to a folder.
    const pallinor::CLICommandResult result =
        runner.run(killallPath, {"-HUP", "mDNSResponder"}, std::nullopt, std::nullopt, std::nullopt);
    if (result.exitCode != 0) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError,
                                    "mDNSResponder restart failed with status " + std::to_string(result.exitCode));
    }
}

} // namespace ContainerAPIClient
