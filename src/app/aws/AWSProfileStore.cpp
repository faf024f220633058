/*
 * Reads the profiles of the config and credentials files in the home folder's .aws directory into
 * one sorted list, and appends new profile sections to those files. Reading goes from bytes to
 * checked UTF-8 text, to INI sections, to typed profiles, and then merges the two files by name; a
 * file that cannot be read is logged and adds nothing. Writing checks the values first, then loads
 * the list to refuse a taken name, backs up both files, and replaces the target with its old text
 * plus the new section. Nothing is cached between calls.
 */
#include "app/aws/AWSProfileStore.h"

#include "app/aws/AWSProfileStoreError.h"
#include "app/aws/AWSProxyError.h"
#include "app/base/AtomicFile.h"
#include "app/base/UnicodeText.h"
#include "app/base/Utf8.h"
#include "app/log/Logger.h"
#include "app/model/LocalizedTextOrder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pallinor {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view backupInfix = ".pallinor.bak-";
// Counted per AWS file and including the copy just made: with five older backups present, a sixth
// is written and the oldest is removed.
constexpr std::size_t backupsKept = 5;

// LF, VT, FF and CR, then NEL and the Unicode line and paragraph separators. The parser splits at
// these and the append checks refuse them; sharing one test keeps a value that passes the check on
// one line when it is read back.
bool isLineBreak(char32_t point) {
    return (point >= 0x0A && point <= 0x0D) || point == 0x85 || point == 0x2028 || point == 0x2029;
}

// Gives at least one line, an empty one for empty content. CR LF counts as two breaks, so "a", CR,
// LF, "b" gives "a", "" and "b"; parseINI skips blank lines, so the extra one does no harm.
std::vector<std::string> splitLines(std::string_view content) {
    std::vector<std::string> lines(1);
    for (const char32_t point : codePoints(content)) {
        if (isLineBreak(point)) {
            lines.emplace_back();
        } else {
            appendUtf8(lines.back(), point);
        }
    }
    return lines;
}

// Nothing when the file cannot be read or is not UTF-8; `failure` then says why.
std::optional<std::string> readUtf8File(const fs::path& file, std::string& failure) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        failure = std::error_code(errno, std::generic_category()).message();
        return std::nullopt;
    }
    std::ostringstream bytes;
    // For an empty file this sets the fail state of the string stream, not of the file stream
    // tested next, so an empty file is not reported as a read error here.
    bytes << stream.rdbuf();
    if (stream.bad()) {
        failure = "the file could not be read";
        return std::nullopt;
    }
    std::string text = std::move(bytes).str();
    if (!isValidUtf8(text)) {
        failure = "the file is not valid UTF-8 text";
        return std::nullopt;
    }
    return text;
}

// Local time to the second, 15 characters long. Two calls within one second give the same stamp,
// which is why backupFile may add a number.
std::string backupStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Joins two entries of one name, the stored one winning. A type that says nothing about the
// credentials gives way to the added one: "[profile dev]" with only a region in config and "[dev]"
// with keys in credentials become one static-keys profile that keeps the config region and has the
// source "config, credentials". A role or SSO type from config stays.
AWSProfile merged(const AWSProfile& stored, const AWSProfile& added) {
    const bool takesNewType = stored.type == AWSProfileType::defaultProfile || stored.type == AWSProfileType::named;
    return AWSProfile{stored.name, takesNewType ? added.type : stored.type,
                      stored.region ? stored.region : added.region, stored.source + ", " + added.source,
                      stored.isSSO || added.isSSO};
}

void requireSingleLine(const std::string& value, const std::string& field) {
    if (std::ranges::any_of(codePoints(value), isLineBreak)) {
        throw AWSProfileStoreError(AWSProfileStoreError::Case::lineBreak, field);
    }
}

// Brackets delimit the section header that the name is written into, so they are refused as well
// as line breaks.
void requireWritableName(const std::string& name) {
    requireSingleLine(name, "profile name");
    if (name.find_first_of("[]") != std::string::npos) {
        throw AWSProfileStoreError(AWSProfileStoreError::Case::bracket, "profile name");
    }
}

bool nonEmpty(const std::optional<std::string>& value) {
    return value && !value->empty();
}

