// MarkdownBlockParser: cuts a help document into MarkdownBlocks by a small, fixed set of line rules: code
// fences, "#" headings, the dividers "---", "***" and "___", "- ", "* " and "+ " items, "1. " items (any
// Unicode number before the full stop), "> " quotes and paragraphs. Every line break of Unicode (LF, VT, FF,
// CR, NEL, U+2028, U+2029) is one break, so CR LF gives an empty line; indentation outside code means
// nothing. Inline markup is left in the texts. Pure, thread-safe, one pass; never fails.
//   for (const MarkdownBlock& block : MarkdownBlockParser::parse(document)) ...
#pragma once

#include "app/ui/shell/MarkdownBlock.h"

#include <string_view>
#include <vector>

namespace pallinor {

struct MarkdownBlockParser {
    static std::vector<MarkdownBlock> parse(std::string_view text);
};

} // namespace pallinor
