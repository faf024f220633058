/*
 * Merges what the image configuration, the environment files and the options say about a
 * container's process into one record. process() is the entry point: it builds the environment,
 * then the working directory, the command, the user and the limits, so with several bad options
 * the earliest of these steps decides the error. An option generally wins over the image, and the
 * image over a fixed default. Option and file entries that are bare names share one lookup in the
 * process environment. Labels and capabilities are read by functions of their own, which process()
 * does not call.
 */
#include "Services/ContainerAPIService/Client/Parser.h"

#include "Services/ContainerAPIService/Client/ParserSupport.h"
#include "Services/ContainerAPIService/Client/StringExtensions.h"

#include "ContainerPersistence/Parsers.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/LinuxCapability.h"
#include "ContainerResource/Common/BundleFiles.h"

#include "app/base/DecimalInteger.h"
#include "app/base/UnicodeText.h"
#include "app/base/Utf8.h"

#include <cstdlib>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace ContainerAPIClient::Parser {
namespace {

using Cofferly::ContainerRuntimeError;
using StringExtensions::split;

// An ordinary number to the comparison in rlimit: "1024:unlimited" passes, while "unlimited:1024"
// is refused because the soft limit is larger.
constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// Sorted, so the refusal of an unknown type can list them in order.
const std::map<std::string, std::string>& ulimitNameToRlimit() {
    static const std::map<std::string, std::string> table = {
        {"core", "RLIMIT_CORE"},         {"cpu", "RLIMIT_CPU"},
        {"data", "RLIMIT_DATA"},         {"fsize", "RLIMIT_FSIZE"},
        {"locks", "RLIMIT_LOCKS"},       {"memlock", "RLIMIT_MEMLOCK"},
        {"msgqueue", "RLIMIT_MSGQUEUE"}, {"nice", "RLIMIT_NICE"},
        {"nofile", "RLIMIT_NOFILE"},     {"nproc", "RLIMIT_NPROC"},
        {"rss", "RLIMIT_RSS"},           {"rtprio", "RLIMIT_RTPRIO"},
        {"rttime", "RLIMIT_RTTIME"},     {"sigpending", "RLIMIT_SIGPENDING"},
        {"stack", "RLIMIT_STACK"},
    };
    return table;
}

const std::string& validUlimitTypes() {
    // Joined once, on first use, from the sorted table, giving "core, cpu, data" and so on up to
    // "stack".
    static const std::string joined = [] {
        std::string text;
        for (const auto& [name, limit] : ulimitNameToRlimit()) {
            text += (text.empty() ? "" : ", ") + name;
        }
        return text;
    }();
    return joined;
}

// "NAME=<value>" of the process environment, or nothing when it does not hold the name. A name holding NUL names
// no variable, while getenv would look up only its start.
std::optional<std::string> namedFromEnvironment(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // A string_view need not end in NUL, so getenv is given a copy that does.
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::optional<std::string>(std::string(name) + "=" + value) : std::nullopt;
}

// Besides line feed and carriage return, these are vertical tab, form feed, next line, and the
// line and paragraph separators. A CR LF pair counts as two breaks; lines() drops the empty line
// between them.
bool isLineBreak(char32_t point) {
    return (point >= 0x0A && point <= 0x0D) || point == 0x85 || point == 0x2028 || point == 0x2029;
}

// Cut at every line break of the valid UTF-8 text; empty lines are dropped.
std::vector<std::string_view> lines(std::string_view text) {
    // The pieces are views into the text and last no longer than the string behind it; envFile
    // keeps that string alive while it walks them.
    std::vector<std::string_view> found;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const pallinor::Utf8Character character = pallinor::utf8CharacterAt(text, at);
        if (isLineBreak(character.point)) {
            // For "a\r\nb" the CR at 1 yields "a" and moves start to 2; the LF at 2 equals start,
            // so nothing is added; "b" is picked up after the loop.
            if (at > start) {
                found.push_back(text.substr(start, at - start));
            }
            start = at + character.length;
        }
        at += character.length;
    }
    if (start < text.size()) {
        found.push_back(text.substr(start));
    }
    return found;
}

// Only the front is trimmed: blanks at the end of a line stay, as part of the value or, after a
// bare name, as a reason for refusal.
std::string_view trimmingLeadingWhitespace(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size()) {
        const pallinor::Utf8Character character = pallinor::utf8CharacterAt(line, at);
        if (!pallinor::isWhitespaceOrNewline(character.point)) {
            break;
        }
        at += character.length;
    }
    return line.substr(at);
}