// Steps shared by both appends: no duplicate, backups, the folder, then the new section after the old text.
void appendSection(const std::string& name, const std::vector<std::string>& lines, const fs::path& home,
                   const std::string& fileName) {
    // The list covers both files, so a name used in config also blocks a new section in
    // credentials, and the reverse. This runs before the backups, so a refused name leaves the
    // disk unchanged.
    for (const AWSProfile& profile : AWSProfileStore::loadProfiles(home)) {
        if (profile.name == name) {
            throw AWSProxyError(AWSProxyError::Case::profileAlreadyExists, name);
        }
    }
    AWSProfileStore::backupAWSFiles(home);
    const fs::path folder = home / ".aws";
    // The owner-only permissions are set just for a folder created here; an existing one keeps its
    // own.
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
    }
    const fs::path target = folder / fileName;
    std::string text;
    if (fs::exists(target)) {
        std::string failure;
        std::optional<std::string> existing = readUtf8File(target, failure);
        // Loading treats an unreadable file as having no profiles, but here that must stop the
        // append: the file is replaced as a whole, and going on would lose its old content.
        if (!existing) {
            throw AWSProfileStoreError(AWSProfileStoreError::Case::unreadableFile, target.string());
        }
        text = std::move(*existing);
    }
    // Leaves one blank line between old text and new section: old text without a final newline
    // gets two, old text with one gets one more. An empty or new file starts directly with the
    // section header.
    if (!text.empty()) {
        if (text.back() != '\n') {
            text.push_back('\n');
        }
        text.push_back('\n');
    }
    for (const std::string& line : lines) {
        text.append(line);
        text.push_back('\n');
    }
    replaceFile(target, text, FileMode::keepExisting(0600));
}

} // namespace

// The HOME variable takes precedence over the user database, and the root folder is the last
// resort.
fs::path AWSProfileStore::realHomeDirectory() {
    if (const char* home = std::getenv("HOME")) {
        return fs::path(home);
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return fs::path(entry->pw_dir);
    }
    return fs::path("/");
}

// Sections come back in file order, repeated names included; merging is left to the caller. Keys
// are lowercased, so later lookups must use lowercase names, and a key repeated within a section
// keeps its last value. Entries before the first header are dropped.
std::vector<AWSProfileStore::INISection> AWSProfileStore::parseINI(std::string_view content) {
    std::vector<INISection> sections;
    std::optional<INISection> open;
    for (const std::string& rawLine : splitLines(content)) {
        const std::string line = trimmingWhitespaceAndNewlines(rawLine);
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // A section is stored only once the next header or the end of the text closes it, so
            // the same step is needed again after the loop.
            if (open) {
                sections.push_back(std::move(*open));
            }
            open = INISection{line.substr(1, line.size() - 2), {}};
            continue;
        }
        // Splits at the first equals sign only, so "credential_process = tool --a=b" keeps "tool
        // --a=b" as its value.
        const std::size_t equals = line.find('=');
        if (open && equals != std::string::npos) {
            open->values[lowercased(trimmingWhitespaceAndNewlines(line.substr(0, equals)))] =
                trimmingWhitespaceAndNewlines(line.substr(equals + 1));
        }
    }
    if (open) {
        sections.push_back(std::move(*open));
    }
    return sections;
}

// Maps a header to the name a profile is used by. "profile dev", the config form, and "dev", the
// credentials form, both give "dev", which lets the two files be merged by name. Blank names and
// sso-session sections give nothing, as they are not profiles.
std::optional<std::string> AWSProfileStore::runnableProfileName(std::string_view sectionName) {
    const std::string name = trimmingWhitespaceAndNewlines(sectionName);
    if (name.empty()) {
        return std::nullopt;
    }
    if (name == "default") {
        return name;
    }
    if (name.starts_with("sso-session ")) {
        return std::nullopt;
    }
    if (name.starts_with("profile ")) {
        return trimmingWhitespaceAndNewlines(std::string_view(name).substr(8));
    }
    return name;
}

