/*
 * Reads the text from left to right with one position, which readDigits and expect move forward
 * only when they succeed. parseForm checks one complete form and turns its fields into a Date. The
 * public function tries the form with a fraction first and, where the fraction is optional, the
 * form without.
 */
#include "app/base/InternetDateTime.h"

#include <ctime>

namespace pallinor {
namespace {

// Takes exactly count digits. On failure the position stays, but out may already have been
// overwritten.
bool readDigits(std::string_view text, std::size_t& at, std::size_t count, int& out) {
    if (at + count > text.size()) {
        return false;
    }
    out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return false;
        }
        out = out * 10 + (c - '0');
    }
    at += count;
    return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) {
        return false;
    }
    ++at;
    return true;
}

// One of the two forms: with a fraction (at least one digit after a point) or without any.
std::optional<Date> parseForm(std::string_view text, bool withFraction) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, at, 4, year) || !expect(text, at, '-') || !readDigits(text, at, 2, month) ||
        !expect(text, at, '-') || !readDigits(text, at, 2, day) || !expect(text, at, 'T') ||
        !readDigits(text, at, 2, hour) || !expect(text, at, ':') || !readDigits(text, at, 2, minute) ||
        !expect(text, at, ':') || !readDigits(text, at, 2, second)) {
        return std::nullopt;
    }
    double fraction = 0.0;
    if (withFraction) {
        if (!expect(text, at, '.')) {
            return std::nullopt;
        }
        // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
        double scale = 0.1;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10.0;
            ++at;
        }
        if (at == start) {
            return std::nullopt;
        }
    }
    int offsetSeconds = 0;
    // "Z" leaves the offset at 0.
    if (expect(text, at, 'Z')) {
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '+' ? 1 : -1;
        ++at;
        int offsetHours = 0, offsetMinutes = 0;
        if (!readDigits(text, at, 2, offsetHours) || !expect(text, at, ':') ||
            !readDigits(text, at, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return std::nullopt;
    }
    // Nothing may follow the zone. The ranges are checked before timegm, which would quietly turn
    // month 13 into January of the next year with the day unchanged.
    if (at != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60) {
        return std::nullopt;
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm takes the fields as UTC, whatever the local zone, and normalises them in place, so an
    // impossible day shows up as a changed tm_mday: 31 April becomes 1 May.
    const std::time_t seconds = timegm(&fields);
    if (fields.tm_mday != day) { // 31 April and the like roll over
        return std::nullopt;
    }
    // Local time is ahead of UTC by the offset, so it is subtracted: 07:06:07+02:00 less 7200
    // seconds is 05:06:07Z.
    return Date::fromUnixSeconds(static_cast<double>(seconds - offsetSeconds) + fraction);
}

} // namespace

std::optional<Date> parseInternetDateTime(std::string_view text, InternetDateTimeFraction fraction) {
    if (std::optional<Date> date = parseForm(text, true)) {
        return date;
    }
    if (fraction == InternetDateTimeFraction::required) {
        return std::nullopt;
    }
    return parseForm(text, false);
}

} // namespace pallinor