// One line of an environment file: nothing for a comment or an unset bare name.
std::optional<std::string> envFileEntry(std::string_view rawLine) {
    const std::string_view line = trimmingLeadingWhitespace(rawLine);
    if (line.empty() || line.front() == '#') {
        return std::nullopt;
    }
    const std::size_t equals = line.find('=');
    // Without "=", equals is npos and substr takes the whole line, so a bare name passes through
    // the same two checks.
    const std::string_view name = line.substr(0, equals);
    if (name.empty()) {
        failInvalidArgument("no variable name on line '" + std::string(line) + "'");
    }
    // Blanks are looked for in the name alone: "A=b c" is accepted, while "A B=c" and "export A=1"
    // are refused.
    if (name.find_first_of(" \t") != std::string_view::npos) {
        failInvalidArgument("variable '" + std::string(name) + "' contains whitespaces");
    }
    if (equals == std::string_view::npos) {
        return namedFromEnvironment(name);
    }
    // The line is kept as written after its leading blanks; quotes around a value are not removed.
    return std::string(line);
}

std::uint64_t parseRlimitValue(std::string_view text, const std::string& typeName) {
    const std::string value = pallinor::lowercased(pallinor::trimmingBlanks(text));
    // Tested before the number is parsed, because "-1" is no unsigned number. The text is already
    // trimmed and lower-cased here, so " Unlimited " matches too, while a refusal quotes it as
    // given.
    if (value == "unlimited" || value == "-1") {
        return unlimited;
    }
    const std::optional<std::uint64_t> number = pallinor::parseDecimalUnsigned(value);
    if (!number) {
        failInvalidArgument("invalid ulimit value '" + std::string(text) + "' for '" + typeName +
                            "': must be a non-negative integer or 'unlimited'");
    }
    return *number;
}

// Does not return, which lets rlimit index the pieces straight after its size checks.
[[noreturn]] void refuseUlimitFormat(std::string_view text) {
    failInvalidArgument("invalid ulimit format '" + std::string(text) + "': expected <type>=<soft>[:<hard>]");
}

std::vector<std::string> capabilityNames(const std::vector<std::string>& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const std::string& entry : entries) {
        std::string name = pallinor::uppercased(entry);
        // "ALL" stands for no single capability and skips the lookup. For other names parse serves
        // as the check, its result being dropped: "net_admin" becomes "NET_ADMIN", is looked up,
        // and is stored as "CAP_NET_ADMIN".
        if (name != "ALL") {
            (void)Cofferly::LinuxCapability::parse(name);
            if (!name.starts_with("CAP_")) {
                name.insert(0, "CAP_");
            }
        }
        names.push_back(std::move(name));
    }
    return names;
}

// The entrypoint option is one word, never split at blanks; once given, the image's Cmd no longer applies.
std::vector<std::string> commandWords(const std::vector<std::string>& arguments,
                                      const std::optional<std::string>& entrypoint,
                                      const std::optional<Cofferly::OCIExecConfig>& config) {
    std::vector<std::string> command;
    // An empty entrypoint option counts as not given, so the image's own entrypoint and Cmd still
    // apply.
    const bool entrypointOverridden = entrypoint && !entrypoint->empty();
    if (entrypointOverridden) {
        command.push_back(*entrypoint);
    } else if (config && config->entrypoint && !config->entrypoint->empty()) {
        command = *config->entrypoint;
    }
    // Arguments replace the image's Cmd but not its entrypoint. With entrypoint {"/init"} and Cmd
    // {"serve"}, no arguments give "/init serve", the argument "x" gives "/init x", and an
    // entrypoint option "sh" alone gives just "sh".
    if (!arguments.empty()) {
        command.insert(command.end(), arguments.begin(), arguments.end());
    } else if (config && config->cmd && !config->cmd->empty() && !entrypointOverridden) {
        command.insert(command.end(), config->cmd->begin(), config->cmd->end());
    }
    // process() takes the first word as the executable, so an empty list must not get past this
    // point.
    if (command.empty()) {
        failInvalidArgument("command/entrypoint not specified for container process");
    }
    return command;
}

} // namespace

