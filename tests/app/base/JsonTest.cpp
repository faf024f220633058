#include "app/base/Json.h"
#include "app/base/DecodingError.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(error.description().find("last read"), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).rfind("data corrupted: the text is not valid JSON: ", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParseJsonTest,
                         ::testing::Values(NotJsonCase{"empty", "", "line 1, column 1"},
                                           NotJsonCase{"bad literal", "{\"secret\": tru}", "line 1, column 15"},
                                           NotJsonCase{"second line", "{\"a\":1,\n \"b\" 2}", "line 2, column 6"},
                                           NotJsonCase{"trailing text", "{} {}", "line 1, column 4"},
                                           NotJsonCase{"invalid UTF-8 in a string", "[\"a\xFF\"]", "UTF-8"},
                                           NotJsonCase{"number beyond double", "[1e400]", "number overflow"},
                                           NotJsonCase{"NUL bytes after the value", std::string("{}\n\0\0", 5),
                                                       "NUL byte at line 2, column 1"},
                                           NotJsonCase{"NUL then more text", std::string("[1]\0 x", 6),
                                                       "NUL byte at line 1, column 4"}),
                         test::CaseName());

TEST(ParseJsonTest, KeepsKeyOrder) {
    EXPECT_EQ(dumpJson(parseJson(" {\"z\": 1, \"a\": [true, null], \"m\": \"x\"} ")),
              "{\"z\":1,\"a\":[true,null],\"m\":\"x\"}");
}

TEST(DumpJsonTest, ReplacesInvalidUTF8InsteadOfThrowing) {
    Json value = Json::object();
    value["k\xFF"] = "a\xC3"
                     "b";
    value["ok"] = "\xC3\xA9";
    EXPECT_EQ(dumpJson(value), "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD"
                               "b\",\"ok\":\"\xC3\xA9\"}");
}

} // namespace
} // namespace pallinor
