/*
 * Turns the display text of an image's size into a byte count for sorting, and hashes whole rows.
 * parseSizeBytes trims the text, measures the number at its start, converts it and scales it by
 * the unit that begins the rest. Text it cannot use gives 0 instead of an error.
 */
#include "app/model/ImageRow.h"

#include "app/base/HashCombine.h"
#include "app/base/UnicodeText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace pallinor {
namespace {

bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t digitRunEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && isASCIIDigit(text[from])) {
        ++from;
    }
    return from;
}

// The length of the leading "[0-9]+([.,][0-9]+)?", 0 when the text does not begin with a digit.
std::size_t leadingNumberLength(std::string_view text) {
    const std::size_t integerEnd = digitRunEnd(text, 0);
    if (integerEnd == 0) {
        return 0;
    }
    // The separator belongs to the number only when a digit follows: "12." measures 2 and "1.5.2"
    // measures 3. The size test keeps the look-ahead inside the text.
    if (integerEnd + 1 < text.size() && (text[integerEnd] == '.' || text[integerEnd] == ',') &&
        isASCIIDigit(text[integerEnd + 1])) {
        return digitRunEnd(text, integerEnd + 1);
    }
    return integerEnd;
}

// Only the beginning of the unit is compared, so "mbytes" counts as "mb", while "gib" matches no
// entry and gives 1. Expects lower-case text.
double unitMultiplier(const std::string& unit) {
    const std::pair<std::string_view, double> units[] = {{"tb", 1e12}, {"gb", 1e9}, {"mb", 1e6}, {"kb", 1e3}};
    for (const auto& [prefix, multiplier] : units) {
        if (unit.starts_with(prefix)) {
            return multiplier;
        }
    }
    return 1.0;
}

} // namespace

std::int64_t ImageRow::parseSizeBytes(std::string_view text) {
    const std::string trimmed = trimmingBlanks(text);
    const std::size_t numberLength = leadingNumberLength(trimmed);
    if (numberLength == 0) {
        return 0;
    }
    std::string number = trimmed.substr(0, numberLength);
    for (char& c : number) {
        if (c == ',') {
            c = '.';
        }
    }
    double value = 0.0;
    // from_chars reads the point whatever the process's locale is, unlike strtod.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (error != std::errc() || end != number.data() + number.size()) {
        return 0;
    }
    // For "1,5 GB" the number has become "1.5" and the rest " GB" becomes "gb", so this is 1.5 *
    // 1e9 = 1500000000.
    const double bytes =
        value * unitMultiplier(lowercased(trimmingBlanks(std::string_view(trimmed).substr(numberLength))));
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (!(bytes < 9223372036854775808.0)) {
        // "10000000 TB" is 1e19 and ends here; casting a double outside the target's range would
        // be undefined.
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(std::trunc(bytes));
}

} // namespace pallinor

std::size_t std::hash<pallinor::ImageRow>::operator()(const pallinor::ImageRow& row) const noexcept {
    // Equal rows must hash equally, so only fields that equality compares may go in here.
    return pallinor::hashValues(row.id, row.name, row.created, row.mediaType, row.size, row.variantCount, row.rawJSON,
                                row.creatorCommand);
}
