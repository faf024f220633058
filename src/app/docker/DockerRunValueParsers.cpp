/*
 * Converts typed option text into the numbers and JSON objects of the container-create body, and
 * reads the text files that options name. Text that cannot be converted gives an empty optional,
 * while an unreadable key-value file gives an empty list and a log line. Whole numbers go through
 * parseDecimalInteger; fractions go through parseDecimalText and then truncatedToInt64, which
 * guards the cast. Several parsers tolerate parts they can do without, and DockerRunValidation
 * reports some of those to the user. The state kept between calls is constant tables, one locale
 * and the mutex-guarded answers of isReadableTextFile.
 */
#include "app/docker/DockerRunValueParsers.h"

#include "app/base/DecimalInteger.h"
#include "app/base/UnicodeText.h"
#include "app/base/Utf8.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>

#include <locale.h>

namespace pallinor::DockerRunValueParsers {

namespace {

// Splits at every `separator`, keeping empty pieces.
std::vector<std::string_view> splitAll(std::string_view text, char separator) {
    // The pieces are views into `text`, which must outlive them. Text without the separator, even
    // empty text, gives one piece, so callers may use back() and the first piece untested.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

// One of the 64-bit integers a double holds exactly at the top of the range: 2^63 itself does not fit.
std::optional<std::int64_t> truncatedToInt64(double value) {
    constexpr double limit = 9223372036854775808.0;
    // The range test has to come before the cast, because converting a double outside the target's
    // range is undefined. The lower bound itself is allowed, as -2^63 fits; infinities and NaN
    // stop at isfinite.
    if (!std::isfinite(value) || value >= limit || value < -limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

// Gives the whole content or nothing, never a part: a directory, a file that cannot be opened, a
// read error and invalid UTF-8 all end the same way. The error_code overload keeps the file test
// from throwing.
std::optional<std::string> readUtf8File(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // The extra parentheses around the first iterator keep this line from being read as a function
    // declaration.
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad() || !isValidUtf8(content)) {
        return std::nullopt;
    }
    return content;
}

} // namespace

std::optional<double> parseDecimalText(std::string_view text) {
    // The process locale may read "1,5" (Qt sets it from the desktop); the engine's numbers never do.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod skips leading white space, so it is refused by hand; '\t' to '\r' covers tab, line
    // feed, vertical tab, form feed and carriage return.
    if (text.empty() || text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')) {
        return std::nullopt;
    }
    // A string_view need not end in a null character, which strtod_l relies on to stop.
    const std::string terminated(text);
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, cLocale);
    // The whole text must be used up: "1.5x" stops at the x and gives nothing. Words such as "inf"
    // do get through, and truncatedToInt64 refuses them later.
    if (end != terminated.c_str() + terminated.size()) {
        return std::nullopt;
    }
    return value;
}

// Trims the key but leaves the value as it is, since blanks in a value may be meant. A blank key
// gives nothing.
std::optional<std::string> formattedEnvEntry(const EnvVarItemData& item) {
    const std::string key = trimmingWhitespaceAndNewlines(item.key);
    if (key.empty()) {
        return std::nullopt;
    }
    if (!item.isKeyOnly()) {
        return key + "=" + item.value;
    }
    // A key without a value takes the one this process has, as docker run does for "-e NAME"; when
    // the variable is not set, the bare key is returned.
    if (const char* inherited = std::getenv(key.c_str())) {
        return key + "=" + inherited;
    }
    return key;
}

// Adds to what `into` already holds, so the order of calls matters: a later row or a later call
// overwrites an earlier value of the same key. A disabled option leaves `into` untouched.
void mergeKeyValues(const std::vector<std::string>& rows, bool enabled, Json& into) {
    if (!enabled) {
        return;
    }
    for (const std::string& row : rows) {
        const std::string trimmed = trimmingWhitespaceAndNewlines(row);
        const std::size_t equals = trimmed.find('=');
        if (equals != std::string::npos) {
            // Splits at the first "=", so "opts=a=b" stores "a=b" under "opts". Rows without "="
            // are passed over.
            into[trimmed.substr(0, equals)] = trimmed.substr(equals + 1);
        }
    }
}

// Returns the pairs in file order with repeated keys kept, leaving it to the caller which one
// wins. A failed read looks like a file without pairs, except for the log line.
std::vector<std::pair<std::string, std::string>> readKeyValueLines(const std::string& path, Logger& logger) {
    const std::optional<std::string> content = readUtf8File(path);
    if (!content) {
        logger.log("[DockerRunOptions] Failed to read file at " + path);
        return {};
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string_view piece : splitAll(*content, '\n')) {
        const std::string line = trimmingBlanks(piece);
        const std::size_t equals = line.find('=');
        // The empty test must precede front(), which is undefined on an empty string. Lines
        // starting with "#" and lines without "=" are skipped.
        if (line.empty() || line.front() == '#' || equals == std::string::npos) {
            continue;
        }
        pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return pairs;
}

// Remembers its answer per path together with the file's size and write time, so repeated checks
// of an unchanged file cost two metadata lookups instead of a full read.
bool isReadableTextFile(const std::string& path) {
    using Stamp = std::tuple<std::uintmax_t, std::filesystem::file_time_type>;
    static std::mutex mutex;
    static std::map<std::string, std::pair<Stamp, bool>> answers;
    std::error_code error;
    // The stamp is taken before the content is read. If the file changes in between, the answer is
    // stored under the old stamp, and the next call sees a different one and reads again.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
    if (error) {
        return false;
    }
    const Stamp stamp{size, time};
    {
        // The lock covers the lookup only and is released before the read, so a slow file does not
        // hold up checks of other paths. Two threads may then read the same file at once, and the
        // later one overwrites the entry.
        std::lock_guard lock(mutex);
        const auto found = answers.find(path);
        if (found != answers.end() && found->second.first == stamp) {
            return found->second.second;
        }
    }
    const bool readable = readUtf8File(path).has_value();
    std::lock_guard lock(mutex);
    answers[path] = {stamp, readable};
    return readable;
}

std::optional<PortProtocol> splitPortProtocol(std::string_view text) {
    // Leading slashes go first; otherwise "/80" would split into an empty port and the protocol
    // "80".
    while (!text.empty() && text.front() == '/') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return PortProtocol{std::string(text), "tcp"};
    }
    const std::string_view proto = text.substr(slash + 1);
    // "53/udp" gives port 53 with udp, while "53/" falls back to tcp just as "53" does.
    return PortProtocol{std::string(text.substr(0, slash)), proto.empty() ? "tcp" : std::string(proto)};
}

// Reads the pieces from the right, because the container port is the one part that must be
// present. With more than three pieces only the container port is taken, and validatePublish
// refuses such text beforehand.
std::optional<PublishedPort> parsePublish(std::string_view text) {
    PublishedPort port;
    const std::size_t slash = text.find('/');
    port.proto = slash == std::string_view::npos ? "tcp" : std::string(text.substr(slash + 1));
    const std::vector<std::string_view> pieces = splitAll(text.substr(0, slash), ':');
    if (pieces.back().empty()) {
        return std::nullopt;
    }
    port.containerPort = pieces.back();
    if (pieces.size() == 2) {
        port.hostPort = std::string(pieces[0]);
    } else if (pieces.size() == 3) {
        port.hostIP = std::string(pieces[0]);
        port.hostPort = std::string(pieces[1]);
    }
    return port;
}

// Later pieces overwrite earlier ones with the same meaning, and unknown keys are ignored.
// "type=volume,src=data,dst=/data" gives Type, Source and Target.
std::optional<Json> parseMount(std::string_view text) {
    Json mount = Json::object();
    for (const std::string_view piece : splitAll(text, ',')) {
        if (piece == "readonly") {
            mount["ReadOnly"] = true;
            continue;
        }
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = piece.substr(0, equals);
        const std::string value(piece.substr(equals + 1));
        if (key == "type") {
            mount["Type"] = value;
        } else if (key == "source" || key == "src") {
            mount["Source"] = value;
        } else if (key == "target" || key == "dst" || key == "destination") {
            mount["Target"] = value;
        } else if (key == "readonly") {
            // A written value can also turn the setting off: anything but "true" or "1" stores
            // false.
            mount["ReadOnly"] = value == "true" || value == "1";
        }
    }
    // Source is not required here, unlike in validateMount; without Type or Target there is no
    // mount.
    if (!mount.contains("Type") || !mount.contains("Target")) {
        return std::nullopt;
    }
    return mount;
}

std::optional<Json> parseUlimit(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const std::vector<std::string_view> limits = splitAll(text.substr(equals + 1), ':');
    const std::optional<std::int64_t> soft = parseDecimalInteger(limits[0]);
    if (!soft) {
        return std::nullopt;
    }
    // A missing or unreadable hard limit becomes the soft one: "nofile=1024" gives 1024 for both,
    // "nofile=1024:2048" keeps them apart.
    std::optional<std::int64_t> hard = limits.size() == 2 ? parseDecimalInteger(limits[1]) : std::nullopt;
    return Json{{"Name", std::string(text.substr(0, equals))}, {"Soft", *soft}, {"Hard", hard.value_or(*soft)}};
}

std::optional<Json> parseDevice(std::string_view text) {
    const std::vector<std::string_view> pieces = splitAll(text, ':');
    if (pieces.size() < 2) {
        return std::nullopt;
    }
    // Permissions default to "rwm" (read, write, mknod) when there is no third piece.
    return Json{{"PathOnHost", std::string(pieces[0])},
                {"PathInContainer", std::string(pieces[1])},
                {"CgroupPermissions", pieces.size() >= 3 ? std::string(pieces[2]) : std::string("rwm")}};
}

namespace {

template<class Convert>
std::optional<Json> parsePathAnd(std::string_view text, const char* valueKey, Convert convert) {
    // Searches from the right so that the path may contain colons: "/dev/a:0:500" gives the path
    // "/dev/a:0" and the value 500.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> value = convert(text.substr(colon + 1));
    if (!value) {
        return std::nullopt;
    }
    return Json{{"Path", std::string(text.substr(0, colon))}, {valueKey, *value}};
}

} // namespace

std::optional<Json> parsePathValuePair(std::string_view text, const char* valueKey) {
    return parsePathAnd(text, valueKey, parseDecimalInteger);
}

std::optional<Json> parseByteRate(std::string_view text) {
    // Differs from parsePathValuePair in accepting size units: "/dev/sda:1mb" gives a Rate of
    // 1048576.
    return parsePathAnd(text, "Rate", parseSizeToBytes);
}

std::optional<std::int64_t> parseSizeToBytes(std::string_view text) {
    const std::string upper = uppercased(trimmingWhitespaceAndNewlines(text));
    if (upper.empty()) {
        return std::nullopt;
    }
    std::size_t at = 0;
    // Steps by whole UTF-8 characters up to the first letter, so `at` never lands inside a
    // multi-byte character. What lies before it must be the number.
    while (at < upper.size() && !isLetter(utf8CharacterAt(upper, at).point)) {
        at += utf8CharacterAt(upper, at).length;
    }
    const std::optional<std::int64_t> number = parseDecimalInteger(std::string_view(upper).substr(0, at));
    // Without a letter the number is already in bytes; an unreadable number leaves here as
    // nothing.
    if (!number || at == upper.size()) {
        return number;
    }
    static const std::map<char, std::int64_t> units{
        {'K', 1LL << 10}, {'M', 1LL << 20}, {'G', 1LL << 30}, {'T', 1LL << 40}, {'P', 1LL << 50}};
    // Only the first letter picks the unit, which makes "512m", "512mb" and "512mib" all
    // 536870912.
    const auto unit = units.find(upper[at]);
    std::int64_t bytes = 0;
    // The unit test must come first, as the end iterator cannot be dereferenced. The builtin
    // reports overflow instead of running into undefined signed arithmetic: "9000p" is past 64
    // bits and gives nothing.
    if (unit == units.end() || __builtin_mul_overflow(*number, unit->second, &bytes)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::int64_t> parseDurationToNanoseconds(std::string_view text) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // "ms" must stand before "s": "500ms" ends in both, and removing only the "s" would leave
    // "500m", which is not a number.
    static const std::pair<std::string_view, double> units[] = {{"ms", 1e6}, {"s", 1e9}, {"m", 60e9}, {"h", 3600e9}};
    std::string_view number = trimmed;
    // Applies when no unit matches, so a bare number counts as seconds.
    double multiplier = 1e9;
    for (const auto& [ending, factor] : units) {
        if (number.ends_with(ending)) {
            number.remove_suffix(ending.size());
            multiplier = factor;
            break;
        }
    }
    const std::optional<double> value = parseDecimalText(number);
    // "1.5m" gives 90000000000. Results past 64 bits, such as "2562048h", give nothing.
    return value ? truncatedToInt64(*value * multiplier) : std::nullopt;
}

std::optional<std::int64_t> parseNanoCpus(std::string_view text) {
    const std::optional<double> cpus = parseDecimalText(trimmingWhitespaceAndNewlines(text));
    // "0.5" gives 500000000; digits beyond the ninth decimal are cut off, not rounded.
    return cpus ? truncatedToInt64(*cpus * 1e9) : std::nullopt;
}

std::optional<std::int64_t> parseGPUCount(std::string_view text) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(text);
    // -1 stands for all GPUs; the word must be in lower case.
    return trimmed == "all" ? std::optional<std::int64_t>(-1) : parseDecimalInteger(trimmed);
}

std::optional<Json> parseRestartPolicy(std::string_view text) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty() || trimmed == "no") {
        return std::nullopt;
    }
    std::vector<std::string_view> pieces;
    const std::size_t colon = trimmed.find(':');
    for (const std::string_view piece :
         {std::string_view(trimmed).substr(0, colon),
          colon == std::string::npos ? std::string_view() : std::string_view(trimmed).substr(colon + 1)}) {
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    // Reached with no pieces when the text is a lone ":".
    if (pieces.empty()) {
        return std::nullopt;
    }
    Json policy{{"Name", std::string(pieces[0])}};
    if (pieces.size() == 2) {
        // An unreadable count leaves the policy without MaximumRetryCount and does not fail the
        // parse; "on-failure:5" sets it to 5.
        if (const std::optional<std::int64_t> count = parseDecimalInteger(pieces[1])) {
            policy["MaximumRetryCount"] = *count;
        }
    }
    return policy;
}

} // namespace pallinor::DockerRunValueParsers
