// InlineMarkdown: the inline markup of a help document's block texts, our own small reading of it: emphasis
// (*a*, _a_), strong emphasis (**a**, __a__), code spans (`a`), links ([text](target)) and backslash escapes of
// ASCII punctuation; everything else, "<" and "&" included, is text. White space is kept as written. The runs
// become rich text in which every text character is escaped, so markup can only come from the runs; highlights
// are byte ranges of the plain text, cut into the runs. Pure and thread-safe.
//   const InlineText text = parseInlineMarkdown("Press **Run** in [the form](#running-containers)");
//   text.plain();                                        // "Press Run in the form"
//   inlineRichText(text, {{6, 9}}, "rgba(255,204,0,0.6)");
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pallinor {

struct InlineRun {
    std::string text{};
    bool emphasis = false;
    bool strong = false;
    bool code = false;
    std::string link{}; // the target; empty outside links

    bool operator==(const InlineRun&) const = default;
};

struct InlineText {
    std::vector<InlineRun> runs;

    std::string plain() const;
};

using ByteRanges = std::vector<std::pair<std::size_t, std::size_t>>;

InlineText parseInlineMarkdown(std::string_view text);
// The text as one run without styling, for code blocks, which are only highlighted.
InlineText plainInlineText(std::string text);

// Rich text of the runs with the sorted, disjoint `highlights` given the CSS background colour; line feeds
// become line breaks.
std::string inlineRichText(const InlineText& text, const ByteRanges& highlights, std::string_view highlightColor);

} // namespace pallinor
