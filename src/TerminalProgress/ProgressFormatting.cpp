/*
 * Turns raw counters into the texts of a progress line, using no state beyond the arguments. A
 * speed is a size per second put through formattedSize. For a "done/total" pair,
 * adjustFormattedSize first gives both texts the same decimal form, then combineSize merges them
 * when their units match.
 */
#include "TerminalProgress/ProgressFormatting.h"

#include "app/base/ByteCountText.h"

#include <limits>
#include <optional>
#include <utility>

namespace TerminalProgress {

namespace {

constexpr std::string_view decimalSeparator = ".";

// The text split at its first blank, empty pieces dropped.
std::pair<std::string_view, std::optional<std::string_view>> splitAtFirstBlank(std::string_view text) {
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) {
        return {text, std::nullopt};
    }
    const std::string_view first = text.substr(0, blank);
    const std::string_view rest = text.substr(blank + 1);
    // A blank at either end leaves one piece and no unit: " 5" gives "5" alone.
    if (first.empty() || rest.empty()) {
        return {first.empty() ? rest : first, std::nullopt};
    }
    return {first, rest};
}

} // namespace

// Once a larger unit is shown, the smaller ones follow even when zero: 3600 gives "1h 0m 0s" and
// 86400 gives "1d 0h 0m 0s", while 59 gives just "59s".
std::string formattedTime(std::int64_t seconds) {
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = seconds % 86400 / 3600;
    const std::int64_t minutes = seconds % 3600 / 60;
    std::string text;
    const bool showDays = seconds >= 86400;
    const bool showHours = showDays || hours > 0;
    if (showDays) {
        text += std::to_string(days) + "d ";
    }
    if (showHours) {
        text += std::to_string(hours) + "h ";
    }
    if (showHours || minutes > 0) {
        text += std::to_string(minutes) + "m ";
    }
    return text + std::to_string(seconds % 60) + "s";
}

std::string formattedNumber(std::int64_t value) {
    const std::string digits = std::to_string(value);
    // The sign is copied apart from the digits, so grouping never puts a comma right after it:
    // -123456 gives "-123,456". The value itself is not negated, so the smallest 64-bit number
    // works too.
    const std::size_t signLength = value < 0 ? 1 : 0;
    std::string text = digits.substr(0, signLength);
    for (std::size_t index = signLength; index < digits.size(); ++index) {
        // A comma goes in where a multiple of three digits remains: in "12345" that is before the
        // 3, giving "12,345".
        if (index > signLength && (digits.size() - index) % 3 == 0) {
            text += ',';
        }
        text += digits[index];
    }
    return text;
}

std::string formattedSize(std::int64_t bytes) {
    return pallinor::byteCountText(bytes, 1024);
}

std::string formattedSizeSpeed(std::int64_t bytes, std::int64_t startNanoseconds, std::int64_t nowNanoseconds) {
    const double elapsed = static_cast<double>(nowNanoseconds - startNanoseconds) / 1e9;
    // Covers a clock reading equal to or earlier than the start, as well as avoiding a division by
    // zero.
    if (!(elapsed > 0)) {
        return "0 B/s";
    }
    const double perSecond = static_cast<double>(bytes) / elapsed;
    // Clamped so that a tiny elapsed time cannot overflow the conversion.
    constexpr double largest = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    // As a double, the largest 64-bit integer rounds up to 2^63, which no longer fits, so the
    // comparison must include equality; casting an out-of-range double is undefined.
    return formattedSize(perSecond >= largest    ? std::numeric_limits<std::int64_t>::max()
                         : perSecond <= -largest ? std::numeric_limits<std::int64_t>::min()
                                                 : static_cast<std::int64_t>(perSecond)) +
           "/s";
}

std::string adjustFormattedSize(std::string_view text) {
    const std::string zero = formattedSize(0);
    const bool startsNumeric = !text.empty() && text.front() >= '0' && text.front() <= '9';
    // Text that already has a decimal point is left alone, so adjusting twice changes nothing
    // more.
    if (text.find(decimalSeparator) != std::string_view::npos || text.empty() ||
        (!startsNumeric && text.find(zero) != std::string_view::npos)) {
        return std::string(text);
    }
    std::string adjusted(text);
    for (const std::string_view unit : {"MB", "GB", "TB"}) {
        const std::string from = " " + std::string(unit);
        const std::string to = std::string(decimalSeparator) + "0 " + std::string(unit);
        // The search resumes behind the inserted text. "5 MB" becomes "5.0 MB", which still
        // contains " MB", so searching again from the same place would never end.
        for (std::size_t at = adjusted.find(from); at != std::string::npos; at = adjusted.find(from, at + to.size())) {
            adjusted.replace(at, from.size(), to);
        }
    }
    return adjusted;
}

std::string combineSize(std::string_view size, std::string_view totalSize) {
    const auto [sizeNumber, sizeUnit] = splitAtFirstBlank(size);
    const auto [totalNumber, totalUnit] = splitAtFirstBlank(totalSize);
    // "5.0 MB" and "10.0 MB" share a unit and give "5.0/10.0 MB"; differing or missing units keep
    // both texts whole, as in "512 KB/1.0 MB".
    if (sizeUnit && totalUnit && *sizeUnit == *totalUnit) {
        return std::string(sizeNumber) + "/" + std::string(totalNumber) + " " + std::string(*sizeUnit);
    }
    return std::string(size) + "/" + std::string(totalSize);
}

} // namespace TerminalProgress
