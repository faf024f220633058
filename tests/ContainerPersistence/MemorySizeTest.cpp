/*
 * Checks how memory sizes are parsed from text, shown, encoded as JSON and converted between
 * units, and how boolean texts are read. The size cases form a table that one parameterised test
 * walks through; a row describes either an accepted size or the expected refusal.
 */
#include "ContainerPersistence/MemorySize.h"
#include "ContainerPersistence/Parsers.h"

#include "app/base/JsonWriter.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ContainerPersistence {
namespace {

using Case = Measurement::ParseError::Case;

// Whether bytes is set decides how the row is used: with a value, formatted and encoded are
// checked; without one, error and symbol are.
struct SizeCase {
    const char* name;
    std::string text;
    // A parsed size: its byte count, text form and JSON form.
    std::optional<std::uint64_t> bytes;
    std::string formatted;
    std::string encoded;
    // A refused text: the case and the rejected unit.
    Case error = Case::invalidSize;
    std::string symbol = {};

    // GoogleTest finds this by argument-dependent lookup and prints the row's name in messages
    // instead of a dump of the object's bytes.
    friend void PrintTo(const SizeCase& row, std::ostream* out) { *out << row.name; }
};

class MemorySizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MemorySizeTest, ParsesFormatsAndEncodes) {
    const SizeCase& row = GetParam();
    if (row.bytes) {
        const MemorySize size(row.text);
        EXPECT_EQ(size.toUInt64(InformationUnit::bytes), *row.bytes);
        EXPECT_EQ(size.formatted(), row.formatted);
        EXPECT_EQ(size.description(), row.formatted);
        EXPECT_EQ(pallinor::encodeJson(size), "\"" + row.encoded + "\"");
        // Reading back the JSON form must restore the exact byte count, which the text form cannot
        // promise for fractions.
        const MemorySize decoded = pallinor::decodeJson<MemorySize>(pallinor::encodeJson(size));
        EXPECT_EQ(decoded.toUInt64(InformationUnit::bytes), *row.bytes);
        EXPECT_EQ(decoded, size);
        // Ends the accepted case, so the code below runs only for texts that must be refused.
        return;
    }
    try {
        (void)MemorySize(row.text);
        FAIL() << "parsed";
    } catch (const Measurement::ParseError& error) {
        EXPECT_EQ(error.errorCase(), row.error);
        EXPECT_EQ(error.symbol(), row.symbol);
        EXPECT_EQ(std::string(error.what()),
                  row.error == Case::invalidSize ? "invalid size" : "invalid symbol: " + row.symbol);
    }
}

constexpr std::uint64_t gibibyte = 1073741824;

// The text form cuts to whole units while the JSON form stays exact: "0.1k" is 102.4 bytes, rounds
// to 102, shows as "0kb" and is encoded as "102b". The upper limits are also pinned: 16384p is
// 2^14 * 2^50 = 2^64 bytes, one more than 64 bits can hold, so 16383p is the largest whole count
// of pebibytes. Blanks and tabs around the text are trimmed but a line break is not, and a
// rejected unit is reported in lower case.
const SizeCase sizeCases[] = {
    {"one_g", "1g", gibibyte, "1gb", "1gb"},
    {"capital_g", "1G", gibibyte, "1gb", "1gb"},
    {"blanks_and_gib", " 1 GiB ", gibibyte, "1gb", "1gb"},
    {"tab_trimmed", "\t1gb\t", gibibyte, "1gb", "1gb"},
    {"gib_lower", "1gib", gibibyte, "1gb", "1gb"},
    {"mebibytes_stay_in_their_unit", "2048MB", 2147483648, "2048mb", "2048mb"},
    {"bare_number_is_bytes", "512", 512, "512b", "512b"},
    {"capital_b", "512B", 512, "512b", "512b"},
    {"fraction_rounds_to_bytes", "0.1k", 102, "0kb", "102b"},
    {"fraction_shown_whole_encoded_in_bytes", "1.5g", 1610612736, "1gb", "1610612736b"},
    {"bb_is_one_byte", "1bb", 1, "1b", "1b"},
    {"bib_is_one_byte", "1bib", 1, "1b", "1b"},
    {"largest_pebibytes", "16383p", 16383ULL << 50, "16383pb", "16383pb"},
    {"empty", "", std::nullopt, "", "", Case::invalidSize, ""},
    {"only_blanks", "  ", std::nullopt, "", "", Case::invalidSize, ""},
    {"unit_without_number", "g", std::nullopt, "", "", Case::invalidSize, ""},
    {"negative", "-1g", std::nullopt, "", "", Case::invalidSize, ""},
    {"two_dots", "1..5g", std::nullopt, "", "", Case::invalidSize, ""},
    {"dot_alone", ".", std::nullopt, "", "", Case::invalidSize, ""},
    {"bytes_reach_two_to_the_64", "16384p", std::nullopt, "", "", Case::invalidSize, ""},
    {"value_reaches_two_to_the_63", "9223372036854775808", std::nullopt, "", "", Case::invalidSize, ""},
    {"unit_with_extra_b", "1kbb", std::nullopt, "", "", Case::invalidSymbol, "kbb"},
    {"second_number", "1 2g", std::nullopt, "", "", Case::invalidSymbol, "2g"},
    {"ib_without_letter", "1ib", std::nullopt, "", "", Case::invalidSymbol, "ib"},
    {"exponent", "1e3", std::nullopt, "", "", Case::invalidSymbol, "e3"},
    {"unknown_letter_lowercased", "1X", std::nullopt, "", "", Case::invalidSymbol, "x"},
    {"line_break_not_trimmed", "1g\n", std::nullopt, "", "", Case::invalidSymbol, "g\n"},
};

// Each row becomes a test of its own, so a failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Table, MemorySizeTest, ::testing::ValuesIn(sizeCases), pallinor::test::CaseName());

// A size must be a JSON string. A bare number fails with the decoder's type error before any size
// parsing could report a ParseError.
TEST(MemorySizeCodingTest, RefusesAJsonNumberWithTheTypeError) {
    try {
        (void)pallinor::decodeJson<MemorySize>("1024");
        FAIL() << "decoded";
    } catch (const pallinor::DecodingError& error) {
        EXPECT_EQ(error.kind(), pallinor::DecodingError::Kind::typeMismatch);
    }
}

// Conversion rounds to the nearest whole unit, unlike formatted(), which shows 1.5g as "1gb".
TEST(MemorySizeCodingTest, ConvertsToOtherUnits) {
    EXPECT_EQ(MemorySize("1g").toUInt64(InformationUnit::mebibytes), 1024U);
    EXPECT_EQ(MemorySize("1536k").toUInt64(InformationUnit::mebibytes), 2U); // 1.5 rounds away from zero
}

TEST(ParsersTest, ReadsBooleanTextsWithoutTrimming) {
    // An empty optional means the text is no boolean, which callers can tell apart from false.
    // Upper and lower case both work, but "1", "yes" and surrounding blanks do not.
    const std::pair<std::string, std::optional<bool>> rows[] = {
        {"TRUE", true},          {"T", true},           {"t", true},
        {"False", false},        {"F", false},          {"f", false},
        {" true", std::nullopt}, {"yes", std::nullopt}, {"1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(Parsers::parseBool(text), expected) << "'" << text << "'";
    }
}

} // namespace
} // namespace ContainerPersistence
