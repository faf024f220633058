/*
 * Orders two names by comparing keys derived from them. The first key drops case and accents; on a
 * tie a second one that keeps accents decides. The numeric order runs the first key through a
 * comparison that takes digit runs by value, and hands ties to the plain order. When both texts
 * are ASCII, a lower-cased copy replaces the Unicode keys with the same outcome. Keys are built
 * anew for each comparison.
 */
#include "app/model/LocalizedTextOrder.h"

#include "app/base/UnicodeText.h"
#include "app/base/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <utf8proc.h>

namespace pallinor {
namespace {

// The text mapped by utf8proc, as code points; the text is repaired first, since utf8proc refuses bad UTF-8.
std::u32string mapped(std::string_view text, int options) {
    const std::string valid = decodeUtf8Lossy(text);
    utf8proc_uint8_t* output = nullptr;
    // The size is passed and the option for NUL-terminated input is not set, so a NUL inside the
    // text does not cut it short.
    const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                                                 static_cast<utf8proc_ssize_t>(valid.size()), &output,
                                                 static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE));
    // utf8proc_map allocates the result with malloc and leaves it to the caller. The owner frees
    // it on both returns; after a failure the pointer is null, which free accepts.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(output, &std::free);
    if (length < 0) {
        return codePoints(valid); // only on exhausted memory; the order then degrades to code points
    }
    return codePoints(std::string_view(reinterpret_cast<const char*>(output), static_cast<std::size_t>(length)));
}

// Letters without case or accents: the first level of both orders.
std::u32string baseLetters(std::string_view text) {
    // Decomposing splits "é" into "e" and a combining accent, and the accent is then stripped:
    // "É", "é" and "e" all give "e".
    return mapped(text, UTF8PROC_CASEFOLD | UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK);
}

// Letters without case, accents kept: the tie-break.
std::u32string foldedLetters(std::string_view text) {
    // Composing gives "é" one form, whether it came as one code point or as a letter with a
    // combining accent, so both spellings compare equal.
    return mapped(text, UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE);
}

bool isASCII(std::string_view text) {
    // char may be signed; without the cast, bytes from 0x80 up would be negative and pass as
    // ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII text needs no Unicode tables: folding is lower-casing, and it has no accents to set aside.
std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// The result is weak because the keys have lost letter case: texts that come out equivalent may
// still differ.
template<class Text>
std::weak_ordering codePointCompare(const Text& left, const Text& right) {
    const int order = left.compare(right);
    return order < 0   ? std::weak_ordering::less
           : order > 0 ? std::weak_ordering::greater
                       : std::weak_ordering::equivalent;
}

// Digits of other scripts are not taken by value; they compare as ordinary code points.
bool isDigit(char32_t point) {
    return point >= U'0' && point <= U'9';
}

template<class Text>
std::size_t digitRunEnd(const Text& text, std::size_t from) {
    while (from < text.size() && isDigit(text[from])) {
        ++from;
    }
    return from;
}

// Two digit runs by value: without their leading zeros, the longer is larger, and equal lengths compare digit
// by digit, so runs of any length compare without overflow.
template<class View>
std::weak_ordering numericCompare(View left, View right) {
    // "007" becomes "7" and "000" becomes empty, so zero is smaller than any other number and "0"
    // equals "00".
    const auto significant = [](View run) {
        const std::size_t first = run.find_first_not_of('0');
        return first == View::npos ? View() : run.substr(first);
    };
    const View a = significant(left);
    const View b = significant(right);
    if (a.size() != b.size()) {
        return a.size() < b.size() ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    const int order = a.compare(b);
    return order < 0   ? std::weak_ordering::less
           : order > 0 ? std::weak_ordering::greater
                       : std::weak_ordering::equivalent;
}

// Walks both texts in step. For "a10" and "a2" the letters match, then the runs "10" and "2"
// compare by value and the first text is greater. A digit facing a non-digit is compared by code
// point.
template<class Text>
std::weak_ordering numericRunCompare(const Text& left, const Text& right) {
    using View = std::basic_string_view<typename Text::value_type>;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            const std::size_t leftEnd = digitRunEnd(left, i);
            const std::size_t rightEnd = digitRunEnd(right, j);
            const std::weak_ordering order =
                numericCompare(View(left).substr(i, leftEnd - i), View(right).substr(j, rightEnd - j));
            if (order != 0) {
                return order;
            }
            // Runs of equal value may differ in length, as "02" and "2" do, so each side moves to
            // its own end.
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        if (left[i] != right[j]) {
            return left[i] < right[j] ? std::weak_ordering::less : std::weak_ordering::greater;
        }
        ++i;
        ++j;
    }
    // At least one side is used up here. The one with something left is greater, so "a" comes
    // before "a1".
    const std::size_t leftRest = left.size() - i;
    const std::size_t rightRest = right.size() - j;
    return leftRest < rightRest   ? std::weak_ordering::less
           : leftRest > rightRest ? std::weak_ordering::greater
                                  : std::weak_ordering::equivalent;
}

} // namespace

std::weak_ordering localizedCaseInsensitiveCompare(std::string_view left, std::string_view right) {
    // Both texts must be ASCII, since the two sides need keys made the same way.
    if (isASCII(left) && isASCII(right)) {
        return codePointCompare(asciiLowercased(left), asciiLowercased(right));
    }
    if (const std::weak_ordering order = codePointCompare(baseLetters(left), baseLetters(right)); order != 0) {
        return order;
    }
    // Reached by pairs such as "resume" and "résumé", equal in base letters; here "e" is less than
    // "é", so the plain spelling comes first.
    return codePointCompare(foldedLetters(left), foldedLetters(right));
}

std::weak_ordering localizedStandardCompare(std::string_view left, std::string_view right) {
    if (isASCII(left) && isASCII(right)) {
        if (const std::weak_ordering order = numericRunCompare(asciiLowercased(left), asciiLowercased(right));
            order != 0) {
            return order;
        }
        // Settles what the values left equal: "a02" and "a2" tie above, and here "0" before "2"
        // puts "a02" first.
        return localizedCaseInsensitiveCompare(left, right);
    }
    // Accents wait until the numbers are compared: "é2" and "e10" become "e2" and "e10", and 2 is
    // less than 10.
    if (const std::weak_ordering order = numericRunCompare(baseLetters(left), baseLetters(right)); order != 0) {
        return order;
    }
    return localizedCaseInsensitiveCompare(left, right);
}

} // namespace pallinor
