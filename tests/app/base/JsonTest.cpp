/*
 * Checks the reading and writing of JSON text: what parseJson refuses and how its error locates
 * the fault, how deep nesting may go, that keys keep their order, and how dumpJson treats bytes
 * that are not UTF-8. parseJsonArrayElements, which hands the elements of a top-level array to a
 * callback one by one, is measured against parseJson: the same table of bad texts runs through
 * both, and the elements together must equal the array parseJson returns.
 */
#include "app/base/Json.h"
#include "app/base/DecodingError.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <vector>

namespace pallinor {
namespace {

struct NotJsonCase {
    const char* name;
    std::string text;
    std::string where;
};

class ParseJsonTest : public ::testing::TestWithParam<NotJsonCase> {};

TEST_P(ParseJsonTest, FailsAsDataCorruptedSayingWhereWithoutEchoingTheText) {
    try {
        (void)parseJson(GetParam().text);
        FAIL() << "parsed";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.path(), "");
        EXPECT_NE(error.description().find(GetParam().where), std::string::npos) << error.what();
        // A message that quotes what was last read would repeat part of the input, which may be
        // private.
        EXPECT_EQ(error.description().find("last read"), std::string::npos) << error.what();
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(std::string(error.what()).rfind("data corrupted: the text is not valid JSON: ", 0), 0u);
    }
}

// The element reader reads the same language: each of these fails there with parseJson's own text.
TEST_P(ParseJsonTest, FailsTheSameWayReadElementByElement) {
    std::string expected;
    try {
        (void)parseJson(GetParam().text);
    } catch (const DecodingError& error) {
        expected = error.what();
    }
    try {
        // The table also holds texts whose top level is not an array. "{} {}" has to throw here
        // and not just return false, so such a text must be checked to its end too.
        parseJsonArrayElements(GetParam().text, [](Json&&) {});
        FAIL() << "read";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.what(), expected);
    }
}

