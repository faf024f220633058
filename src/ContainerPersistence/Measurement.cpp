/*
 * Turns a size text into a number and a unit. parse() trims and lower-cases the text, splits it at
 * the first character that is neither digit nor dot, and gives each half to its own parser, so
 * both parsers see only lower-case text.
 */
#include "ContainerPersistence/Measurement.h"

#include "app/base/UnicodeText.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace ContainerPersistence {
namespace {

// Both limits are powers of two and so exact in a double.
constexpr double twoToThe63 = 9223372036854775808.0;
constexpr double twoToThe64 = 18446744073709551616.0;

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

double parseNumber(std::string_view text) {
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first character it cannot use, so the end is compared too: "1.2.3"
    // stops after "1.2" and is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw Measurement::ParseError::invalidSize();
    }
    return number;
}

InformationUnit parseUnit(const std::string& unitText) {
    if (unitText.empty()) {
        return InformationUnit::bytes;
    }
    const std::string_view rest = std::string_view(unitText).substr(1);
    if (!rest.empty() && rest != "b" && rest != "ib") {
        throw Measurement::ParseError::invalidSymbol(unitText);
    }
    const auto unit = binaryUnits().find(unitText.front());
    if (unit == binaryUnits().end()) {
        throw Measurement::ParseError::invalidSymbol(unitText);
    }
    return unit->second;
}

} // namespace

double bytesPerUnit(InformationUnit unit) {
    // The enumerator's position is the exponent: gibibytes is 3 and gives 2^30. Reordering the
    // units would change every size.
    return std::ldexp(1.0, 10 * static_cast<int>(unit));
}

const std::map<char, InformationUnit>& binaryUnits() {
    static const std::map<char, InformationUnit> units = {
        {'b', InformationUnit::bytes},     {'k', InformationUnit::kibibytes}, {'m', InformationUnit::mebibytes},
        {'g', InformationUnit::gibibytes}, {'t', InformationUnit::tebibytes}, {'p', InformationUnit::pebibytes},
    };
    return units;
}

Measurement Measurement::parse(std::string_view text) {
    const std::string trimmed = pallinor::lowercased(pallinor::trimmingBlanks(text));
    if (trimmed.empty()) {
        throw ParseError::invalidSize();
    }
    std::size_t split = 0;
    while (split < trimmed.size() && isNumberCharacter(trimmed[split])) {
        ++split;
    }
    const double number = parseNumber(pallinor::trimmingBlanks(std::string_view(trimmed).substr(0, split)));
    const InformationUnit unit = parseUnit(pallinor::trimmingBlanks(std::string_view(trimmed).substr(split)));
    // The value and its byte count are limited separately: "16384p" is a small number but makes
    // 2^64 bytes and fails.
    if (number >= twoToThe63 || std::round(number * bytesPerUnit(unit)) >= twoToThe64) {
        throw ParseError::invalidSize();
    }
    return Measurement{number, unit};
}

Measurement::ParseError::ParseError(Case errorCase, std::string symbol)
    : case_(errorCase)
    , symbol_(std::move(symbol))
    , description_(errorCase == Case::invalidSize ? "invalid size" : "invalid symbol: " + symbol_) {}

} // namespace ContainerPersistence
