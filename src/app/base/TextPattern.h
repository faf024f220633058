// TextPattern: a regular expression that must match a whole text, compiled once (RE2: linear time, no stack
// overflow on long input, unlike std::regex). Keep one as a static or a member, never build one per call.
// Thread-safe once built; an invalid pattern throws std::invalid_argument at construction.
//   static const TextPattern name("[a-z0-9][a-z0-9_.-]*");
//   if (name.matchesWhole(text)) ...
//   static const TextPattern entry("(?P<key>\\w+)=(?P<value>.*)");
//   if (const auto groups = entry.wholeMatchGroups("a=1")) ...   // {"key", 0, 1}, {"value", 2, 3}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace pallinor {

class TextPattern {
public:
    enum class CaseSensitivity { sensitive, insensitive };

    // A named group that took part in a match, with its byte range in the matched text.
    struct NamedGroup {
        std::string_view name; // valid as long as the pattern
        std::size_t begin;
        std::size_t end;
        bool operator==(const NamedGroup&) const = default;
    };

    explicit TextPattern(std::string_view pattern, CaseSensitivity sensitivity = CaseSensitivity::sensitive);
    ~TextPattern();
    TextPattern(TextPattern&&) noexcept;
    TextPattern& operator=(TextPattern&&) noexcept;

    bool matchesWhole(std::string_view text) const;
    // True when the pattern matches somewhere inside the text.
    bool foundIn(std::string_view text) const;
    // When the pattern matches the whole text, its named groups that took part, in the order they open in the
    // pattern; nothing when it does not match.
    std::optional<std::vector<NamedGroup>> wholeMatchGroups(std::string_view text) const;
    const std::string& pattern() const;

private:
    std::unique_ptr<re2::RE2> compiled_;
    // Each named group's name, by group number (0 and unnamed groups empty).
    std::vector<std::string_view> groupNames_;
};

} // namespace pallinor
