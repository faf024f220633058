// MarkdownBlock: one block of a help document (a heading, a paragraph, a list, a code block, a quote or a
// divider), as MarkdownBlockParser cuts it; inline markup stays in the texts. A heading's anchor names it in the
// document view and in the Help-menu search. Plain values; pure and thread-safe.
//   const MarkdownBlock block = MarkdownBlock::heading(2, "Ports & Volumes");
//   block.anchor();   // "ports--volumes"
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pallinor {

struct MarkdownBlock {
    enum class Kind { heading, paragraph, unorderedList, orderedList, code, quote, divider };

    Kind kind = Kind::paragraph;
    int level = 0;                    // headings only, 1 to 6
    std::string text{};               // headings, paragraphs, code and quotes
    std::vector<std::string> items{}; // lists, in document order

    static MarkdownBlock heading(int level, std::string text);
    static MarkdownBlock paragraph(std::string text);
    static MarkdownBlock unorderedList(std::vector<std::string> items);
    static MarkdownBlock orderedList(std::vector<std::string> items);
    static MarkdownBlock code(std::string text);
    static MarkdownBlock quote(std::string text);
    static MarkdownBlock divider();

    // Headings only: the text lower-cased in full without a locale, keeping letters, marks, numbers, "-" and
    // " ", each space then becoming "-". Nothing is trimmed or collapsed, so punctuation alone gives "".
    std::optional<std::string> anchor() const;

    bool operator==(const MarkdownBlock&) const = default;
};

} // namespace pallinor
