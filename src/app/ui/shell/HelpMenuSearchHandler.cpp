/*
 * Parses the help text into topics once and wraps each in a heap object whose address serves as
 * the item handle. A search takes matching topics from HelpSearchIndex and turns them back into
 * handles by anchor, while titles and actions first look the handle up among the owned results.
 * Both kinds of action end in post(), which queues a request for the navigation object.
 */
#include "app/ui/shell/HelpMenuSearchHandler.h"

#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MarkdownBlockParser.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace pallinor {

class HelpMenuSearchResult {
public:
    explicit HelpMenuSearchResult(HelpSearchTopic shown)
        : topic(std::move(shown)) {}

    const HelpSearchTopic topic;
};

HelpMenuSearchHandler::HelpMenuSearchHandler(std::string_view markdown, HelpSearchNavigation& navigation,
                                             std::string locale)
    : navigation_(navigation)
    , locale_(std::move(locale))
    , topics_(HelpSearchIndex::topics(MarkdownBlockParser::parse(markdown))) {
    for (const HelpSearchTopic& topic : topics_) {
        // Each result has its own allocation, so its address stays the same when the vector grows.
        results_.push_back(std::make_unique<HelpMenuSearchResult>(topic));
        // emplace() leaves an existing key alone; assigning through the map would let the last
        // topic take a shared anchor.
        resultsByAnchor_.emplace(topic.anchor, results_.back().get());
    }
}

// Defined here because unique_ptr needs the complete HelpMenuSearchResult to delete it, and the
// header only declares that type.
HelpMenuSearchHandler::~HelpMenuSearchHandler() = default;

const HelpMenuSearchResult* HelpMenuSearchHandler::result(Item item) const {
    // Only addresses are compared; the handle itself is never dereferenced, so an unknown one
    // simply gives null.
    const auto found = std::find_if(results_.begin(), results_.end(),
                                    [item](const std::unique_ptr<HelpMenuSearchResult>& r) { return r.get() == item; });
    return found == results_.end() ? nullptr : found->get();
}

void HelpMenuSearchHandler::searchForItems(std::string_view search, int resultLimit,
                                           const std::function<void(std::vector<Item>)>& matchedItemHandler) const {
    std::vector<Item> items;
    for (const HelpSearchTopic& topic : HelpSearchIndex::matches(search, topics_, resultLimit, locale_)) {
        // at() finds the anchor because the matches are copies of entries in topics_, whose
        // anchors were all registered by the constructor.
        items.push_back(resultsByAnchor_.at(topic.anchor));
    }
    matchedItemHandler(std::move(items));
}

std::vector<std::string> HelpMenuSearchHandler::localizedTitles(Item item) const {
    if (const HelpMenuSearchResult* found = result(item)) {
        return {"Pallinor Help", found->topic.title};
    }
    return {};
}

void HelpMenuSearchHandler::performAction(Item item) const {
    if (const HelpMenuSearchResult* found = result(item)) {
        post("", found->topic.anchor);
    }
}

void HelpMenuSearchHandler::showAllHelpTopics(std::string_view search) const {
    post(std::string(search), std::nullopt);
}

void HelpMenuSearchHandler::post(std::string query, std::optional<std::string> anchor) const {
    // The fresh id makes repeated requests differ, so choosing the same topic twice still passes
    // the equality check in setRequest().
    HelpSearchNavigationRequest request{UUID::random(), std::move(query), std::move(anchor)};
    // The context object decides the thread: the lambda runs later in the event loop of
    // navigation_'s thread, even when the caller is already on it.
    QMetaObject::invokeMethod(
        &navigation_,
        [navigation = QPointer<HelpSearchNavigation>(&navigation_), request = std::move(request)]() mutable {
            if (navigation) {
                navigation->setRequest(std::move(request));
            }
        },
        Qt::QueuedConnection);
}

} // namespace pallinor
