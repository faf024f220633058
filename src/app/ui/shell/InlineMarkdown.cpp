/*
 * Turns inline markup into a flat list of styled runs, and turns such runs back into rich text
 * with highlighted byte ranges. The parser scans left to right, gathers bytes in a shared pending
 * buffer and flushes them as a run whenever the style changes; links and emphasis recurse into
 * their inner text with an extended copy of the style. A mark that finds no partner stays as text,
 * so parsing cannot fail. Rendering walks runs and highlights side by side, cutting each run where
 * a highlight starts or ends.
 */
#include "app/ui/shell/InlineMarkdown.h"

#include <algorithm>

namespace pallinor {

namespace {

bool isAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Every byte from 0x80 up counts as part of a word, so the bytes of a non-ASCII UTF-8 letter next
// to "_" keep it literal just as an ASCII letter does. The cast matters because char may be
// signed.
bool isWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

class InlineParser {
public:
    explicit InlineParser(std::vector<InlineRun>& out)
        : out_(out) {}

    void parse(std::string_view text, const InlineRun& style);

private:
    void flush(const InlineRun& style);
    // Where the closing delimiter of an emphasis opened at `open` with `delimiter` starts, or npos.
    static std::size_t closingDelimiter(std::string_view text, std::size_t open, std::string_view delimiter);
    static std::size_t closingBacktickRun(std::string_view text, std::size_t from, std::size_t length);
    // The link "[text](target)" starting at `open`: the end of the text, the target and the end of the link.
    static bool link(std::string_view text, std::size_t open, std::size_t& textEnd, std::string_view& target,
                     std::size_t& end);

    std::vector<InlineRun>& out_;
    std::string pending_;
};

// Must run before the style changes, since the pending bytes carry no style of their own. An empty
// buffer adds no run, and text styled like the last run is joined to it: "[a](x)[b](x)" gives one
// run "ab" linked to "x".
void InlineParser::flush(const InlineRun& style) {
    if (pending_.empty()) {
        return;
    }
    InlineRun run = style;
    run.text = std::move(pending_);
    // A moved-from string has an unspecified value, so it is emptied before the next bytes are
    // added.
    pending_.clear();
    if (!out_.empty()) {
        InlineRun& last = out_.back();
        if (last.emphasis == run.emphasis && last.strong == run.strong && last.code == run.code &&
            last.link == run.link) {
            last.text += run.text;
            return;
        }
    }
    out_.push_back(std::move(run));
}

// Only a run of exactly `length` backticks closes the span; shorter and longer ones are stepped
// over whole. In "``a`b``" the search starts at 2 with length 2, passes the single backtick at 3
// and returns 5, so the code is "a`b".
std::size_t InlineParser::closingBacktickRun(std::string_view text, std::size_t from, std::size_t length) {
    for (std::size_t at = from; at < text.size();) {
        if (text[at] != '`') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] == '`') {
            ++end;
        }
        if (end - at == length) {
            return at;
        }
        at = end;
    }
    return std::string_view::npos;
}

std::size_t InlineParser::closingDelimiter(std::string_view text, std::size_t open, std::string_view delimiter) {
    const char mark = delimiter.front();
    // Starting one byte past the first inner byte demands at least one byte of content and keeps
    // text[at - 1] inside the text.
    for (std::size_t at = open + delimiter.size() + 1; at + delimiter.size() <= text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
            continue;
        }
        if (text.substr(at, delimiter.size()) != delimiter || isSpace(text[at - 1])) {
            continue;
        }
        const std::size_t after = at + delimiter.size();
        // A single mark never closes on part of a longer run, and "_" never inside a word.
        const bool longerRun = (after < text.size() && text[after] == mark) || text[at - 1] == mark;
        // In "_a_b_" the mark at 2 is followed by "b" and does not close; the one at 4 does.
        const bool inWord = mark == '_' && after < text.size() && isWordByte(text[after]);
        if (!longerRun && !inWord) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Counts brackets so that the text may hold nested pairs: "[a [b] c](x)" gives textEnd 8, target
// "x" and end 12. The matching "]" must be followed at once by "(", and the target runs verbatim
// to the first ")". The out parameters are written only on success.
bool InlineParser::link(std::string_view text, std::size_t open, std::size_t& textEnd, std::string_view& target,
                        std::size_t& end) {
    int depth = 0;
    for (std::size_t at = open; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '[') {
            ++depth;
        } else if (text[at] == ']' && --depth == 0) {
            if (at + 1 >= text.size() || text[at + 1] != '(') {
                return false;
            }
            const std::size_t close = text.find(')', at + 2);
            if (close == std::string_view::npos) {
                return false;
            }
            textEnd = at;
            target = text.substr(at + 2, close - at - 2);
            end = close + 1;
            return true;
        }
    }
    return false;
}

