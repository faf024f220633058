/*
 * Converts between paths and file URLs. Reading checks the scheme, splits off a host if "//"
 * follows, and decodes what remains; writing always puts an empty host before the escaped path.
 * Since '%' itself is escaped on writing, an absolute path survives the round trip.
 */
#include "Cofferly/FileURL.h"

#include "app/base/HexDigit.h"

#include <algorithm>
#include <cctype>

namespace Cofferly {
namespace {

// Characters a URL never holds unescaped.
bool isForbidden(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte >= 0x7F || std::string_view("\"<>\\^`{|}#?").find(c) != std::string_view::npos;
}

bool isUnreserved(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos;
}

std::string percentDecoded(std::string_view text) {
    std::string result;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (isForbidden(text[at])) {
            throw FileURLError(FileURLError::Case::malformed);
        }
        if (text[at] != '%') {
            result += text[at];
            continue;
        }
        // Both hex digits must lie inside the text: in "a%2" the escape starts at 1 and 1 + 2
        // reaches the size 3, so it is malformed. "%20" passes and gives 2 * 16 + 0 = 32, a space.
        if (at + 2 >= text.size() + 0 || pallinor::hexDigitValue(text[at + 1]) < 0 ||
            pallinor::hexDigitValue(text[at + 2]) < 0) {
            throw FileURLError(FileURLError::Case::malformed);
        }
        result += static_cast<char>(pallinor::hexDigitValue(text[at + 1]) * 16 + pallinor::hexDigitValue(text[at + 2]));
        // Skips the two digits; the loop's own step passes the '%'.
        at += 2;
    }
    return result;
}

bool startsWithFileScheme(std::string_view text) {
    constexpr std::string_view scheme = "file:";
    return text.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), text.begin(), [](char a, char b) {
               // Only the input is lowered, as the scheme constant is already lower case; "FILE:"
               // matches too.
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

const char* FileURLError::what() const noexcept {
    return case_ == Case::malformed ? "malformed file URL" : "file URL host must be empty or 'localhost'";
}

std::string filePathFromURL(std::string_view url) {
    if (!startsWithFileScheme(url)) {
        throw FileURLError(FileURLError::Case::malformed);
    }
    std::string_view rest = url.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        const std::string host = percentDecoded(rest.substr(0, slash));
        if (!host.empty() && host != "localhost") {
            throw FileURLError(FileURLError::Case::foreignHost);
        }
        rest.remove_prefix(slash);
    }
    return percentDecoded(rest);
}

std::string fileURL(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        if (isUnreserved(c)) {
            url += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            url += '%';
            url += digits[byte >> 4];
            url += digits[byte & 0xF];
        }
    }
    return url;
}

std::string filePathFromLocation(std::string_view location) {
    return startsWithFileScheme(location) ? filePathFromURL(location) : std::string(location);
}

} // namespace Cofferly
