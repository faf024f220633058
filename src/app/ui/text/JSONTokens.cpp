/*
 * Scans text for tokens to colour, choosing the kind by the first byte at each position. A branch
 * that finds a token records it and moves past its end; otherwise control falls to the bottom of
 * the loop, which steps over one character. Tokens therefore come out in text order and do not
 * overlap.
 */
#include "app/ui/text/JSONTokens.h"

#include "app/base/UnicodeText.h"
#include "app/base/Utf8.h"
#include "app/ui/text/NumberCharacter.h"

namespace pallinor {
namespace {

// Skips white space and line breaks from `at`, so "a" : 1 still counts as a key. Reaching the end
// of the text means no colon.
bool followedByColon(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const Utf8Character c = utf8CharacterAt(text, at);
        if (!isWhitespaceOrNewline(c.point)) {
            return c.point == U':';
        }
        at += c.length;
    }
    return false;
}

} // namespace

bool looksLikeJSON(std::string_view text) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(text);
    // Also keeps front() and back() from being called on an empty string.
    if (trimmed.size() < 2) {
        return false;
    }
    return (trimmed.front() == '{' && trimmed.back() == '}') || (trimmed.front() == '[' && trimmed.back() == ']');
}

std::vector<JSONToken> jsonTokens(std::string_view text) {
    std::vector<JSONToken> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            const std::size_t closing = text.find('"', at + 1);
            // A quote that is never closed makes no token: only the quote is stepped over, and
            // what follows is scanned as unquoted text.
            if (closing != std::string_view::npos) {
                const auto kind = followedByColon(text, closing + 1) ? JSONTokenKind::key : JSONTokenKind::string;
                tokens.push_back({at, closing + 1, kind});
                at = closing + 1;
                continue;
            }
        } else if (c == 't' || c == 'f' || c == 'n') {
            const std::string_view rest = text.substr(at);
            const std::size_t length = rest.starts_with("true") ? 4 : rest.starts_with("false") ? 5 : 0;
            const std::size_t nullLength = rest.starts_with("null") ? 4 : 0;
            // At most one of the two lengths is non-zero, so the sum is the length of the word
            // found, and zero means none of the three begins here.
            if (length + nullLength > 0) {
                tokens.push_back(
                    {at, at + length + nullLength, nullLength > 0 ? JSONTokenKind::null : JSONTokenKind::boolean});
                at += length + nullLength;
                continue;
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = at;
            // Steps over the sign, since the loop below would stop at it. For "-12.5" end goes
            // from 1 to 5, giving [0, 5). A minus as the last byte leaves end at `at` and gives no
            // token.
            if (c == '-' && at + 1 < text.size()) {
                ++end;
            }
            while (end < text.size()) {
                const Utf8Character next = utf8CharacterAt(text, end);
                if (next.point != U'.' && !isNumberCharacter(next.point)) {
                    break;
                }
                end += next.length;
            }
            if (end > at) {
                tokens.push_back({at, end, JSONTokenKind::number});
                at = end;
                continue;
            }
        }
        // Moves by a whole character, so the next round does not start inside a multi-byte one.
        at += utf8CharacterAt(text, at).length;
    }
    return tokens;
}

} // namespace pallinor
