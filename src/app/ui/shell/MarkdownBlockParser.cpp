/*
 * Cuts the text into lines in one pass and feeds them in order to a collector, which sorts each
 * line by the first rule that fits. Lines that may go on (a paragraph, a list, a code fence) wait
 * in the collector's members; a line of another sort flushes them into the block list before it
 * adds its own. What still waits after the last line reaches the result only through finish().
 */
#include "app/ui/shell/MarkdownBlockParser.h"

#include "app/base/UnicodeText.h"
#include "app/ui/text/NumberCharacter.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace pallinor {

namespace {

bool isAsciiBlank(unsigned char byte) {
    return byte == ' ' || byte == '\t';
}

// trimmingBlanks, with the common case of plain ASCII ends answered without decoding or copying the line; the
// result lives in `line` or in `storage`.
std::string_view trimmedBlanks(std::string_view line, std::string& storage) {
    while (!line.empty() && isAsciiBlank(static_cast<unsigned char>(line.front()))) {
        line.remove_prefix(1);
    }
    while (!line.empty() && isAsciiBlank(static_cast<unsigned char>(line.back()))) {
        line.remove_suffix(1);
    }
    // Only a non-ASCII byte at either end can belong to a blank the loops above don't know, so the
    // decoding trim runs just then.
    if (line.empty() ||
        (static_cast<unsigned char>(line.front()) < 0x80 && static_cast<unsigned char>(line.back()) < 0x80)) {
        return line;
    }
    storage = trimmingBlanks(line);
    return storage;
}

std::string trimmedBlanks(std::string_view line) {
    std::string storage;
    // Copied, since the view may point into the local storage.
    return std::string(trimmedBlanks(line, storage));
}

// The bytes a line break can start with: LF, VT, FF, CR, and the lead bytes of NEL, U+2028 and U+2029.
constexpr std::array<bool, 256> lineBreakStarts = [] {
    std::array<bool, 256> starts{};
    for (const unsigned char byte : {0x0A, 0x0B, 0x0C, 0x0D, 0xC2, 0xE2}) {
        starts[byte] = true;
    }
    return starts;
}();

// The length of the line break starting at `at`, or 0 when there is none.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x0A && byte <= 0x0D) {
        return 1;
    }
    // NEL is C2 85 in UTF-8; U+2028 and U+2029 are E2 80 A8 and E2 80 A9. The size tests keep a
    // sequence cut off by the end of the text from being read past it.
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) {
        return 2;
    }
    if (byte == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        return last == 0xA8 || last == 0xA9 ? 3 : 0;
    }
    return 0;
}

std::optional<MarkdownBlock> heading(std::string_view trimmed) {
    std::size_t level = 0;
    while (level < trimmed.size() && trimmed[level] == '#') {
        ++level;
    }
    // "### Ports" counts to 3 and passes; "#Ports", seven signs in a row and a lone "#" are
    // refused and end up as paragraph text.
    if (level < 1 || level > 6 || level == trimmed.size() || trimmed[level] != ' ') {
        return std::nullopt;
    }
    return MarkdownBlock::heading(static_cast<int>(level), trimmedBlanks(trimmed.substr(level + 1)));
}

std::optional<std::string> unorderedItem(std::string_view trimmed) {
    for (const std::string_view marker : {"- ", "* ", "+ "}) {
        if (trimmed.starts_with(marker)) {
            // Only the marker's two bytes go, so further blanks after it stay in the item.
            return std::string(trimmed.substr(2));
        }
    }
    return std::nullopt;
}

// The line must not be empty, as its first byte is read unchecked; line() deals with empty lines
// before it asks here.
std::optional<std::string> orderedItem(std::string_view trimmed) {
    // Most lines start with an ASCII letter, which no number is.
    const auto first = static_cast<unsigned char>(trimmed.front());
    if (first < 0x80 && (first < '0' || first > '9')) {
        return std::nullopt;
    }
    // "12. Run" gives "Run", the number itself being dropped; "3.5 GB" is refused because no space
    // follows the full stop.
    const std::size_t stop = trimmed.find('.');
    if (stop == std::string_view::npos || !consistsOfNumberCharacters(trimmed.substr(0, stop))) {
        return std::nullopt;
    }
    const std::string_view rest = trimmed.substr(stop + 1);
    if (rest.empty() || rest.front() != ' ') {
        return std::nullopt;
    }
    return std::string(rest.substr(1));
}

// At most one of the paragraph and the two lists is pending at any time, since each line flushes
// the others before it adds to its own. That keeps blocks in document order whichever flush runs
// first.
class BlockCollector {
public:
    // Room for about one block per two lines, so a long document is not moved as it grows.
    explicit BlockCollector(std::string_view text) {
        blocks_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) / 2 + 1);
    }

    void line(std::string_view line);
    std::vector<MarkdownBlock> finish();

