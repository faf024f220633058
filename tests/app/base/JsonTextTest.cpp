#include "app/base/JsonText.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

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
    EXPECT_EQ(formatJsonText(value, {.sortedKeys = false, .indent = -1, .spaceBeforeColon = false}),
              "{\"b\":1,\"a\":\"\u00e9\"}");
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

} // namespace
} // namespace pallinor
