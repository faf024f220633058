// TextPattern: a regular expression that must match a whole text, compiled once (RE2: linear time, no stack
// overflow on long input, unlike std::regex). Keep one as a static or a member, never build one per call.
// Thread-safe once built; an invalid pattern throws std::invalid_argument at construction.
//   static const TextPattern name("[a-z0-9][a-z0-9_.-]*");
//   if (name.matchesWhole(text)) ...
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace pallinor {

class TextPattern {
public:
    enum class CaseSensitivity { sensitive, insensitive };

    explicit TextPattern(std::string_view pattern, CaseSensitivity sensitivity = CaseSensitivity::sensitive);
    ~TextPattern();
    TextPattern(TextPattern&&) noexcept;
    TextPattern& operator=(TextPattern&&) noexcept;

    bool matchesWhole(std::string_view text) const;
    // True when the pattern matches somewhere inside the text.
    bool foundIn(std::string_view text) const;
    const std::string& pattern() const;

private:
    std::unique_ptr<re2::RE2> compiled_;
};

} // namespace pallinor