private:
    void flushParagraph();
    void flushUnordered();
    void flushOrdered();
    void flushLists() {
        flushUnordered();
        flushOrdered();
    }
    void finishCode();

    std::vector<MarkdownBlock> blocks_;
    // The pending paragraph lines, already joined by single spaces.
    std::string paragraph_;
    bool inParagraph_ = false;
    std::vector<std::string> unordered_;
    std::vector<std::string> ordered_;
    std::vector<std::string> code_;
    bool inCode_ = false;
};

void BlockCollector::flushParagraph() {
    if (inParagraph_) {
        // The exchange leaves the member empty for the next paragraph, which a plain move would
        // not promise.
        blocks_.push_back(MarkdownBlock::paragraph(std::exchange(paragraph_, {})));
        inParagraph_ = false;
    }
}

void BlockCollector::flushUnordered() {
    if (!unordered_.empty()) {
        blocks_.push_back(MarkdownBlock::unorderedList(std::exchange(unordered_, {})));
    }
}

void BlockCollector::flushOrdered() {
    if (!ordered_.empty()) {
        blocks_.push_back(MarkdownBlock::orderedList(std::exchange(ordered_, {})));
    }
}

// Joins without a trailing line break and adds a block even when there are no lines, so an opening
// fence directly followed by a closing one gives an empty code block. Resetting inCode_ is left to
// the caller.
void BlockCollector::finishCode() {
    std::string joined;
    for (std::size_t index = 0; index < code_.size(); ++index) {
        if (index > 0) {
            joined += '\n';
        }
        joined += code_[index];
    }
    blocks_.push_back(MarkdownBlock::code(std::move(joined)));
    code_.clear();
}

void BlockCollector::line(std::string_view line) {
    std::string storage;
    const std::string_view trimmed = trimmedBlanks(line, storage);
    // Tested before all else, so a fence also closes code; whatever follows the three backticks on
    // the line is dropped.
    if (trimmed.starts_with("```")) {
        if (inCode_) {
            finishCode();
            inCode_ = false;
        } else {
            flushParagraph();
            flushLists();
            inCode_ = true;
        }
    } else if (inCode_) {
        // The raw line, not the trimmed one, so that code keeps its indentation.
        code_.emplace_back(line);
    } else if (trimmed.empty()) {
        flushParagraph();
        flushLists();
    } else if (std::optional<MarkdownBlock> block = heading(trimmed)) {
        flushParagraph();
        flushLists();
        blocks_.push_back(std::move(*block));
    } else if (trimmed == "---" || trimmed == "***" || trimmed == "___") {
        flushParagraph();
        flushLists();
        blocks_.push_back(MarkdownBlock::divider());
    } else if (std::optional<std::string> item = unorderedItem(trimmed)) {
        flushParagraph();
        // Only the other kind of list is flushed, so items of the same kind on consecutive lines
        // gather in one block.
        flushOrdered();
        unordered_.push_back(std::move(*item));
    } else if (std::optional<std::string> number = orderedItem(trimmed)) {
        flushParagraph();
        flushUnordered();
        ordered_.push_back(std::move(*number));
    } else if (trimmed.front() == '>') {
        flushParagraph();
        flushLists();
        // Each quoted line is a block of its own; a lone ">" gives an empty quote.
        blocks_.push_back(MarkdownBlock::quote(trimmedBlanks(trimmed.substr(1))));
    } else {
        // A plain line after an item ends the list rather than continuing the item.
        flushLists();
        if (inParagraph_) {
            paragraph_ += ' ';
        }
        paragraph_ += trimmed;
        inParagraph_ = true;
    }
}

std::vector<MarkdownBlock> BlockCollector::finish() {
    // A fence left open still yields its lines, but an open fence with no lines yields nothing.
    if (inCode_ && !code_.empty()) {
        finishCode();
    }
    flushParagraph();
    flushLists();
    // Empties the collector, so this is its last call.
    return std::move(blocks_);
}

} // namespace

std::vector<MarkdownBlock> MarkdownBlockParser::parse(std::string_view text) {
    BlockCollector collector(text);
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (!lineBreakStarts[static_cast<unsigned char>(text[at])]) {
            ++at;
        } else if (const std::size_t length = lineBreakLength(text, at)) {
            collector.line(text.substr(start, at - start));
            at += length;
            start = at;
        } else {
            // The lead byte belonged to another character, such as the C2 of C2 A9. Stepping one
            // byte is enough, as no continuation byte is in the table.
            ++at;
        }
    }
    // The rest after the last break, which is empty when the text ends in one; outside code an
    // empty line merely flushes.
    collector.line(text.substr(start));
    return collector.finish();
}

} // namespace pallinor
