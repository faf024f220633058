/*
 * Checks that uppercasedFull and lowercasedFull apply the full Unicode case mappings, where one
 * character can become several, without a locale. Each row holds one text with both expected
 * results, and the test runs both functions on it.
 */
#include "app/ui/text/CaseMapping.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

struct MappingCase {
    const char* name;
    std::string text;
    std::string upper;
    std::string lower;
};

class CaseMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(CaseMappingTest, UsesFullMappingsWithoutLocale) {
    EXPECT_EQ(uppercasedFull(GetParam().text), GetParam().upper);
    EXPECT_EQ(lowercasedFull(GetParam().text), GetParam().lower);
}

// The sigma row cannot be met one character at a time: the same capital lowers to U+03C3 at the
// start of the word and to U+03C2 at its end. The byte 0xFF cannot occur in UTF-8, and both
// directions turn it into U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, CaseMappingTest,
    ::testing::Values(MappingCase{"ascii", "1gIb", "1GIB", "1gib"},
                      MappingCase{"sharp s grows to two letters", "stra\u00DFe", "STRASSE", "stra\u00DFe"},
                      MappingCase{"dotted capital I lowers with its dot", "\u0130", "\u0130", "i\u0307"},
                      MappingCase{"no Turkic rule without a locale", "i", "I", "i"},
                      MappingCase{"fullwidth letters", "\uFF47", "\uFF27", "\uFF47"},
                      MappingCase{"ligature expands", "\uFB01", "FI", "\uFB01"},
                      MappingCase{"final sigma in context", "\u03A3\u0391\u03A3", "\u03A3\u0391\u03A3",
                                  "\u03C3\u03B1\u03C2"},
                      MappingCase{"outside the basic plane", "\U00010428", "\U00010400", "\U00010428"},
                      MappingCase{"invalid bytes are repaired", "a\xFF", "A\uFFFD", "a\uFFFD"}),
    test::CaseName());

} // namespace
} // namespace pallinor
