#include "app/base/UUID.h"

#include "support/CaseName.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

struct ParseCase {
    const char* name;
    std::string text;
    std::optional<std::string> expected; // the value's text, when the text parses
};

class UUIDParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UUIDParseTest, AcceptsOnlyTheHyphenatedForm) {
    const std::optional<UUID> parsed = UUID::parse(GetParam().text);
    ASSERT_EQ(parsed.has_value(), GetParam().expected.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->text(), *GetParam().expected);
    }
}

const std::string canonical = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

INSTANTIATE_TEST_SUITE_P(
    Table, UUIDParseTest,
    ::testing::Values(ParseCase{"upper case", canonical, canonical},
                      ParseCase{"lower case", "3f2504e0-4f89-41d3-9a0c-0305e82c3301", canonical},
                      ParseCase{"mixed case", "3f2504E0-4f89-41D3-9a0c-0305e82C3301", canonical},
                      ParseCase{"nil", "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
                      ParseCase{"without hyphens", "3F2504E04F8941D39A0C0305E82C3301", std::nullopt},
                      ParseCase{"hyphen moved", "3F2504E-04F89-41D3-9A0C-0305E82C3301", std::nullopt},
                      ParseCase{"in braces", "{" + canonical + "}", std::nullopt},
                      ParseCase{"surrounding blank", " " + canonical, std::nullopt},
                      ParseCase{"one digit short", canonical.substr(0, 35), std::nullopt},
                      ParseCase{"not hex", "3F2504E0-4F89-41D3-9A0C-0305E82C330G", std::nullopt},
                      ParseCase{"empty", "", std::nullopt}),
    test::CaseName());

TEST(UUIDTest, RandomIsVersionFourWithTheStandardVariant) {
    std::unordered_set<UUID> seen;
    for (int round = 0; round < 64; ++round) {
        const UUID id = UUID::random();
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        const std::string text = id.text();
        EXPECT_EQ(text[14], '4');
        EXPECT_EQ(UUID::parse(text), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(UUIDTest, EqualValuesHashAlike) {
    const UUID a = *UUID::parse(canonical);
    const UUID b = *UUID::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<UUID>{}(a), std::hash<UUID>{}(b));
    EXPECT_NE(a, UUID());
}

} // namespace
} // namespace pallinor
