/*
 * Loads typed settings from one JSON file and merges later changes back into it. The constructor
 * runs load(), which decodes entry by entry and hands the good values to the base class. Each
 * change then arrives at save(), which notes the key in unsaved_ and, under the file lock, has
 * writeUnsaved() reread the file, overlay the noted keys and replace it. Files that cannot be read
 * or parsed go through setAside(); if that fails, saving_ turns false and later saves return at
 * once. File system errors met on the way end in report().
 */
#include "app/settings/JsonFileUserDefaults.h"

#include "app/base/AtomicFile.h"
#include "app/base/Base64.h"
#include "app/base/ExclusiveFileLock.h"
#include "app/base/Iso8601.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"
#include "app/base/OneKeyObject.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace pallinor {
namespace {

// In the order of UserDefaults::Value, so a type's position is its index in the variant.
constexpr std::array<std::string_view, 7> typeNames{"bool", "integer",    "double",   "string",
                                                    "data", "stringList", "stringMap"};
// Checks the count only. Swapping two names would still compile, but existing files would then be
// read under the wrong type.
static_assert(typeNames.size() == std::variant_size_v<UserDefaults::Value>);

// JSON has no numbers for these; they are kept as texts under "double".
constexpr std::string_view notANumber = "NaN";
constexpr std::string_view infinity = "Infinity";
constexpr std::string_view negativeInfinity = "-Infinity";

// Takes a JSON number or one of the three texts above: {"double":"-Infinity"} gives -HUGE_VAL,
// while {"double":"1.5"} is refused, because a text is never parsed as a number.
double decodeDouble(const ValueReader& value) {
    if (!value.json().is_string()) {
        return value.read<double>();
    }
    const std::string& text = value.read<std::string>();
    if (text == notANumber) {
        return std::nan("");
    }
    if (text == infinity || text == negativeInfinity) {
        return text == infinity ? HUGE_VAL : -HUGE_VAL;
    }
    value.fail(DecodingError::Kind::dataCorrupted, "expected a number, found the text \"" + text + "\"");
}

// For bytes and doubles the plain overloads win over the template below, so neither reaches the
// generic writer.
Json encodeTyped(const UserDefaults::Data& bytes) {
    return encodeBase64(bytes);
}

Json encodeTyped(double number) {
    if (std::isnan(number)) {
        return notANumber;
    }
    if (std::isinf(number)) {
        return number > 0 ? infinity : negativeInfinity;
    }
    return number;
}

// Takes the remaining alternatives. A bool or an integer matches it exactly, which beats a
// conversion to double, so 5 stays an integer in the file.
template<class T>
Json encodeTyped(const T& value) {
    return writeJson(value);
}

// The variant's index picks the tag, and decodeValue() switches on the same position: the integer
// 5 has index 1 and becomes {"integer":5}.
Json encodeValue(const UserDefaults::Value& value) {
    const Json typed = std::visit([](const auto& alternative) { return encodeTyped(alternative); }, value);
    return writeOneKeyCase(typeNames[value.index()], typed);
}

// The case numbers are positions in typeNames, so a change to that table or to the variant has to
// be made here too.
UserDefaults::Value decodeValue(const ValueReader& entry) {
    const OneKeyCase found = readOneKeyCase(entry, typeNames);
    const ValueReader& value = found.value;
    switch (found.index) {
    case 0:
        return value.read<bool>();
    case 1:
        return value.read<std::int64_t>();
    case 2:
        return decodeDouble(value);
    case 3:
        return value.read<std::string>();
    case 4:
        if (std::optional<UserDefaults::Data> bytes = decodeBase64(value.read<std::string>())) {
            return std::move(*bytes);
        }
        // Relies on fail() throwing: if it returned, control would run on into the stringList
        // case.
        value.fail(DecodingError::Kind::dataCorrupted, "expected Base64 text");
    case 5:
        return value.read<UserDefaults::StringList>();
    default:
        return value.read<UserDefaults::StringMap>();
    }
}

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

enum class ReadOutcome { read, missing, failed };

// Appends to content, so the caller passes an empty string; after a failure it may hold the part
// read so far. Only ENOENT counts as missing. Another error, such as EACCES, is a failure, so a
// file that exists but cannot be opened is not taken for an empty store.
ReadOutcome readWholeFile(const std::filesystem::path& path, std::string& content, int& error) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return error == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
    }
    char buffer[65536];
    ReadOutcome outcome = ReadOutcome::read;
    for (;;) {
        // A short count is normal, so only 0 means the end of the file. EINTR matches no branch
        // and the loop reads again. Any other errno is copied at once, because close() may change
        // it.
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            content.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            outcome = ReadOutcome::failed;
            break;
        }
    }
    ::close(descriptor);
    return outcome;
}