ProcessConfiguration process(const std::vector<std::string>& arguments, const Flags::Process& processFlags,
                             const Flags::Management& managementFlags,
                             const std::optional<Cofferly::OCIExecConfig>& config) {
    std::vector<std::string> environment = allEnv(config && config->env ? *config->env : std::vector<std::string>{},
                                                  *processFlags.envFile, *processFlags.env);

    std::string workingDirectory = "/";
    if (processFlags.cwd->has_value()) {
        workingDirectory = **processFlags.cwd;
    } else if (config && config->workingDir) {
        workingDirectory = *config->workingDir;
    }

    std::vector<std::string> command = commandWords(arguments, *managementFlags.entrypoint, config);

    // When the image names no user either, the process runs as user 0 and group 0.
    const ProcessConfiguration::User defaultUser =
        config && config->user ? ProcessConfiguration::User::raw(*config->user) : ProcessConfiguration::User::id(0, 0);
    UserAndGroups identity = user(*processFlags.user, *processFlags.uid, *processFlags.gid, defaultUser);

    ProcessConfiguration result;
    result.executable = command.front();
    // The executable is held apart, so the arguments start at the second word; commandWords has
    // made sure there is a first.
    result.arguments.assign(command.begin() + 1, command.end());
    result.environment = std::move(environment);
    result.workingDirectory = std::move(workingDirectory);
    result.terminal = *processFlags.tty;
    result.user = std::move(identity.user);
    result.supplementalGroups = std::move(identity.groups);
    result.rlimits = rlimits(*processFlags.ulimits);
    return result;
}

std::vector<std::string> allEnv(const std::vector<std::string>& imageEnvs, const std::vector<std::string>& envFiles,
                                const std::vector<std::string>& envs) {
    std::vector<std::string> collected;
    for (const std::string& entry : imageEnvs) {
        // An image entry without "=" is dropped, not looked up as a bare option name would be, so
        // the image cannot pull in variables of the calling process.
        if (entry.find('=') != std::string::npos) {
            collected.push_back(entry);
        }
    }
    for (const std::string& path : envFiles) {
        std::vector<std::string> entries = envFile(path);
        collected.insert(collected.end(), std::make_move_iterator(entries.begin()),
                         std::make_move_iterator(entries.end()));
    }
    std::vector<std::string> options = env(envs);
    collected.insert(collected.end(), std::make_move_iterator(options.begin()), std::make_move_iterator(options.end()));

    // Later entries win but keep the place of the first. With A=1 and B=2 from the image and A=3
    // from an option, A is stored at index 0, B at 1, and the third entry overwrites index 0,
    // giving A=3, B=2.
    std::vector<std::string> merged;
    std::unordered_map<std::string, std::size_t> indexOfName;
    for (std::string& entry : collected) {
        const std::vector<std::string_view> pieces = split(entry, '=', 1);
        // The name is a copy, because the entry its piece points into is moved away below.
        std::string name(pieces.empty() ? std::string_view(entry) : pieces.front());
        const auto [found, inserted] = indexOfName.try_emplace(std::move(name), merged.size());
        if (inserted) {
            merged.push_back(std::move(entry));
        } else {
            merged[found->second] = std::move(entry);
        }
    }
    return merged;
}

std::vector<std::string> env(const std::vector<std::string>& envList) {
    std::vector<std::string> resolved;
    for (const std::string& entry : envList) {
        // "A=" is a setting with an empty value and is kept as it is; only "A" without the sign is
        // looked up.
        if (entry.find('=') != std::string::npos) {
            resolved.push_back(entry);
        } else if (std::optional<std::string> named = namedFromEnvironment(entry)) {
            resolved.push_back(std::move(*named));
        }
    }
    return resolved;
}

