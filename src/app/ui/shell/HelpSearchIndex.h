// HelpSearchIndex: the topics of the help document and the Help-menu search over them. Each heading starts a
// topic holding the text up to the next heading of any level; text before the first heading and the section
// "Table of Contents" belong to no topic. A query matches a topic when every one of its words occurs, folded
// for search (case and marks ignored, by the locale's rules for the Turkic i), somewhere in the topic; topics
// whose title holds every word come first, then document order. Pure and thread-safe; folds afresh on every call.
//   const auto topics = HelpSearchIndex::topics(MarkdownBlockParser::parse(help));
//   HelpSearchIndex::matches("docker volume", topics, 10, "en-US");   // "Docker Volumes" first
#pragma once

#include "app/ui/shell/MarkdownBlock.h"

#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

struct HelpSearchTopic {
    std::string title;          // the heading's text
    std::string anchor;         // the heading's anchor, as the help window names it
    std::string searchableText; // the title and the topic's text lines, joined with "\n"

    bool operator==(const HelpSearchTopic&) const = default;
};

struct HelpSearchIndex {
    static std::vector<HelpSearchTopic> topics(const std::vector<MarkdownBlock>& blocks);
    // At most `limit` topics, best first; nothing for a blank query or a limit below 1. `locale` is a language
    // code such as "tr" or "en-US".
    static std::vector<HelpSearchTopic> matches(std::string_view query, const std::vector<HelpSearchTopic>& topics,
                                                int limit, const std::string& locale);
};

} // namespace pallinor
