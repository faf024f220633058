/*
 * Quotes words for display and splits typed text back into words. Quoting goes byte by byte, since
 * only the ASCII single quote needs care; splitting goes by code points, because white space
 * outside ASCII also parts words.
 */
#include "app/process/ShellWords.h"

#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"

#include <utility>

namespace pallinor {

std::string quoteShellWordForDisplay(std::string_view word) {
    // Built on the first call and kept. The match must cover the whole word: in "a b" both letters
    // may stay bare, yet the blank calls for quotes.
    static const TextPattern bare("[A-Za-z0-9_@%+=:,./-]+");
    if (word.empty()) {
        return "''";
    }
    if (bare.matchesWhole(word)) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string joinShellWordsForDisplay(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) {
        // Empty only before the first word, since even an empty word adds its two quotes.
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += quoteShellWordForDisplay(word);
    }
    return joined;
}

std::vector<std::string> splitShellCommand(std::string_view text) {
    enum class Quote { none, single, doubled };
    std::vector<std::string> words;
    std::string word;
    Quote quote = Quote::none;
    bool escaped = false;
    // Tells an empty word from no word: in a "" b the opening quote sets it, so three words come
    // out.
    bool started = false;
    for (const char32_t c : codePoints(text)) {
        // Checked before the quote state, which stays as it was.
        if (escaped) {
            appendUtf8(word, c);
            started = true;
            escaped = false;
        } else if (quote == Quote::single) {
            if (c == U'\'') {
                // A closing quote does not end the word: a'b c'd gives the one word ab cd.
                quote = Quote::none;
            } else {
                appendUtf8(word, c);
            }
        } else if (quote == Quote::doubled) {
            if (c == U'"') {
                quote = Quote::none;
            } else if (c == U'\\') {
                escaped = true;
            } else {
                appendUtf8(word, c);
            }
        } else if (isWhitespaceOrNewline(c)) {
            if (started) {
                words.push_back(std::exchange(word, std::string()));
                started = false;
            }
        } else {
            started = true;
            if (c == U'\'') {
                quote = Quote::single;
            } else if (c == U'"') {
                quote = Quote::doubled;
            } else if (c == U'\\') {
                escaped = true;
            } else {
                appendUtf8(word, c);
            }
        }
    }
    if (escaped) {
        word += '\\';
        started = true;
    }
    if (started) {
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace pallinor
