/*
 * Builds each kind of block with just the fields that kind uses, leaving the others at their
 * defaults so that blocks compare equal by content, and derives a heading's anchor from its text.
 */
#include "app/ui/shell/MarkdownBlock.h"

#include "app/base/UnicodeText.h"
#include "app/ui/text/AlphanumericCharacter.h"
#include "app/ui/text/CaseMapping.h"

#include <utility>

namespace pallinor {

namespace {

bool isKeptInAnchor(char32_t point) {
    return point == U'-' || point == U' ' || isAlphanumericCharacter(point);
}

} // namespace

MarkdownBlock MarkdownBlock::heading(int level, std::string text) {
    return {.kind = Kind::heading, .level = level, .text = std::move(text)};
}

MarkdownBlock MarkdownBlock::paragraph(std::string text) {
    return {.kind = Kind::paragraph, .text = std::move(text)};
}

MarkdownBlock MarkdownBlock::unorderedList(std::vector<std::string> items) {
    return {.kind = Kind::unorderedList, .items = std::move(items)};
}

MarkdownBlock MarkdownBlock::orderedList(std::vector<std::string> items) {
    return {.kind = Kind::orderedList, .items = std::move(items)};
}

MarkdownBlock MarkdownBlock::code(std::string text) {
    return {.kind = Kind::code, .text = std::move(text)};
}

MarkdownBlock MarkdownBlock::quote(std::string text) {
    return {.kind = Kind::quote, .text = std::move(text)};
}

MarkdownBlock MarkdownBlock::divider() {
    return {.kind = Kind::divider};
}

std::optional<std::string> MarkdownBlock::anchor() const {
    if (kind != Kind::heading) {
        return std::nullopt;
    }
    std::string result;
    // Works on code points, not bytes, so a letter beyond ASCII is kept or dropped whole: "What's
    // New?" gives "whats-new". Two headings with the same text get the same anchor; nothing is
    // added to tell them apart.
    for (const char32_t point : codePoints(lowercasedFull(text))) {
        if (isKeptInAnchor(point)) {
            appendUtf8(result, point == U' ' ? U'-' : point);
        }
    }
    return result;
}

} // namespace pallinor
