/*
 * Turns parsed Markdown blocks into topics and picks those that contain all words of a query.
 * topics() keeps one topic open while it walks the blocks and closes it at the next heading or at
 * the end. matches() folds the query and the topics with the same options, since the substring
 * tests work only on text folded alike. The caller keeps the topics and passes them to each
 * search.
 */
#include "app/ui/shell/HelpSearchIndex.h"

#include "app/base/UnicodeText.h"
#include "app/ui/text/SearchFolding.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace pallinor {

namespace {

constexpr std::string_view tableOfContents = "Table of Contents";

struct TopicUnderConstruction {
    std::string title;
    std::string anchor;
    std::vector<std::string> lines;
};

// Closes the open topic, if there is one, and always leaves current empty. The title comparison is
// exact, so only a heading spelled just like tableOfContents is dropped, along with its lines.
void finish(std::optional<TopicUnderConstruction>& current, std::vector<HelpSearchTopic>& topics) {
    if (current && current->title != tableOfContents) {
        // The title comes first in the text: "Volumes" with lines "a" and "b" becomes
        // "Volumes\na\nb". matches() relies on the title being part of it.
        std::string text = current->title;
        for (const std::string& line : current->lines) {
            text += '\n';
            text += line;
        }
        topics.push_back({current->title, current->anchor, std::move(text)});
    }
    current.reset();
}

// Splits at runs of white space and never yields an empty word: "  docker  volume " gives "docker"
// and "volume".
std::vector<std::string> words(const std::string& folded) {
    std::vector<std::string> result;
    std::string word;
    for (const char32_t point : codePoints(folded)) {
        if (isWhitespaceOrNewline(point)) {
            if (!word.empty()) {
                result.push_back(std::exchange(word, {}));
            }
        } else {
            appendUtf8(word, point);
        }
    }
    if (!word.empty()) {
        result.push_back(std::move(word));
    }
    return result;
}

// Tokens match as substrings, in any order: "vol" is found in "volumes". An empty token list
// matches everything, so matches() rules that out first.
bool containsAll(const std::string& folded, const std::vector<std::string>& tokens) {
    return std::all_of(tokens.begin(), tokens.end(),
                       [&folded](const std::string& token) { return folded.find(token) != std::string::npos; });
}

} // namespace

std::vector<HelpSearchTopic> HelpSearchIndex::topics(const std::vector<MarkdownBlock>& blocks) {
    std::vector<HelpSearchTopic> topics;
    std::optional<TopicUnderConstruction> current;
    for (const MarkdownBlock& block : blocks) {
        switch (block.kind) {
        case MarkdownBlock::Kind::heading:
            finish(current, topics);
            current = TopicUnderConstruction{block.text, block.anchor().value_or(""), {}};
            break;
        case MarkdownBlock::Kind::paragraph:
        case MarkdownBlock::Kind::code:
        case MarkdownBlock::Kind::quote:
            if (current) {
                current->lines.push_back(block.text);
            }
            break;
        case MarkdownBlock::Kind::unorderedList:
        case MarkdownBlock::Kind::orderedList:
            if (current) {
                current->lines.insert(current->lines.end(), block.items.begin(), block.items.end());
            }
            break;
        case MarkdownBlock::Kind::divider:
            break;
        }
    }
    // The last topic has no following heading to close it; without this call it would be lost.
    finish(current, topics);
    return topics;
}

std::vector<HelpSearchTopic> HelpSearchIndex::matches(std::string_view query,
                                                      const std::vector<HelpSearchTopic>& topics, int limit,
                                                      const std::string& locale) {
    const SearchFoldingOptions folding{.locale = locale};
    const std::vector<std::string> tokens = words(foldForSearch(query, folding).folded);
    // The limit check also protects the cast below, where a negative limit would become a huge
    // size.
    if (tokens.empty() || limit < 1) {
        return {};
    }
    std::vector<HelpSearchTopic> titleHits;
    std::vector<HelpSearchTopic> bodyHits;
    for (const HelpSearchTopic& topic : topics) {
        // The searchable text includes the title, so a topic that fails here could not be a title
        // hit either.
        if (!containsAll(foldForSearch(topic.searchableText, folding).folded, tokens)) {
            continue;
        }
        (containsAll(foldForSearch(topic.title, folding).folded, tokens) ? titleHits : bodyHits).push_back(topic);
    }
    // Both lists were filled in document order, and joining them keeps it within each group.
    titleHits.insert(titleHits.end(), bodyHits.begin(), bodyHits.end());
    // Cutting after the join drops body hits first: with a limit of 10, 4 title hits and 9 body
    // hits leave all 4 and the first 6.
    if (titleHits.size() > static_cast<std::size_t>(limit)) {
        titleHits.resize(static_cast<std::size_t>(limit));
    }
    return titleHits;
}

} // namespace pallinor
