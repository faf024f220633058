/*
 * Pins the exact text formatJsonText prints. By default keys are sorted at every depth, each level
 * is indented by two spaces and the colon has a space on both sides; the options change each of
 * these. Whole texts are compared, so a single changed space fails a test. One test prints a value
 * nested so deeply that a printer calling itself for each level would be likely to exhaust the
 * stack.
 */
#include "app/base/JsonText.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Empty containers stay on one line as {} and [], while a filled one puts each entry on a line of
// its own.
TEST(JsonTextTest, SortsKeysAtEveryDepthAndIndents) {
    const Json value = parseJson(R"({"b":{"z":1,"a":[true,null,"x"]},"a":{},"c":[]})");
    EXPECT_EQ(formatJsonText(value), "{\n"
                                     "  \"a\" : {},\n"
                                     "  \"b\" : {\n"
                                     "    \"a\" : [\n"
                                     "      true,\n"
                                     "      null,\n"
                                     "      \"x\"\n"
                                     "    ],\n"
                                     "    \"z\" : 1\n"
                                     "  },\n"
                                     "  \"c\" : []\n"
                                     "}");
}

TEST(JsonTextTest, OptionsKeepTheOrderAndChangeTheLayout) {
    const Json value = parseJson(R"({"b":1,"a":"\u00e9"})");
    // A negative indent puts everything on one line. The space after the colon goes only when
    // spaceBeforeColon is off as well: the indent of 4 below still gives "a": with a space, and
    // the slash test, on one line, keeps both.
    EXPECT_EQ(formatJsonText(value, {.sortedKeys = false, .indent = -1, .spaceBeforeColon = false}),
              "{\"b\":1,\"a\":\"\u00e9\"}");
    // Options left out keep their defaults, so the keys are sorted again here.
    EXPECT_EQ(formatJsonText(value, {.indent = 4, .spaceBeforeColon = false}),
              "{\n    \"a\": \"\u00e9\",\n    \"b\": 1\n}");
    EXPECT_EQ(formatJsonText(Json("bad \xFF")), "\"bad \xEF\xBF\xBD\"");
}

TEST(JsonTextTest, EscapesSlashesInKeysAndStringsOnRequest) {
    const Json value = parseJson(R"({"a/b":"docker.io/library/x","n":1})");
    EXPECT_EQ(formatJsonText(value, {.indent = -1, .escapeSlashes = true}),
              R"({"a\/b" : "docker.io\/library\/x","n" : 1})");
    EXPECT_EQ(formatJsonText(Json("a/b")), R"("a/b")");
}

TEST(JsonTextTest, PrintsNestingFarDeeperThanTheStackAllows) {
    // Built in memory, not read: parseJson refuses such depth, but a value made in code may still reach the printer.
    constexpr std::size_t depth = 200'000;
    Json root = Json::array();
    // The pointer stays valid because each container gets a single child and is not added to once
    // that child is being filled.
    Json* innermost = &root;
    // Starts at 1 because the root is already the first array. Each turn adds an object and an
    // array inside it; a depth of 2 would give [{"k":[]}], which is the pattern the expected text
    // repeats.
    for (std::size_t level = 1; level < depth; ++level) {
        innermost->push_back(Json::object());
        innermost = &innermost->back();
        (*innermost)["k"] = Json::array();
        innermost = &(*innermost)["k"];
    }
    const std::string text = formatJsonText(root, {.indent = -1, .spaceBeforeColon = false});
    std::string expected;
    for (std::size_t level = 1; level < depth; ++level) {
        expected += "[{\"k\":";
    }
    expected += "[]";
    for (std::size_t level = 1; level < depth; ++level) {
        expected += "}]";
    }
    EXPECT_EQ(text, expected);
}

// Arrays and objects indent alike, by two spaces for each open level: the 1 lies inside four
// containers and so stands after eight spaces.
TEST(JsonTextTest, IndentsEachLevelOfAMixedNesting) {
    const Json value = parseJson(R"([[{"b":[1],"a":{}}],[]])");
    EXPECT_EQ(formatJsonText(value, {.spaceBeforeColon = false}), "[\n"
                                                                  "  [\n"
                                                                  "    {\n"
                                                                  "      \"a\": {},\n"
                                                                  "      \"b\": [\n"
                                                                  "        1\n"
                                                                  "      ]\n"
                                                                  "    }\n"
                                                                  "  ],\n"
                                                                  "  []\n"
                                                                  "]");
}

} // namespace
} // namespace pallinor
