// HelpMenuSearchHandler: answers the Help menu's search field from the topics of the help document. It hands out
// opaque items, one per topic, made once when it is built; the menu asks for an item's titles and performs it.
// Performing an item, or asking for all topics, posts a request to HelpSearchNavigation with a queued call and
// returns at once. It knows no widget. The search and title calls read only what the constructor made, so any
// thread may make them; the navigation object must outlive the handler.
//   HelpMenuSearchHandler handler(help.markdown, navigation, "en-US");
//   handler.searchForItems("docker volume", 10, [&](std::vector<HelpMenuSearchHandler::Item> items) { ... });
#pragma once

#include "app/ui/shell/HelpSearchIndex.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class HelpSearchNavigation;
class HelpMenuSearchResult;

class HelpMenuSearchHandler {
public:
    // A handle of one result; a handle the handler did not make gives no titles and no action.
    using Item = const void*;

    // `locale` is the user's, a language code such as "tr" or "en_US".
    HelpMenuSearchHandler(std::string_view markdown, HelpSearchNavigation& navigation, std::string locale);
    ~HelpMenuSearchHandler();
    HelpMenuSearchHandler(const HelpMenuSearchHandler&) = delete;
    HelpMenuSearchHandler& operator=(const HelpMenuSearchHandler&) = delete;

    // Calls the handler once, before returning, with the matching items, best first.
    void searchForItems(std::string_view search, int resultLimit,
                        const std::function<void(std::vector<Item>)>& matchedItemHandler) const;
    // "Pallinor Help" and the topic's title.
    std::vector<std::string> localizedTitles(Item item) const;
    // Asks for the help window at the item's topic, with an empty search.
    void performAction(Item item) const;
    // Asks for the help window with the search text as typed and no topic.
    void showAllHelpTopics(std::string_view search) const;

    const std::vector<HelpSearchTopic>& topics() const { return topics_; }

private:
    const HelpMenuSearchResult* result(Item item) const;
    void post(std::string query, std::optional<std::string> anchor) const;

    HelpSearchNavigation& navigation_;
    std::string locale_;
    std::vector<HelpSearchTopic> topics_;
    std::vector<std::unique_ptr<HelpMenuSearchResult>> results_;
    // Two topics with one anchor: the first stands for it.
    std::map<std::string, const HelpMenuSearchResult*> resultsByAnchor_;
};

} // namespace pallinor
