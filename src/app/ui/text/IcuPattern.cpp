/*
 * Translates a pattern in one pass from left to right, copying what needs no change. Escapes go
 * through classEscape, whose answer depends on whether the scan is inside a bracketed set, and
 * setDepth carries that knowledge along. The pattern is not validated here.
 */
#include "app/ui/text/IcuPattern.h"

namespace pallinor {

namespace {

// ICU's \w: letters, marks, decimal digits, connector punctuation and the two joiners.
constexpr std::string_view wordContents = "\\p{L}\\p{Nl}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}";
// ICU's \s: the White_Space characters.
constexpr std::string_view spaceContents = "\\t-\\r\\x{85}\\p{Z}";

std::string bracketed(std::string_view contents, bool negated) {
    std::string set = negated ? "[^" : "[";
    set += contents;
    set += ']';
    return set;
}

// The RE2 text for ICU's class escape `letter`, or nothing when the escape passes unchanged.
std::string classEscape(char letter, bool insideSet) {
    switch (letter) {
    case 'd':
        return "\\p{Nd}";
    case 'D':
        return "\\P{Nd}";
    case 'w':
        // Inside a set the brackets are already open, so only the contents are spliced in: [\w.]
        // keeps its own brackets, while a bare \w gets a pair.
        return insideSet ? std::string(wordContents) : bracketed(wordContents, false);
    case 'W':
        // The empty string tells the caller to copy the escape as written.
        return insideSet ? std::string() : bracketed(wordContents, true);
    case 's':
        return insideSet ? std::string(spaceContents) : bracketed(spaceContents, false);
    case 'S':
        return insideSet ? std::string() : bracketed(spaceContents, true);
    default:
        return {};
    }
}

} // namespace

std::string re2PatternFromICU(std::string_view icuPattern) {
    constexpr std::string_view namedGroup = "(?<";
    std::string result;
    result.reserve(icuPattern.size() + 16);
    int setDepth = 0;
    std::size_t index = 0;
    while (index < icuPattern.size()) {
        const char character = icuPattern[index];
        // An escape is consumed as a pair, so \[ does not open a set and the d in \\d is not taken
        // for a class. A lone backslash at the end is copied as an ordinary character.
        if (character == '\\' && index + 1 < icuPattern.size()) {
            const char letter = icuPattern[index + 1];
            const std::string rewritten = classEscape(letter, setDepth > 0);
            result += rewritten.empty() ? std::string{character, letter} : rewritten;
            index += 2;
            continue;
        }
        // (?<= and (?<! open lookbehinds, not named groups, so they are copied as they stand.
        if (setDepth == 0 && icuPattern.substr(index, namedGroup.size()) == namedGroup &&
            index + namedGroup.size() < icuPattern.size() && icuPattern[index + namedGroup.size()] != '=' &&
            icuPattern[index + namedGroup.size()] != '!') {
            result += "(?P<";
            index += namedGroup.size();
            continue;
        }
        if (character == '[') {
            ++setDepth;
        } else if (character == ']' && setDepth > 0) {
            --setDepth;
        }
        result += character;
        ++index;
    }
    return result;
}

} // namespace pallinor
