/*
 * Checks foldForSearch, which reduces a text to a form where case and, by default, accents no
 * longer matter, and shownRange, which carries a range of the folded text back to byte offsets in
 * the shown text. The table pins the folded text for each set of options, and the last test
 * follows a match from find back to the original characters.
 */
#include "app/ui/text/SearchFolding.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

struct FoldCase {
    const char* name;
    std::string shown;
    SearchFoldingOptions options;
    std::string folded;
};

class SearchFoldingTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(SearchFoldingTest, FoldsForSearch) {
    EXPECT_EQ(foldForSearch(GetParam().shown, GetParam().options).folded, GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchFoldingTest,
    ::testing::Values(FoldCase{"ascii case", "Web-01", {}, "web-01"},
                      FoldCase{"precomposed accent dropped", "R\u00E9sum\u00E9", {}, "resume"},
                      FoldCase{"combining accent dropped", "Re\u0301sume\u0301", {}, "resume"},
                      FoldCase{"marks kept on request", "R\u00E9", {true, ""}, "re\u0301"},
                      FoldCase{"full folding of sharp s", "Stra\u00DFe", {}, "strasse"},
                      FoldCase{"capital dotted I without a locale", "\u0130stanbul", {}, "istanbul"},
                      FoldCase{"turkic dotless for capital I", "ISTANBUL", {false, "tr"}, "\u0131stanbul"},
                      FoldCase{"turkic dotted capital", "\u0130zmir", {false, "az"}, "izmir"},
                      FoldCase{"turkic with a region", "I", {false, "tr_TR"}, "\u0131"},
                      FoldCase{"other locales fold plainly", "I", {false, "de"}, "i"}),
    test::CaseName());

using Range = std::pair<std::size_t, std::size_t>;

// The sharp s fills bytes 3 and 4 of the shown text and folds to "ss", also at 3 and 4.
TEST(SearchFoldingMapTest, MapsAMatchBackToTheShownCharacters) {
    const std::string shown = "Gro\u00DF Caf\u00E9";
    const FoldedText text = foldForSearch(shown, {});
    ASSERT_EQ(text.folded, "gross cafe");
    const std::size_t ss = text.folded.find("ss");
    EXPECT_EQ(text.shownRange(ss, ss + 2), Range(3, 5));
    // Half of an expansion still covers its whole shown character.
    EXPECT_EQ(text.shownRange(ss, ss + 1), Range(3, 5));
    const std::size_t cafe = text.folded.find("cafe");
    EXPECT_EQ(shown.substr(text.shownRange(cafe, cafe + 4).first,
                           text.shownRange(cafe, cafe + 4).second - text.shownRange(cafe, cafe + 4).first),
              "Caf\u00E9");
    // An empty range stays empty, even at offset 4, in the middle of the expansion.
    EXPECT_EQ(text.shownRange(4, 4).first, text.shownRange(4, 4).second);
}

} // namespace
} // namespace pallinor