// Each call ends by flushing, so a nested call leaves the shared buffer empty for its caller.
// Positions are relative to the piece of text given, which is why a nested call sees nothing
// before its first byte.
void InlineParser::parse(std::string_view text, const InlineRun& style) {
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        // A backslash before anything but ASCII punctuation, or at the end, falls through to the
        // last branch and is kept: "C:\dir" stays as written.
        if (c == '\\' && at + 1 < text.size() && isAsciiPunctuation(text[at + 1])) {
            pending_ += text[at + 1];
            at += 2;
        } else if (c == '`') {
            std::size_t run = at;
            while (run < text.size() && text[run] == '`') {
                ++run;
            }
            const std::size_t close = closingBacktickRun(text, run, run - at);
            if (close == std::string_view::npos) {
                // The whole unmatched run becomes text at once; going on one byte at a time would
                // let its tail open a shorter span.
                pending_.append(text.substr(at, run - at));
                at = run;
                continue;
            }
            flush(style);
            InlineRun code = style;
            code.code = true;
            pending_.assign(text.substr(run, close - run));
            flush(code);
            // `at` still marks the opening run, so run - at is the length of the closing one too.
            at = close + (run - at);
        } else if (c == '[') {
            std::size_t textEnd = 0;
            std::size_t end = 0;
            std::string_view target;
            if (!link(text, at, textEnd, target, end)) {
                // Only the bracket becomes text; the scan goes on right after it, so markup behind
                // it is still read.
                pending_ += c;
                ++at;
                continue;
            }
            flush(style);
            InlineRun linked = style;
            linked.link = std::string(target);
            parse(text.substr(at + 1, textEnd - at - 1), linked);
            flush(linked);
            at = end;
        } else if (c == '*' || c == '_') {
            const bool doubled = at + 1 < text.size() && text[at + 1] == c;
            const std::string_view delimiter = doubled ? text.substr(at, 2) : text.substr(at, 1);
            const std::size_t inner = at + delimiter.size();
            // A mark before white space or at the end cannot open. "_" cannot open after a word
            // byte either, so "snake_case" stays whole, whereas "*" can: "2*3*4" emphasises the 3.
            const bool opens =
                inner < text.size() && !isSpace(text[inner]) && !(c == '_' && at > 0 && isWordByte(text[at - 1]));
            const std::size_t close = opens ? closingDelimiter(text, at, delimiter) : std::string_view::npos;
            if (close == std::string_view::npos) {
                pending_.append(delimiter);
                at = inner;
                continue;
            }
            flush(style);
            InlineRun styled = style;
            (doubled ? styled.strong : styled.emphasis) = true;
            parse(text.substr(inner, close - inner), styled);
            flush(styled);
            at = close + delimiter.size();
        } else {
            pending_ += c;
            ++at;
        }
    }
    flush(style);
}

// Serves both element text and the link target inside a quoted attribute, which is why the double
// quote is escaped as well.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
        }
    }
}

void appendPiece(std::string& out, const InlineRun& run, std::string_view piece, bool highlighted,
                 std::string_view highlightColor) {
    std::string close;
    const auto wrap = [&out, &close](bool on, const std::string& openTag, std::string_view closeTag) {
        if (on) {
            out += openTag;
            // Closing tags go in at the front, so they come out in reverse order of opening:
            // "<b><i>" is closed by "</i></b>".
            close.insert(0, closeTag);
        }
    };
    std::string link;
    appendEscaped(link, run.link);
    wrap(!run.link.empty(), "<a href=\"" + link + "\">", "</a>");
    wrap(run.strong, "<b>", "</b>");
    wrap(run.emphasis, "<i>", "</i>");
    wrap(run.code, "<code>", "</code>");
    wrap(highlighted, "<span style=\"background-color:" + std::string(highlightColor) + "\">", "</span>");
    appendEscaped(out, piece);
    out += close;
}

} // namespace

// Highlight offsets count bytes of this string, so the runs are joined with nothing between them.
std::string InlineText::plain() const {
    std::string text;
    for (const InlineRun& run : runs) {
        text += run.text;
    }
    return text;
}

InlineText parseInlineMarkdown(std::string_view text) {
    InlineText result;
    InlineParser(result.runs).parse(text, InlineRun{});
    return result;
}

InlineText plainInlineText(std::string text) {
    InlineText result;
    if (!text.empty()) {
        result.runs.push_back(InlineRun{.text = std::move(text)});
    }
    return result;
}

// `offset` is where the current run starts in the plain text. For runs "Press " and "Run" with the
// highlight {4, 8}, the pieces are 0-4 plain, 4-6 and 6-8 highlighted, and 8-9 plain. Ranges
// should begin and end on character boundaries, or a tag lands inside a multi-byte character.
std::string inlineRichText(const InlineText& text, const ByteRanges& highlights, std::string_view highlightColor) {
    std::string out;
    std::size_t offset = 0;
    auto highlight = highlights.begin();
    for (const InlineRun& run : text.runs) {
        const std::size_t runEnd = offset + run.text.size();
        std::size_t at = offset;
        while (at < runEnd) {
            // The iterator is never reset, as runs and sorted highlights both move forward.
            // Dropping the ranges that end at or before `at` also guarantees that each piece holds
            // at least one byte, so the loop ends.
            while (highlight != highlights.end() && highlight->second <= at) {
                ++highlight;
            }
            const bool inside = highlight != highlights.end() && highlight->first <= at;
            const std::size_t pieceEnd = highlight == highlights.end()
                                             ? runEnd
                                             : std::min(runEnd, inside ? highlight->second : highlight->first);
            appendPiece(out, run, std::string_view(run.text).substr(at - offset, pieceEnd - at), inside,
                        highlightColor);
            at = pieceEnd;
        }
        offset = runEnd;
    }
    return out;
}

} // namespace pallinor
