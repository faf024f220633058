// The topics of a help document, the menu search over them (one table), the handler's items and requests, and
// the navigation's consume rule.
#include "app/ui/shell/HelpMenuSearchHandler.h"
#include "app/ui/shell/HelpSearchIndex.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MarkdownBlockParser.h"
#include "support/CaseName.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Takes one small help document along the whole path of the help search: its blocks are cut into
// topics at the headings, the topics are matched against a query, the matches are handed out as
// items, and a chosen item becomes a request on the navigation. The handler publishes from a
// queued call, so tests run events before they read the request, and a request is cleared by its
// identifier. The table's expected results hang on single lines of this text, so a changed line
// can alter several cases.
constexpr const char* helpDocument = R"(Text before the first heading mentions docker volume.
# Guide
## Table of Contents
- [Docker Volumes](#docker-volumes) and a docker volume
## Containers
Docker containers can mount Volumes.
```
docker run -v data:/data
```
## Docker Volumes
Manage them.
## Networks
- only docker
- and more
## Café Notes
Crème brûlée.
## Istanbul Office
## İSTANBUL
)";

std::vector<HelpSearchTopic> fixtureTopics() {
    return HelpSearchIndex::topics(MarkdownBlockParser::parse(helpDocument));
}

std::vector<std::string> titles(const std::vector<HelpSearchTopic>& topics) {
    std::vector<std::string> result;
    for (const HelpSearchTopic& topic : topics) {
        result.push_back(topic.title);
    }
    return result;
}

TEST(HelpSearchIndexTest, EachHeadingStartsATopicWithTheTextUpToTheNextHeading) {
    const std::vector<HelpSearchTopic> topics = fixtureTopics();
    ASSERT_EQ(titles(topics), (std::vector<std::string>{"Guide", "Containers", "Docker Volumes", "Networks",
                                                        "Caf\u00E9 Notes", "Istanbul Office", "\u0130STANBUL"}));
    // The contents list under Guide is left out with its heading, so this topic's searchable text
    // is its title alone, although "docker volume" stands in that list.
    EXPECT_EQ(topics[0], (HelpSearchTopic{"Guide", "guide", "Guide"}));
    // The title, the paragraph and the code line are joined by line breaks, without the code
    // fences; list items likewise lose their dashes.
    EXPECT_EQ(topics[1].searchableText, "Containers\nDocker containers can mount Volumes.\ndocker run -v data:/data");
    EXPECT_EQ(topics[2].anchor, "docker-volumes");
    EXPECT_EQ(topics[3].searchableText, "Networks\nonly docker\nand more");
}

struct MatchCase {
    std::string name;
    std::string query;
    int limit;
    std::string locale;
    std::vector<std::string> expected;
};

// GoogleTest finds this by its name and argument type and prints the case's name in place of the
// whole row.
void PrintTo(const MatchCase& row, std::ostream* out) {
    *out << row.name;
}

class HelpSearchMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(HelpSearchMatchTest, ListsTheMatchingTopicsBestFirst) {
    const MatchCase& row = GetParam();
    EXPECT_EQ(titles(HelpSearchIndex::matches(row.query, fixtureTopics(), row.limit, row.locale)), row.expected);
}

// In the first case Containers matches because its body holds both words, "volume" as a part of
// "Volumes", but it comes after the topic with both in its title; Networks lacks the second word.
// In the last case the Turkish rules turn the dotted capital into a plain i and the undotted
// capital into a dotless one, so "Istanbul Office" no longer matches.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpSearchMatchTest,
    ::testing::ValuesIn(std::vector<MatchCase>{
        {"title_hits_before_body_hits", "docker volume", 10, "en", {"Docker Volumes", "Containers"}},
        {"words_in_any_order_and_case", "VOLUME  Docker", 10, "en", {"Docker Volumes", "Containers"}},
        {"then_document_order", "docker", 10, "en", {"Docker Volumes", "Containers", "Networks"}},
        {"only_the_first_limit", "docker", 2, "en", {"Docker Volumes", "Containers"}},
        {"a_limit_of_zero_lists_nothing", "docker", 0, "en", {}},
        {"one_word_alone_does_not_list_a_topic", "docker manage", 10, "en", {"Docker Volumes"}},
        {"blank_query_lists_nothing", " \t ", 10, "en", {}},
        {"empty_query_lists_nothing", "", 10, "en", {}},
        {"accents_ignored_in_the_text", "cafe creme", 10, "en", {"Caf\u00E9 Notes"}},
        {"accents_ignored_in_the_query", "CR\u00C8ME", 10, "en", {"Caf\u00E9 Notes"}},
        {"text_before_the_first_heading_never_matches", "mentions", 10, "en", {}},
        {"the_table_of_contents_is_not_searched", "contents", 10, "en", {}},
        {"dotted_capital_i_folds_to_both_under_en", "\u0130stanbul", 10, "en", {"Istanbul Office", "\u0130STANBUL"}},
        {"dotted_capital_i_keeps_turkic_rules_under_tr", "\u0130stanbul", 10, "tr_TR", {"\u0130STANBUL"}},
    }),
    test::CaseName());

