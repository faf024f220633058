/*
 * Checks a text against the URI-reference grammar by cutting off one part after another and
 * testing each against the characters it may hold. The fragment goes first, then the query, the
 * scheme and the authority, and what is left must be a path. The order matters, because a
 * character that delimits one part may be plain content in a part cut off earlier. The first part
 * that fails refuses the whole text.
 */
#include "app/base/URIReference.h"

#include <arpa/inet.h>

#include <string>

namespace pallinor {
namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// True when every character is unreserved, a sub-delimiter, one of `extra`, or a well-formed percent escape.
bool consistsOf(std::string_view text, std::string_view extra) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '%') {
            // Both digits must lie inside the text: for "%4" index + 2 is 2, which reaches the
            // size, so it is refused before reading past the end.
            if (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2])) {
                return false;
            }
            index += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view text) {
    if (text.empty() || !isAlpha(text.front())) {
        return false;
    }
    for (const char c : text) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// An empty port passes, so "host:" is accepted, as the grammar allows.
bool isPort(std::string_view text) {
    for (const char c : text) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" ), or an IPv6 address.
bool isIPLiteral(std::string_view text) {
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) {
        const std::size_t dot = text.find('.');
        // A dot at position 1 means no version digits ("v.x"), and a dot at the end means no
        // address; "v1.x" has its dot at 2 and goes on.
        if (dot == std::string_view::npos || dot < 2 || dot + 1 == text.size()) {
            return false;
        }
        for (const char c : text.substr(1, dot - 1)) {
            if (!isHexDigit(c)) {
                return false;
            }
        }
        const std::string_view rest = text.substr(dot + 1);
        // consistsOf would let percent escapes through, which this form does not allow, so a "%"
        // is ruled out first.
        return rest.find('%') == std::string_view::npos && consistsOf(rest, ":");
    }
    in6_addr address{};
    return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

bool isAuthority(std::string_view text) {
    // Splitting at the last "@" leaves an earlier one in the user part, where it is not an allowed
    // character, so "a@b@c" is refused.
    const std::size_t at = text.rfind('@');
    if (at != std::string_view::npos) {
        if (!consistsOf(text.substr(0, at), ":")) {
            return false;
        }
        text.remove_prefix(at + 1);
    }
    // An IPv6 address holds colons itself, so a bracketed host is dealt with before the search for
    // the port's colon.
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || !isIPLiteral(text.substr(1, close - 1))) {
            return false;
        }
        const std::string_view rest = text.substr(close + 1);
        return rest.empty() || (rest.front() == ':' && isPort(rest.substr(1)));
    }
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        if (!isPort(text.substr(colon + 1))) {
            return false;
        }
        text = text.substr(0, colon);
    }
    return consistsOf(text, "");
}

} // namespace

bool isURIReference(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    // A "?" after the "#" belongs to the fragment: "a#b?c" has no query, which is why the fragment
    // is removed first.
    const std::size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        if (!consistsOf(text.substr(hash + 1), ":@/?")) {
            return false;
        }
        text = text.substr(0, hash);
    }
    const std::size_t question = text.find('?');
    if (question != std::string_view::npos) {
        if (!consistsOf(text.substr(question + 1), ":@/?")) {
            return false;
        }
        text = text.substr(0, question);
    }
    // A ":" before the first "/" ends a scheme; in a relative reference the first segment may hold none.
    const std::size_t colon = text.find(':');
    // Without a slash find gives npos, the largest value, so "mailto:x" still has a scheme, while
    // in "a/b:c" the colon belongs to the path.
    if (colon != std::string_view::npos && colon < text.find('/')) {
        if (!isScheme(text.substr(0, colon))) {
            return false;
        }
        text.remove_prefix(colon + 1);
    }
    if (text.substr(0, 2) == "//") {
        text.remove_prefix(2);
        const std::size_t slash = text.find('/');
        if (!isAuthority(text.substr(0, slash))) {
            return false;
        }
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    return consistsOf(text, ":@/");
}

} // namespace pallinor