std::vector<AWSProfile> AWSProfileStore::parseProfiles(std::string_view content, const std::string& source) {
    std::vector<AWSProfile> profiles;
    for (const INISection& section : parseINI(content)) {
        const std::optional<std::string> name = runnableProfileName(section.name);
        if (!name) {
            continue;
        }
        AWSProfile profile{*name, AWSProfileType::named, std::nullopt, source, false};
        if (const auto region = section.values.find("region"); region != section.values.end()) {
            std::string trimmed = trimmingWhitespaceAndNewlines(region->second);
            if (!trimmed.empty()) {
                profile.region = std::move(trimmed);
            }
        }
        // Works because the keys are already lowercased. It is kept apart from the type, so a
        // default profile with SSO keys has the default type and still counts as SSO.
        profile.isSSO =
            std::ranges::any_of(section.values, [](const auto& entry) { return entry.first.starts_with("sso_"); });
        const auto has = [&](const char* key) {
            return section.values.contains(key);
        };
        // The first match decides, so the order matters: a section with both role_arn and access
        // keys is an assume-role profile, and one with no known key stays named.
        if (profile.name == "default") {
            profile.type = AWSProfileType::defaultProfile;
        } else if (profile.isSSO) {
            profile.type = AWSProfileType::sso;
        } else if (has("role_arn")) {
            profile.type = AWSProfileType::assumeRole;
        } else if (has("credential_process")) {
            profile.type = AWSProfileType::credentialProcess;
        } else if (has("aws_access_key_id") || has("aws_secret_access_key")) {
            profile.type = AWSProfileType::staticKeys;
        }
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

// A missing or unreadable file gives an empty list, not an error, so the profiles of the other
// file still load.
std::vector<AWSProfile> AWSProfileStore::parseProfilesFromFile(const fs::path& file, const std::string& source) {
    std::string failure;
    const std::optional<std::string> text = readUtf8File(file, failure);
    if (!text) {
        Logger::shared().log("Failed to read " + file.string() + ": " + failure);
        return {};
    }
    Logger::shared().log("Successfully read " + file.filename().string() + " (" + std::to_string(text->size()) +
                         " bytes)");
    return parseProfiles(*text, source);
}

std::vector<AWSProfile> AWSProfileStore::loadProfiles(const std::optional<fs::path>& homeDirectory) {
    const fs::path home = homeDirectory ? *homeDirectory : realHomeDirectory();
    const fs::path config = home / ".aws" / "config";
    const fs::path credentials = home / ".aws" / "credentials";
    // With an error code the existence tests cannot throw; a failed test is just logged as false.
    std::error_code ignored;
    Logger& log = Logger::shared();
    log.log("Loading AWS profiles from:");
    log.log("  Home: " + home.string());
    log.log("  Config: " + config.string());
    log.log("  Credentials: " + credentials.string());
    log.log(std::string("  Config exists: ") + (fs::exists(config, ignored) ? "true" : "false"));
    log.log(std::string("  Credentials exists: ") + (fs::exists(credentials, ignored) ? "true" : "false"));

    std::vector<AWSProfile> profiles;
    const auto stored = [&](const std::string& name) {
        return std::ranges::find(profiles, name, &AWSProfile::name);
    };
    // Within config, a later section of the same name replaces the earlier one entirely instead of
    // being merged with it.
    for (AWSProfile& profile : parseProfilesFromFile(config, "config")) {
        if (const auto found = stored(profile.name); found != profiles.end()) {
            *found = std::move(profile);
        } else {
            profiles.push_back(std::move(profile));
        }
    }
    // Must come after config: the merge favours what is already stored, so config values win over
    // credentials.
    for (AWSProfile& profile : parseProfilesFromFile(credentials, "credentials")) {
        if (const auto found = stored(profile.name); found != profiles.end()) {
            *found = merged(*found, profile);
        } else {
            profiles.push_back(std::move(profile));
        }
    }
    log.log("Loaded " + std::to_string(profiles.size()) + " AWS profiles");
    // The default profile comes first, the others in localized order. The first test lets just one
    // side be the default, which keeps the ordering consistent.
    std::ranges::stable_sort(profiles, [](const AWSProfile& left, const AWSProfile& right) {
        if ((left.name == "default") != (right.name == "default")) {
            return left.name == "default";
        }
        return localizedStandardCompare(left.name, right.name) < 0;
    });
    return profiles;
}

// Nothing when the file is missing or cannot be examined. Fractions of a second are kept, so two
// changes within one second can still differ.
std::optional<Date> AWSProfileStore::modificationDate(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return Date::fromUnixSeconds(static_cast<double>(status.st_mtim.tv_sec) +
                                 static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

// Copies the file beside itself, then deletes the oldest copies beyond the limit. A failed copy
// throws, which stops an append before it changes the file; problems with listing or deleting old
// copies are ignored, since the new backup already exists.
void AWSProfileStore::backupFile(const fs::path& file, std::size_t keep) {
    std::error_code error;
    if (!fs::exists(file, error)) {
        return;
    }
    const fs::path folder = file.parent_path();
    // The file name is part of the prefix, so config and credentials backups are counted and
    // removed separately.
    const std::string prefix = file.filename().string() + std::string(backupInfix);
    const std::string stamp = backupStamp();
    fs::path candidate = folder / (prefix + stamp);
    // Searches for a free name, adding "-1", "-2" and so on, because copy_file throws when the
    // destination exists.
    for (int n = 1; fs::exists(candidate, error); ++n) {
        candidate = folder / (prefix + stamp + "-" + std::to_string(n));
    }
    // copy_file gives the copy the original's mode, so a backup of a private file stays private.
    fs::copy_file(file, candidate);

    std::vector<std::pair<std::optional<Date>, fs::path>> backups;
    fs::directory_iterator entries(folder, error);
    if (error) {
        return;
    }
    for (const fs::directory_entry& entry : entries) {
        if (entry.path().filename().string().starts_with(prefix)) {
            backups.emplace_back(modificationDate(entry.path()), entry.path());
        }
    }
    // Newest first, as the removal below drops everything from position keep onward. Copies whose
    // date cannot be read sort last and so go first.
    std::ranges::stable_sort(backups, [](const auto& left, const auto& right) {
        if (left.first.has_value() != right.first.has_value()) {
            return left.first.has_value();
        }
        if (left.first && *left.first != *right.first) {
            return *left.first > *right.first;
        }
        return left.second > right.second; // same second: the later suffix is the newer copy
    });
    for (std::size_t index = keep; index < backups.size(); ++index) {
        fs::remove(backups[index].second, error);
    }
}

void AWSProfileStore::backupAWSFiles(const std::optional<fs::path>& homeDirectory) {
    const fs::path home = homeDirectory ? *homeDirectory : realHomeDirectory();
    backupFile(home / ".aws" / "config", backupsKept);
    backupFile(home / ".aws" / "credentials", backupsKept);
}

// Adds an assume-role section to config, where the header takes the "profile " prefix that
// runnableProfileName strips again. All values are checked before the disk is touched, and
// optional ones that are absent or empty get no line.
void AWSProfileStore::appendAssumeRoleProfile(
    const std::string& name, const std::string& roleArn, const std::string& sourceProfile,
    const std::optional<std::string>& region, const std::optional<std::string>& output,
    const std::optional<std::string>& mfaSerial, const std::optional<std::string>& externalId,
    const std::optional<std::string>& durationSeconds, const std::optional<std::string>& roleSessionName,
    const std::optional<fs::path>& homeDirectory) {
    requireWritableName(name);
    requireSingleLine(roleArn, "role ARN");
    requireSingleLine(sourceProfile, "source profile");
    // Pairs each key with a pointer to its argument, which avoids copies and fixes the order of
    // the written lines. The key also serves as the field name in a line-break error.
    const std::pair<const char*, const std::optional<std::string>*> optionals[] = {
        {"region", &region},
        {"output", &output},
        {"mfa_serial", &mfaSerial},
        {"external_id", &externalId},
        {"duration_seconds", &durationSeconds},
        {"role_session_name", &roleSessionName},
    };
    std::vector<std::string> lines{"[profile " + name + "]", "role_arn = " + roleArn,
                                   "source_profile = " + sourceProfile};
    for (const auto& [key, value] : optionals) {
        if (nonEmpty(*value)) {
            requireSingleLine(**value, key);
            lines.push_back(std::string(key) + " = " + **value);
        }
    }
    appendSection(name, lines, homeDirectory ? *homeDirectory : realHomeDirectory(), "config");
}

// Adds the keys to credentials under the bare name, without the "profile " prefix used in config.
// The session token line is left out when the token is absent or empty.
void AWSProfileStore::appendStaticCredentialsProfile(const std::string& name, const std::string& accessKeyId,
                                                     const std::string& secretAccessKey,
                                                     const std::optional<std::string>& sessionToken,
                                                     const std::optional<fs::path>& homeDirectory) {
    requireWritableName(name);
    requireSingleLine(accessKeyId, "access key ID");
    requireSingleLine(secretAccessKey, "secret access key");
    std::vector<std::string> lines{"[" + name + "]", "aws_access_key_id = " + accessKeyId,
                                   "aws_secret_access_key = " + secretAccessKey};
    if (nonEmpty(sessionToken)) {
        requireSingleLine(*sessionToken, "session token");
        lines.push_back("aws_session_token = " + *sessionToken);
    }
    appendSection(name, lines, homeDirectory ? *homeDirectory : realHomeDirectory(), "credentials");
}

} // namespace pallinor
