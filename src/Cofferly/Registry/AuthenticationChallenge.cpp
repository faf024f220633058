/*
 * Splits an authentication header into its scheme and a map of parameters, in one pass from left
 * to right. An index shared by reference with the two helpers marks how far the text is consumed,
 * and each step leaves it on the next unread character.
 */
#include "Cofferly/Registry/AuthenticationChallenge.h"

#include "app/base/AsciiText.h"

namespace Cofferly {

namespace {

void skipBlanks(std::string_view text, std::size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
}

// A quoted value ends at the next unescaped quote; a token at the next comma or blank.
std::string readValue(std::string_view text, std::size_t& at) {
    std::string value;
    if (at < text.size() && text[at] == '"') {
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            // A backslash is dropped and the character after it kept, so an escaped quote becomes
            // part of the value instead of ending it.
            if (text[at] == '\\' && at + 1 < text.size()) {
                ++at;
            }
            value += text[at];
        }
        ++at;
        return value;
    }
    while (at < text.size() && text[at] != ',' && text[at] != ' ' && text[at] != '\t') {
        value += text[at++];
    }
    return value;
}

} // namespace

std::optional<AuthenticationChallenge> AuthenticationChallenge::parse(std::string_view header) {
    std::size_t at = 0;
    skipBlanks(header, at);
    const std::size_t schemeStart = at;
    while (at < header.size() && header[at] != ' ' && header[at] != '\t') {
        ++at;
    }
    if (at == schemeStart) {
        return std::nullopt;
    }
    AuthenticationChallenge challenge{pallinor::asciiLowercased(header.substr(schemeStart, at - schemeStart)), {}};
    while (at < header.size()) {
        skipBlanks(header, at);
        const std::size_t nameStart = at;
        while (at < header.size() && header[at] != '=' && header[at] != ',') {
            ++at;
        }
        // Text without "=" before the next comma or the end is no parameter; it is dropped and the
        // comma stepped over, so the loop moves on.
        if (at >= header.size() || header[at] != '=') {
            ++at;
            continue;
        }
        const std::string name = pallinor::asciiLowercased(header.substr(nameStart, at - nameStart));
        ++at;
        // A name given twice keeps its last value.
        challenge.parameters[name] = readValue(header, at);
        skipBlanks(header, at);
        if (at < header.size() && header[at] == ',') {
            ++at;
        }
    }
    return challenge;
}

} // namespace Cofferly