// The file's top level, which must be an object; DecodingError when it is not.
Json readSettingsDocument(const std::string& content) {
    Json document = parseJson(content);
    (void)ObjectReader(document);
    return document;
}

// Keys in order, so the file reads the same whichever store wrote it last.
std::string sortedDocumentText(const Json& document) {
    // Holds pointers into document, which stay valid because document is not changed before the
    // text is built.
    std::map<std::string, const Json*> sorted;
    for (const auto& [key, value] : document.items()) {
        sorted.emplace(key, &value);
    }
    Json ordered = Json::object();
    for (const auto& [key, value] : sorted) {
        ordered[key] = *value;
    }
    return dumpJson(ordered) + "\n";
}

// Never replaces an earlier copy: two failures within the same millisecond get numbered names.
std::optional<std::filesystem::path> renameAside(const std::filesystem::path& path, int& error) {
    const std::string stem =
        path.string() + ".corrupt-" + iso8601UTC(std::chrono::system_clock::now(), Iso8601Fraction::milliseconds);
    // The first try uses the bare stem, the second adds "-2". Any error but EEXIST ends the
    // search, and after 100 taken names error holds EEXIST.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string aside = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        // RENAME_NOREPLACE makes the check for a taken name and the rename one step, so no other
        // process can create the target in between.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return std::filesystem::path(aside);
        }
        error = errno;
        if (error != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path path, ProblemHandler onProblem)
    : path_(std::move(path))
    , onProblem_(std::move(onProblem)) {
    load();
    // Set only after load(), because report() fills loadProblem_ only while this is false.
    loaded_ = true;
}

std::filesystem::path JsonFileUserDefaults::defaultPath() {
    const std::filesystem::path file = std::filesystem::path("Pallinor") / "defaults.json";
    // The base directory specification ignores a relative XDG_CONFIG_HOME.
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME");
        configHome != nullptr && std::filesystem::path(configHome).is_absolute()) {
        return configHome / file;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".config" / file;
    }
    // The strings in entry point into this buffer, so the folder is copied into a path before
    // returning. For an unknown user getpwuid_r can return 0 and leave found null, hence both
    // checks.
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return std::filesystem::path(found->pw_dir) / ".config" / file;
    }
    throw UserDefaultsError(UserDefaultsError::Kind::noConfigFolder, {}, "");
}

// The lock needs a file of its own: each save replaces the settings file by a rename, and a lock
// on the replaced file would not hold back a process that opens the new one.
std::filesystem::path JsonFileUserDefaults::lockPath() const {
    return path_.string() + ".lock";
}

// One bad entry does not spoil the others: from {"a":{"bool":true},"b":{"double":"x"}} the value a
// is kept and b is described in damaged. Only a broken top level leaves the store with nothing.
void JsonFileUserDefaults::load() {
    // Declared outside the block below, so that a lock taken there is held through reading,
    // setting aside and rewriting, until load() returns.
    std::optional<ExclusiveFileLock> lock;
    const std::filesystem::path folder = path_.parent_path().empty() ? "." : path_.parent_path();
    std::error_code ignored;
    // Opening a store makes no folder: nothing is written before a change.
    if (std::filesystem::is_directory(folder, ignored)) {
        try {
            lock.emplace(lockPath());
            // With the lock held no save is under way, so every temporary file of this file is debris.
            removeLeftoverTemporaryFiles(path_);
        } catch (const std::system_error&) {
            // A folder this process cannot write to holds no temporary file of its; the file is read all the same.
        }
    }
    std::string content;
    int error = 0;
    switch (readWholeFile(path_, content, error)) {
    case ReadOutcome::missing:
        return;
    case ReadOutcome::failed:
        setAside(UserDefaultsError::Kind::unreadable, errnoText(error));
        return;
    case ReadOutcome::read:
        break;
    }
    Values values;
    std::string damaged;
    try {
        const Json document = readSettingsDocument(content);
        for (const auto& [key, entry] : document.items()) {
            try {
                values.insert_or_assign(key, decodeValue(ValueReader(entry, key)));
            } catch (const DecodingError& problem) {
                damaged += damaged.empty() ? "" : "; ";
                damaged += problem.what();
            }
        }
    } catch (const DecodingError& problem) {
        setAside(UserDefaultsError::Kind::corrupt, problem.what());
        return;
    }
    // Once the file is renamed, writeUnsaved() has no old content to merge into, so every good
    // value is marked unsaved or the new file would lack it. If the rename fails, nothing is
    // written, but the good values are still loaded.
    if (!damaged.empty() && setAside(UserDefaultsError::Kind::damagedValues, damaged)) {
        for (const auto& [key, value] : values) {
            unsaved_.insert(key);
        }
        try {
            writeUnsaved(values);
        } catch (const std::system_error& failure) {
            report(UserDefaultsError(UserDefaultsError::Kind::notSaved, path_, failure.what()));
        }
    }
    // Bypasses setValue(), so loading neither saves nor notifies.
    loadValues(std::move(values));
}

