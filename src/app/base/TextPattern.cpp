/*
 * Compiles a pattern once with RE2 and answers match questions from that compiled form. The
 * constructor also builds a table of group names by number, which wholeMatchGroups walks beside
 * the submatches to turn them into named byte ranges. The names are views into storage held by the
 * RE2 object, so the table must not outlive it.
 */
#include "app/base/TextPattern.h"

#include <re2/re2.h>
#include <stdexcept>

namespace pallinor {

TextPattern::TextPattern(std::string_view pattern, CaseSensitivity sensitivity) {
    RE2::Options options;
    options.set_log_errors(false);
    options.set_case_sensitive(sensitivity == CaseSensitivity::sensitive);
    compiled_ = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (!compiled_->ok()) {
        throw std::invalid_argument("invalid pattern \"" + std::string(pattern) + "\": " + compiled_->error());
    }
    // One slot more than the capturing groups, because group 0 is the whole match: (?P<key>a)(b)
    // gives the slots "", "key", "".
    groupNames_.resize(static_cast<std::size_t>(compiled_->NumberOfCapturingGroups()) + 1);
    for (const auto& [name, number] : compiled_->NamedCapturingGroups()) {
        groupNames_[static_cast<std::size_t>(number)] = name;
    }
}

// Defined here, after re2.h, because unique_ptr needs the complete RE2 type to destroy it.
TextPattern::~TextPattern() = default;
TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;

bool TextPattern::matchesWhole(std::string_view text) const {
    return RE2::FullMatch(re2::StringPiece(text.data(), text.size()), *compiled_);
}

bool TextPattern::foundIn(std::string_view text) const {
    return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *compiled_);
}

std::optional<std::vector<TextPattern::NamedGroup>> TextPattern::wholeMatchGroups(std::string_view text) const {
    std::vector<re2::StringPiece> groups(groupNames_.size());
    const re2::StringPiece whole(text.data(), text.size());
    if (!compiled_->Match(whole, 0, whole.size(), RE2::ANCHOR_BOTH, groups.data(), static_cast<int>(groups.size()))) {
        return std::nullopt;
    }
    std::vector<NamedGroup> named;
    for (std::size_t number = 1; number < groups.size(); ++number) {
        // A group that did not take part has no data, unlike one that took part empty.
        if (!groupNames_[number].empty() && groups[number].data() != nullptr) {
            // Submatches are views into text, so the pointer difference is the byte offset: in
            // "a=1" a group holding the "1" gives begin 2 and end 3.
            const auto begin = static_cast<std::size_t>(groups[number].data() - text.data());
            named.push_back({groupNames_[number], begin, begin + groups[number].size()});
        }
    }
    return named;
}

const std::string& TextPattern::pattern() const {
    return compiled_->pattern();
}

} // namespace pallinor
