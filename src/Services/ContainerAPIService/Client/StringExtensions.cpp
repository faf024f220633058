/*
 * Cuts and trims option texts and rewrites internet date-times by a pattern. For a date, the text
 * is parsed, broken down into local calendar fields plus milliseconds, and then written by
 * format(), which walks the pattern and asks field() for each run of a letter. A failure at one of
 * these steps comes back as an empty optional.
 */
#include "Services/ContainerAPIService/Client/StringExtensions.h"

#include "app/base/InternetDateTime.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace ContainerAPIClient::StringExtensions {
namespace {

constexpr std::array<std::string_view, 12> monthNames = {"January",   "February", "March",    "April",
                                                         "May",       "June",     "July",     "August",
                                                         "September", "October",  "November", "December"};

bool isPatternLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Widens with zeros but does not cut: 7 at width 2 gives "07", while 2025 at width 1 stays "2025".
std::string padded(long long value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

// std::tm ends at whole seconds, so the milliseconds travel beside it.
struct BrokenDownTime {
    std::tm fields{};
    int milliseconds = 0;
};

// The date read from a four-digit year, so its microseconds fit 64 bits; rounded to them as Date does, so that a
// .345 stored as .34499991 still shows 345 milliseconds. The system clock's range (1677 to 2262) is not needed.
std::optional<BrokenDownTime> localTime(const pallinor::Date& date) {
    const auto microseconds = static_cast<std::int64_t>(std::llround(date.unixSeconds() * 1e6));
    std::int64_t seconds = microseconds / 1'000'000;
    std::int64_t rest = microseconds % 1'000'000;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest. For -0.5 s,
    // seconds is 0 and rest -500000; borrowing one second gives -1 and 500000, which is 500
    // milliseconds.
    if (rest < 0) {
        --seconds;
        rest += 1'000'000;
    }
    BrokenDownTime time;
    time.milliseconds = static_cast<int>(rest / 1000);
    const auto whole = static_cast<std::time_t>(seconds);
    if (localtime_r(&whole, &time.fields) == nullptr) {
        return std::nullopt;
    }
    return time;
}

// One run of a pattern letter; nothing for a letter this formatter does not know.
std::optional<std::string> field(char letter, std::size_t count, const BrokenDownTime& time) {
    const std::tm& fields = time.fields;
    switch (letter) {
    case 'y':
        // Two letters keep the last two digits, 2025 as "25"; other counts write the whole year,
        // padded to the count.
        return count == 2 ? padded((fields.tm_year + 1900) % 100, 2) : padded(fields.tm_year + 1900, count);
    case 'M':
        if (count == 3) {
            return std::string(monthNames[static_cast<std::size_t>(fields.tm_mon)].substr(0, 3));
        }
        if (count == 4) {
            return std::string(monthNames[static_cast<std::size_t>(fields.tm_mon)]);
        }
        // A single letter is ambiguous by design of the pattern: January, June and July all give
        // "J".
        if (count >= 5) {
            return std::string(monthNames[static_cast<std::size_t>(fields.tm_mon)].substr(0, 1));
        }
        return padded(fields.tm_mon + 1, count);
    case 'd':
        return padded(fields.tm_mday, count);
    case 'H':
        return padded(fields.tm_hour, count);
    case 'h':
        // Twelve-hour clock: 0 and 12 both show as 12, and 13 shows as 1.
        return padded(fields.tm_hour % 12 == 0 ? 12 : fields.tm_hour % 12, count);
    case 'm':
        return padded(fields.tm_min, count);
    case 's':
        return padded(fields.tm_sec, count);
    case 'S': {
        // A fraction cut to the pattern's digits; the clock keeps milliseconds, so further digits are zeros.
        std::string digits = padded(time.milliseconds, 3);
        // Padding to three digits comes first, so 45 milliseconds are "045" before the cut: "SS"
        // gives "04" and "SSSSS" gives "04500".
        digits.resize(count, '0');
        return digits;
    }
    case 'a':
        return std::string(fields.tm_hour < 12 ? "AM" : "PM");
    default:
        return std::nullopt;
    }
}

// Copies quoted text and non-letters as they are and replaces each run of one letter by its field.
// An unknown letter outside quotes gives up the whole result, and a quote left open makes the rest
// of the pattern literal.
std::optional<std::string> format(const BrokenDownTime& time, std::string_view pattern) {
    std::string written;
    bool quoted = false;
    for (std::size_t at = 0; at < pattern.size();) {
        const char c = pattern[at];
        if (c == '\'') {
            // A doubled quote writes one quote, inside or outside quoted text, and leaves the
            // quoted state as it was.
            if (at + 1 < pattern.size() && pattern[at + 1] == '\'') {
                written += '\'';
                at += 2;
            } else {
                quoted = !quoted;
                ++at;
            }
            continue;
        }
        if (quoted || !isPatternLetter(c)) {
            written += c;
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < pattern.size() && pattern[end] == c) {
            ++end;
        }
        const std::optional<std::string> text = field(c, end - at, time);
        if (!text) {
            return std::nullopt;
        }
        written += *text;
        at = end;
    }
    return written;
}

} // namespace

// Dropped empty pieces do not use up maxSplits: "==a=b" with one split skips both leading
// separators, cuts after "a" and leaves "b" as the remainder.
std::vector<std::string_view> split(std::string_view text, char separator, std::size_t maxSplits, EmptyPieces empty) {
    const bool keepEmpty = empty == EmptyPieces::kept;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Every piece before the remainder ends at a cut, so their count is the count of cuts.
    while (pieces.size() < maxSplits) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            break;
        }
        if (keepEmpty || end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    // After a trailing separator start equals the size, which substr accepts and answers with an
    // empty piece. An empty text therefore gives one empty piece when they are kept, and none
    // otherwise.
    if (keepEmpty || start < text.size()) {
        pieces.push_back(text.substr(start));
    }
    return pieces;
}

void trimLeft(std::string& text, char character) {
    // For a text made up of the character alone the search gives npos, and erase then clears it
    // all.
    text.erase(0, text.find_first_not_of(character));
}

bool isAbsolutePath(std::string_view text) {
    return !text.empty() && text.front() == '/';
}

std::optional<pallinor::Date> fromISO8601Date(std::string_view text) {
    return pallinor::parseInternetDateTime(text, pallinor::InternetDateTimeFraction::required);
}

std::optional<std::string> fromISO8601DateString(std::string_view text, std::string_view format) {
    const std::optional<pallinor::Date> date = fromISO8601Date(text);
    if (!date) {
        return std::nullopt;
    }
    const std::optional<BrokenDownTime> time = localTime(*date);
    if (!time) {
        return std::nullopt;
    }
    // Qualified because the parameter named format hides the function.
    return StringExtensions::format(*time, format);
}

} // namespace ContainerAPIClient::StringExtensions
