/*
 * Parses three date layouts by moving a cursor over the text once per layout. Each attempt reads
 * the local date and time into whole seconds, then the zone offset, and dateOf combines them into
 * an instant. Every helper reports a mismatch as an empty optional, which ends that attempt; the
 * next one starts again with a fresh Scanner.
 */
#include "app/model/DisplayDateFormatter.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace pallinor::DisplayDateFormatter {
namespace {

// A cursor over the text that reads fixed-width fields; every read fails without moving on a mismatch.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }

    bool literal(char c) {
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    std::optional<char> oneOf(std::string_view characters) {
        if (position_ < text_.size() && characters.find(text_[position_]) != std::string_view::npos) {
            return text_[position_++];
        }
        return std::nullopt;
    }

    // Exactly `width` ASCII digits.
    std::optional<int> digits(std::size_t width) {
        // The position never passes the end, so this subtraction cannot wrap around.
        if (text_.size() - position_ < width) {
            return std::nullopt;
        }
        int value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const char c = text_[position_ + i];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        // Moves only once all digits have been accepted, which keeps a failed read from consuming
        // part of a field.
        position_ += width;
        return value;
    }

    // One or more ASCII digits, as text.
    std::string_view digitRun() {
        const std::size_t start = position_;
        while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
            ++position_;
        }
        return text_.substr(start, position_ - start);
    }

    // Hands over everything left and leaves the cursor at the end, so a caller that checks this
    // text needs no atEnd test.
    std::string_view rest() {
        const std::string_view remaining = text_.substr(position_);
        position_ = text_.size();
        return remaining;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, since it indexes the table; readDateAndTime checks it
    // before the day.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), after Howard Hinnant's algorithm.
std::int64_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    const int y = month <= 2 ? year - 1 : year;
    // Division truncates towards zero, so a negative year is shifted first: January of year 0
    // gives y = -1 and era -1, not 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    // Days since 1 March. For 1 May: (153 * 2 + 2) / 5 + 1 - 1 = 61, the days of March and April.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days, and 719468 moves day zero to 1970-01-01. For 2024-05-01:
    // 5 * 146097 + 8827 - 719468 = 19844.
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

// "yyyy-MM-dd", then `separator`, then "HH:mm:ss", as seconds since the Unix epoch in the local time of the
// text (the zone is applied by the caller).
std::optional<std::int64_t> readDateAndTime(Scanner& scanner, char separator) {
    const auto year = scanner.digits(4);
    if (!year || !scanner.literal('-')) {
        return std::nullopt;
    }
    const auto month = scanner.digits(2);
    if (!month || *month < 1 || *month > 12 || !scanner.literal('-')) {
        return std::nullopt;
    }
    const auto day = scanner.digits(2);
    // The limit depends on year and month, so 2024-02-29 passes and 2023-02-29 is refused.
    if (!day || *day < 1 || *day > daysInMonth(*year, *month) || !scanner.literal(separator)) {
        return std::nullopt;
    }
    const auto hour = scanner.digits(2);
    if (!hour || *hour > 23 || !scanner.literal(':')) {
        return std::nullopt;
    }
    const auto minute = scanner.digits(2);
    if (!minute || *minute > 59 || !scanner.literal(':')) {
        return std::nullopt;
    }
    const auto second = scanner.digits(2);
    // A leap second written as 60 is refused.
    if (!second || *second > 59) {
        return std::nullopt;
    }
    return daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

// "+HH:MM" or "+HHMM" (or with "-"), as seconds east of UTC; "Z" as 0 when `allowZ`.
std::optional<int> readOffset(Scanner& scanner, bool allowZ) {
    if (allowZ && scanner.literal('Z')) {
        return 0;
    }
    const auto sign = scanner.oneOf("+-");
    if (!sign) {
        return std::nullopt;
    }
    const auto hours = scanner.digits(2);
    if (!hours || *hours > 23) {
        return std::nullopt;
    }
    // The result is ignored on purpose: the colon is optional, which admits both "+02:00" and
    // "+0200".
    scanner.literal(':');
    const auto minutes = scanner.digits(2);
    if (!minutes || *minutes > 59) {
        return std::nullopt;
    }
    const int seconds = *hours * 3600 + *minutes * 60;
    // "-0330" gives -(3 * 3600 + 30 * 60) = -12600.
    return *sign == '-' ? -seconds : seconds;
}

// "." and the fraction's digits, as a fraction of a second; nothing when the text has no point here.
std::optional<double> readFraction(Scanner& scanner) {
    if (!scanner.literal('.')) {
        return std::nullopt;
    }
    const std::string_view digits = scanner.digitRun();
    // A point with no digits after it is a mismatch, not a zero fraction.
    if (digits.empty()) {
        return std::nullopt;
    }
    // The leading "0." makes the digits a decimal number of any length: "25" becomes 0.25.
    std::string number = "0.";
    number += digits;
    double fraction = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), fraction);
    return fraction;
}

// The offset is east of UTC, so it is subtracted: 10:20:30 at +02:00 is 08:20:30 UTC.
Date dateOf(std::int64_t localSeconds, int offsetSeconds, double fraction) {
    return Date::fromUnixSeconds(static_cast<double>(localSeconds - offsetSeconds) + fraction);
}

// With `withFraction` the fraction is mandatory, not merely allowed, so each text fits at most one
// of the two variants.
std::optional<Date> parseInternetDateTime(std::string_view text, bool withFraction) {
    Scanner scanner(text);
    const auto local = readDateAndTime(scanner, 'T');
    if (!local) {
        return std::nullopt;
    }
    double fraction = 0.0;
    if (withFraction) {
        const auto read = readFraction(scanner);
        if (!read) {
            return std::nullopt;
        }
        fraction = *read;
    }
    const auto offset = readOffset(scanner, true);
    // Text left over after the zone fails the parse.
    if (!offset || !scanner.atEnd()) {
        return std::nullopt;
    }
    return dateOf(*local, *offset, fraction);
}

// The zone name after the numeric offset: letters ("UTC", "CEST") or, where a zone has no abbreviation, a
// signed number ("+0530", "-03").
bool isZoneName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    const bool signedNumber = name[0] == '+' || name[0] == '-';
    if (signedNumber && name.size() == 1) {
        return false;
    }
    for (std::size_t i = signedNumber ? 1 : 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        // The first character settles the kind, and the rest must match it: "+0530" and "CEST"
        // pass, "UTC1" does not.
        if (signedNumber ? !digit : !letter) {
            return false;
        }
    }
    return true;
}

std::optional<Date> parseDateTimeWithZoneName(std::string_view text) {
    Scanner scanner(text);
    const auto local = readDateAndTime(scanner, ' ');
    if (!local || !scanner.literal(' ')) {
        return std::nullopt;
    }
    const auto offset = readOffset(scanner, false);
    // The zone name is only checked for its shape; it does not affect the instant, even if it
    // contradicts the offset.
    if (!offset || !scanner.literal(' ') || !isZoneName(scanner.rest())) {
        return std::nullopt;
    }
    return dateOf(*local, *offset, 0.0);
}

} // namespace

// The layouts exclude one another through the fraction and the separator, so their order does not
// change the result.
std::optional<Date> parse(std::string_view text) {
    if (auto date = parseInternetDateTime(text, false)) {
        return date;
    }
    if (auto date = parseInternetDateTime(text, true)) {
        return date;
    }
    return parseDateTimeWithZoneName(text);
}

} // namespace pallinor::DisplayDateFormatter
