#include "app/settings/JsonFileUserDefaults.h"

#include "app/base/AtomicFile.h"
#include "app/base/Base64.h"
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
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace pallinor {
namespace {

// In the order of UserDefaults::Value, so a type's position is its index in the variant.
constexpr std::array<std::string_view, 7> typeNames{"bool", "integer",    "double",   "string",
                                                    "data", "stringList", "stringMap"};
static_assert(typeNames.size() == std::variant_size_v<UserDefaults::Value>);

// JSON has no numbers for these; they are kept as texts under "double".
constexpr std::string_view notANumber = "NaN";
constexpr std::string_view infinity = "Infinity";
constexpr std::string_view negativeInfinity = "-Infinity";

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

template<class T>
Json encodeTyped(const T& value) {
    return writeJson(value);
}

Json encodeValue(const UserDefaults::Value& value) {
    const Json typed = std::visit([](const auto& alternative) { return encodeTyped(alternative); }, value);
    return writeOneKeyCase(typeNames[value.index()], typed);
}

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

ReadOutcome readWholeFile(const std::filesystem::path& path, std::string& content, int& error) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return error == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
    }
    char buffer[65536];
    ReadOutcome outcome = ReadOutcome::read;
    for (;;) {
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

// Never replaces an earlier copy: two failures within the same millisecond get numbered names.
std::optional<std::filesystem::path> renameAside(const std::filesystem::path& path, int& error) {
    const std::string stem =
        path.string() + ".corrupt-" + iso8601UTC(std::chrono::system_clock::now(), Iso8601Fraction::milliseconds);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string aside = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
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
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return std::filesystem::path(found->pw_dir) / ".config" / file;
    }
    throw UserDefaultsError(UserDefaultsError::Kind::noConfigFolder, {}, "");
}

void JsonFileUserDefaults::load() {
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
        const Json document = parseJson(content);
        const ObjectReader entries(document); // the top level must be an object
        for (const auto& [key, entry] : entries.json().items()) {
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
    if (!damaged.empty() && setAside(UserDefaultsError::Kind::damagedValues, damaged)) {
        save(values);
    }
    loadValues(std::move(values));
}

bool JsonFileUserDefaults::setAside(UserDefaultsError::Kind kind, const std::string& cause) {
    int error = 0;
    if (const std::optional<std::filesystem::path> aside = renameAside(path_, error)) {
        report(UserDefaultsError(kind, path_, path_.string() + ": " + cause + "; kept as " + aside->string()));
        return true;
    }
    saving_ = false;
    report(UserDefaultsError(UserDefaultsError::Kind::notSetAside, path_,
                             path_.string() + ": " + cause + "; setting it aside failed: " + errnoText(error)));
    return false;
}

void JsonFileUserDefaults::report(UserDefaultsError problem) {
    if (!loadProblem_) {
        loadProblem_ = problem;
    }
    if (onProblem_) {
        onProblem_(problem);
    }
}

void JsonFileUserDefaults::save(const Values& values) {
    if (!saving_) {
        return;
    }
    Json document = Json::object();
    for (const auto& [key, value] : values) {
        document[key] = encodeValue(value);
    }
    try {
        writeFileAtomically(path_, dumpJson(document) + "\n");
    } catch (const std::system_error& failure) {
        const UserDefaultsError problem(UserDefaultsError::Kind::notSaved, path_, failure.what());
        if (onProblem_) {
            onProblem_(problem);
        }
    }
}

} // namespace pallinor
