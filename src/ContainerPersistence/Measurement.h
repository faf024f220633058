// Measurement: a size as written, a number in one of the six binary information units ("2048MB" stays 2048
// mebibytes). Measurement::parse reads the size grammar: horizontal blanks trimmed, letters in any case, a
// decimal number of digits and ".", then an optional unit letter b, k, m, g, t or p, alone or followed by "b"
// or "ib". Every unit is a multiple of 1024. Pure and thread-safe; parse throws Measurement::ParseError.
//   Measurement::parse(" 1 GiB ");   // 1 gibibytes
//   Measurement::parse("1e3");       // throws ParseError invalidSymbol "e3"
#pragma once

#include <exception>
#include <map>
#include <string>
#include <string_view>

namespace ContainerPersistence {

enum class InformationUnit { bytes, kibibytes, mebibytes, gibibytes, tebibytes, pebibytes };

// 1, 1024, 1024^2, ...: exact in a double.
double bytesPerUnit(InformationUnit unit);

// The unit letters of the grammar, built once.
const std::map<char, InformationUnit>& binaryUnits();

struct Measurement {
    class ParseError;

    double value = 0;
    InformationUnit unit = InformationUnit::bytes;

    // Sizes whose byte count, rounded, reaches 2^64, or whose value in its own unit reaches 2^63, fail with
    // invalidSize: no byte count or text of such a size could be given.
    static Measurement parse(std::string_view text);

    friend bool operator==(const Measurement&, const Measurement&) = default;
};

class Measurement::ParseError : public std::exception {
public:
    enum class Case { invalidSymbol, invalidSize };

    static ParseError invalidSymbol(std::string symbol) { return ParseError(Case::invalidSymbol, std::move(symbol)); }
    static ParseError invalidSize() { return ParseError(Case::invalidSize, {}); }

    Case errorCase() const { return case_; }
    // The rejected unit text of invalidSymbol, lower-cased and trimmed; empty for invalidSize.
    const std::string& symbol() const { return symbol_; }
    // "invalid symbol: kbb" or "invalid size".
    const char* what() const noexcept override { return description_.c_str(); }

private:
    ParseError(Case errorCase, std::string symbol);

    Case case_;
    std::string symbol_;
    std::string description_;
};

} // namespace ContainerPersistence