bool JsonFileUserDefaults::setAside(UserDefaultsError::Kind kind, const std::string& cause) {
    int error = 0;
    if (const std::optional<std::filesystem::path> aside = renameAside(path_, error)) {
        report(UserDefaultsError(kind, path_, path_.string() + ": " + cause + "; kept as " + aside->string()));
        return true;
    }
    // Nothing sets this back to true: from here on, changes live in memory only, for as long as
    // this store exists.
    saving_ = false;
    report(UserDefaultsError(UserDefaultsError::Kind::notSetAside, path_,
                             path_.string() + ": " + cause + "; setting it aside failed: " + errnoText(error)));
    return false;
}

// Keeps the first problem of the opening only. When damaged values are set aside and the rewrite
// then fails, loadProblem_ names the damage, while onProblem_ gets both.
void JsonFileUserDefaults::report(UserDefaultsError problem) {
    if (!loaded_ && !loadProblem_) {
        loadProblem_ = problem;
    }
    if (onProblem_) {
        onProblem_(problem);
    }
}

// The base class calls this with its mutex held, which also guards unsaved_ and saving_.
void JsonFileUserDefaults::save(const Values& values, const std::string& changedKey) {
    if (!saving_) {
        return;
    }
    // Noted before the first step that can throw, so a failed save leaves the key for the next
    // one.
    unsaved_.insert(changedKey);
    try {
        if (!path_.parent_path().empty()) {
            createPrivateFolders(path_.parent_path());
        }
        // The lock file lies in the settings folder, so the folder has to be created first.
        const ExclusiveFileLock lock(lockPath());
        writeUnsaved(values);
    } catch (const std::system_error& failure) {
        report(UserDefaultsError(UserDefaultsError::Kind::notSaved, path_, failure.what()));
    }
}

// If the file holds a and b, and this store changed a and removed c, then a is encoded anew, c is
// erased and b stays as it was parsed. A missing file counts as an empty object.
void JsonFileUserDefaults::writeUnsaved(const Values& values) {
    Json document = Json::object();
    std::string content;
    int error = 0;
    std::optional<std::pair<UserDefaultsError::Kind, std::string>> damage;
    switch (readWholeFile(path_, content, error)) {
    case ReadOutcome::missing:
        break;
    case ReadOutcome::failed:
        damage.emplace(UserDefaultsError::Kind::unreadable, errnoText(error));
        break;
    case ReadOutcome::read:
        try {
            document = readSettingsDocument(content);
        } catch (const DecodingError& problem) {
            damage.emplace(UserDefaultsError::Kind::corrupt, problem.what());
        }
        break;
    }
    // In both kinds of damage document is still the empty object, since a failed parse assigns
    // nothing.
    if (damage) {
        if (!setAside(damage->first, damage->second)) {
            return;
        }
        // Nothing of the damaged file can be merged, so every value of this store takes its place.
        for (const auto& [key, value] : values) {
            unsaved_.insert(key);
        }
    }
    // Values of other stores that this one cannot read stay as they are: only the keys changed here are touched.
    for (const std::string& key : unsaved_) {
        if (const auto found = values.find(key); found != values.end()) {
            document[key] = encodeValue(found->second);
        } else {
            // An unsaved key without a value is one that was removed in this store.
            document.erase(key);
        }
    }
    // The keys are cleared only after the write: if it throws, they stay noted.
    writeFileAtomically(path_, sortedDocumentText(document));
    unsaved_.clear();
}

} // namespace pallinor