// The handler has to answer exactly once and before it returns, even when nothing is found. The
// callback refers to locals of this function, so a later call would write to variables that are
// gone.
std::vector<HelpMenuSearchHandler::Item> search(const HelpMenuSearchHandler& handler, const std::string& text) {
    std::vector<HelpMenuSearchHandler::Item> found;
    int calls = 0;
    handler.searchForItems(text, 10, [&](std::vector<HelpMenuSearchHandler::Item> items) {
        found = std::move(items);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    return found;
}

TEST(HelpMenuSearchHandlerTest, ItemsCarryTwoTitlesAndPublishTheirTopicWithAQueuedCall) {
    HelpSearchNavigation navigation;
    const HelpMenuSearchHandler handler(helpDocument, navigation, "en_US");
    const std::vector<HelpMenuSearchHandler::Item> items = search(handler, "docker volume");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_THAT(handler.localizedTitles(items[0]), ElementsAre("Pallinor Help", "Docker Volumes"));
    // The address of a local number stands for an item the handler never gave out. It must be
    // turned down by comparison, not by reading what it points to.
    const int foreign = 0;
    EXPECT_THAT(handler.localizedTitles(&foreign), IsEmpty());
    handler.performAction(&foreign);
    // Running the events proves that no queued request was left behind for the foreign item.
    QCoreApplication::processEvents();
    EXPECT_EQ(navigation.request(), std::nullopt);

    handler.performAction(items[0]);
    EXPECT_EQ(navigation.request(), std::nullopt) << "published from a queued call, not before returning";
    QCoreApplication::processEvents();
    ASSERT_TRUE(navigation.request());
    // A chosen topic is reached by its anchor, so the query is empty. Showing all topics is the
    // reverse: the query is passed on exactly as typed, blanks and case included, and there is no
    // anchor.
    EXPECT_EQ(navigation.request()->query, "");
    EXPECT_EQ(navigation.request()->anchor, "docker-volumes");

    const UUID first = navigation.request()->id;
    handler.showAllHelpTopics("  Docker VOL ");
    QCoreApplication::processEvents();
    ASSERT_TRUE(navigation.request());
    // Each request gets an identifier of its own, which lets the receiver tell a new one from the
    // one it has already handled.
    EXPECT_NE(navigation.request()->id, first);
    EXPECT_EQ(navigation.request()->query, "  Docker VOL ");
    EXPECT_EQ(navigation.request()->anchor, std::nullopt);
}

TEST(HelpMenuSearchHandlerTest, TwoTopicsWithOneAnchorStillAnswer) {
    HelpSearchNavigation navigation;
    // Two headings of the same text share an anchor, so the anchor cannot serve as a unique key:
    // both items must exist and each must give its titles.
    const HelpMenuSearchHandler handler("## Setup\nfirst docker\n## Setup\nsecond docker\n", navigation, "en");
    const std::vector<HelpMenuSearchHandler::Item> items = search(handler, "docker");
    ASSERT_EQ(items.size(), 2u);
    for (const HelpMenuSearchHandler::Item item : items) {
        EXPECT_THAT(handler.localizedTitles(item), ElementsAre("Pallinor Help", "Setup"));
    }
    EXPECT_THAT(search(handler, "nothing like it"), IsEmpty());
}

TEST(HelpSearchNavigationTest, ConsumeClearsOnlyTheCurrentRequest) {
    HelpSearchNavigation navigation;
    navigation.consume(UUID::random()); // nothing there: nothing happens
    EXPECT_EQ(navigation.request(), std::nullopt);
    const HelpSearchNavigationRequest older{UUID::random(), "a", std::nullopt};
    const HelpSearchNavigationRequest newer{UUID::random(), "", "guide"};
    navigation.setRequest(older);
    navigation.setRequest(newer);
    // The newer request has already replaced the older one. A late consume of the older identifier
    // must leave it alone, or a request nobody has handled yet would be lost.
    navigation.consume(older.id);
    EXPECT_EQ(navigation.request(), newer);
    navigation.consume(newer.id);
    EXPECT_EQ(navigation.request(), std::nullopt);
}

} // namespace
} // namespace pallinor