// Columns count from 1 and point at the byte that could not be accepted: in the row "bad literal"
// column 15 is the closing brace after "tru". The rows with a NUL pass an explicit length, since a
// string made from a bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseJsonTest,
    ::testing::Values(
        NotJsonCase{"empty", "", "line 1, column 1"},
        NotJsonCase{"bad literal", "{\"secret\": tru}", "line 1, column 15"},
        NotJsonCase{"second line", "{\"a\":1,\n \"b\" 2}", "line 2, column 6"},
        NotJsonCase{"trailing text", "{} {}", "line 1, column 4"},
        NotJsonCase{"invalid UTF-8 in a string", "[\"a\xFF\"]", "UTF-8"},
        NotJsonCase{"number beyond double", "[1e400]", "number overflow"},
        NotJsonCase{"bytes after a NUL", std::string("{}\0{\"a\":1}", 10), "line 1, column 3: a NUL byte"},
        NotJsonCase{"NUL alone after the value", std::string("[1]\n\0", 5), "line 2, column 1: a NUL byte"},
        NotJsonCase{"NUL inside a string", std::string("[\"a\0b\"]", 7), "line 1, column 4: a NUL byte"},
        NotJsonCase{"arrays one level too deep",
                    std::string(jsonNestingLimit + 1, '[') + std::string(jsonNestingLimit + 1, ']'),
                    "nest deeper than 512 levels"},
        NotJsonCase{"objects one level too deep",
                    [] {
                        std::string text;
                        // Counts up to and including the limit, so one object too many is opened.
                        // As many braces close them, which leaves depth as the only fault.
                        for (int i = 0; i <= jsonNestingLimit; ++i) {
                            text += "{\"k\":";
                        }
                        return text + "1" + std::string(jsonNestingLimit + 1, '}');
                    }(),
                    "nest deeper than 512 levels"},
        // A reply that would take the stack of any recursive walk, cut short.
        NotJsonCase{"a hundred thousand open arrays", std::string(100'000, '['), "nest deeper than 512 levels"}),
    test::CaseName());

// The depth must not be negative, as the cast would turn it into an enormous length.
std::string nestedArrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(ParseJsonTest, ReadsNestingUpToTheLimitAndCountsOnlyOpenLevels) {
    // Arrays to one below the limit plus one object make exactly the limit, so both kinds of
    // bracket draw on one count. A further array around this text, at the end of the test, is too
    // much.
    const std::string deepest =
        std::string(jsonNestingLimit - 1, '[') + "{\"k\":1}" + std::string(jsonNestingLimit - 1, ']');
    EXPECT_EQ(dumpJson(parseJson(deepest)), deepest);
    // Closed levels are given back: many siblings each just under the limit, inside one array, are read.
    const std::string sibling = nestedArrays(jsonNestingLimit - 1);
    EXPECT_EQ(parseJson("[" + sibling + "," + sibling + "," + sibling + "]").size(), 3u);
    EXPECT_THROW((void)parseJson("[" + deepest + "]"), DecodingError);
}

TEST(ParseJsonArrayElementsTest, HandsOverEachElementAloneAsParseJsonReadsIt) {
    const std::string list = R"( [ {"z":1,"a":[true,{"k":null}]}, 2, "three", [], {}, [[4]], null ] )";
    std::vector<Json> elements;
    EXPECT_TRUE(parseJsonArrayElements(list, [&](Json&& element) { elements.push_back(std::move(element)); }));
    const Json whole = parseJson(list);
    EXPECT_EQ(Json(elements), whole);
    EXPECT_EQ(dumpJson(elements.front()), R"({"z":1,"a":[true,{"k":null}]})") << "keys in their order";

    std::size_t handed = 0;
    EXPECT_TRUE(parseJsonArrayElements(" [] ", [&](Json&&) { ++handed; }));
    // Valid JSON that is not an array is answered with false and no error. The count still being 0
    // afterwards shows that the callback was not called, not even for the array inside the object.
    for (const char* notAList : {R"({"a":[1,2]})", "3", "\"text\"", "null"}) {
        EXPECT_FALSE(parseJsonArrayElements(notAList, [&](Json&&) { ++handed; })) << notAList;
    }
    EXPECT_EQ(handed, 0u);
}

TEST(ParseJsonArrayElementsTest, CountsNestingFromTheTopOfTheText) {
    // The enclosing array uses up one level, so an element may nest to one below the limit.
    // Counting afresh for each element would let the first text below through, one level too deep.
    // The object must fail as well, although none of it would be handed over.
    const std::string deepest = nestedArrays(jsonNestingLimit - 1);
    std::size_t handed = 0;
    EXPECT_TRUE(parseJsonArrayElements("[" + deepest + "," + deepest + "]", [&](Json&&) { ++handed; }));
    EXPECT_EQ(handed, 2u);
    EXPECT_THROW(parseJsonArrayElements("[" + nestedArrays(jsonNestingLimit) + "]", [](Json&&) {}), DecodingError);
    EXPECT_THROW(parseJsonArrayElements(R"({"a":)" + nestedArrays(jsonNestingLimit) + "}", [](Json&&) {}),
                 DecodingError);
}

TEST(ParseJsonTest, KeepsKeyOrder) {
    EXPECT_EQ(dumpJson(parseJson(" {\"z\": 1, \"a\": [true, null], \"m\": \"x\"} ")),
              "{\"z\":1,\"a\":[true,null],\"m\":\"x\"}");
}

TEST(DumpJsonTest, ReplacesInvalidUTF8InsteadOfThrowing) {
    Json value = Json::object();
    // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
    value["k\xFF"] = "a\xC3"
                     "b";
    value["ok"] = "\xC3\xA9";
    // The bytes EF BF BD are U+FFFD, the replacement character. C3 opens a two-byte sequence that
    // "b" cannot continue, so that byte alone is replaced and "b" survives, while the complete
    // pair C3 A9 passes unchanged.
    EXPECT_EQ(dumpJson(value), "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD"
                               "b\",\"ok\":\"\xC3\xA9\"}");
}

} // namespace
} // namespace pallinor