std::vector<std::string> envFile(const std::string& path) {
    std::string contents;
    try {
        // A file that cannot be read becomes a refusal carrying the original error; exceptions
        // other than system_error pass through unchanged.
        contents = ContainerResource::readBundleFile(path);
    } catch (const std::system_error&) {
        failInvalidArgument("failed to read envfile at " + path, std::current_exception());
    }
    // Must come before lines(), which steps through the text character by character and relies on
    // its being valid.
    if (!pallinor::isValidUtf8(contents)) {
        failInvalidArgument("env file " + path + " contains invalid utf8 bytes");
    }
    std::vector<std::string> entries;
    for (const std::string_view line : lines(contents)) {
        if (std::optional<std::string> entry = envFileEntry(line)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

// A user text wins and leaves uid and gid unread. After that, uid 5 with gid 6 gives id(5, 6), uid
// 5 alone gives the raw text "5", and gid 6 alone gives the default user with 6 as a supplemental
// group. With none of them the default user stands alone.
UserAndGroups user(const std::optional<std::string>& user, std::optional<std::uint32_t> uid,
                   std::optional<std::uint32_t> gid, const ProcessConfiguration::User& defaultUser) {
    if (user && !user->empty()) {
        return {ProcessConfiguration::User::raw(*user), {}};
    }
    if (!uid) {
        // A gid without a uid does not change the default user's own group; it is handed over as
        // an additional one.
        return {defaultUser, gid ? std::vector<std::uint32_t>{*gid} : std::vector<std::uint32_t>{}};
    }
    if (gid) {
        return {ProcessConfiguration::User::id(*uid, *gid), {}};
    }
    // id() takes both numbers, so a uid alone goes as text rather than with an invented group.
    return {ProcessConfiguration::User::raw(std::to_string(*uid)), {}};
}

std::vector<ProcessConfiguration::Rlimit> rlimits(const std::vector<std::string>& texts) {
    std::vector<ProcessConfiguration::Rlimit> limits;
    std::unordered_set<std::string> seen;
    for (const std::string& text : texts) {
        ProcessConfiguration::Rlimit limit = rlimit(text);
        // Compared by the resolved RLIMIT name, so "nofile=1" and "NOFILE=2" are duplicates
        // although their texts differ.
        if (!seen.insert(limit.limit).second) {
            // rlimit accepted it, so the text has a type before its first "=".
            failInvalidArgument("duplicate ulimit type: " + std::string(split(text, '=', 1).front()));
        }
        limits.push_back(std::move(limit));
    }
    return limits;
}

ProcessConfiguration::Rlimit rlimit(std::string_view text) {
    const std::vector<std::string_view> pieces = split(text, '=', 1);
    if (pieces.size() != 2) {
        refuseUlimitFormat(text);
    }
    // Letter case is ignored but blanks are not trimmed, unlike in the values: " nofile" is an
    // unsupported type.
    const std::string type = pallinor::lowercased(pieces[0]);
    const auto limit = ulimitNameToRlimit().find(type);
    if (limit == ulimitNameToRlimit().end()) {
        failInvalidArgument("unsupported ulimit type '" + type + "': valid types are " + validUlimitTypes());
    }
    const std::vector<std::string_view> values = split(pieces[1], ':', 1);
    if (values.empty()) {
        refuseUlimitFormat(text);
    }
    const std::uint64_t soft = parseRlimitValue(values[0], type);
    // One value sets both limits: "nofile=1024" means soft 1024 and hard 1024.
    const std::uint64_t hard = values.size() == 2 ? parseRlimitValue(values[1], type) : soft;
    // Equal limits are allowed; "nofile=2048:1024" is refused.
    if (hard < soft) {
        failInvalidArgument("ulimit '" + type + "' soft limit (" + std::to_string(soft) +
                            ") cannot exceed hard limit (" + std::to_string(hard) + ")");
    }
    return ProcessConfiguration::Rlimit{limit->second, soft, hard};
}

std::map<std::string, std::string> labels(const std::vector<std::string>& texts) {
    std::map<std::string, std::string> result;
    for (const std::string& text : texts) {
        if (text.empty()) {
            failInvalidArgument("label cannot be an empty string");
        }
        // Up to two cuts, so that a second "=" shows as a third piece: "a=b=c" gives three and is
        // refused rather than read as the value "b=c".
        const std::vector<std::string_view> pieces = split(text, '=', 2);
        if (pieces.empty() || pieces.size() > 2) {
            failInvalidArgument("invalid label format " + text);
        }
        // A label without a value is stored with an empty one. Assigning through the index is what
        // lets a later label replace an earlier one.
        result[std::string(pieces[0])] = pieces.size() == 2 ? std::string(pieces[1]) : std::string();
    }
    return result;
}

Capabilities capabilities(const std::vector<std::string>& capAdd, const std::vector<std::string>& capDrop) {
    // A braced list runs in order, so an error of capAdd comes before any of capDrop.
    return {capabilityNames(capAdd), capabilityNames(capDrop)};
}

std::optional<bool> parseBool(std::string_view text) {
    return ContainerPersistence::Parsers::parseBool(text);
}

} // namespace ContainerAPIClient::Parser
