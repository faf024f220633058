/*
 * Copies a request target item by item, split at each ampersand after the first question mark, and
 * replaces the values of two query names. Such a value is percent-decoded, parsed as JSON, has its
 * member values overwritten, and is then dumped and encoded again for the query. Text that does
 * not parse to an object is replaced whole, so it does not reach the result.
 */
#include "app/docker/RequestTargetRedaction.h"

#include "app/base/DecodingError.h"
#include "app/base/HexDigit.h"
#include "app/base/Json.h"
#include "app/docker/PercentEncoding.h"

#include <algorithm>

namespace pallinor {
namespace {

constexpr std::string_view redactedValue = "<redacted>";

// "%" and two hex digits become their byte; anything else, a stray "%" too, stays as it is.
std::string percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // The bound index + 2 keeps both digit reads inside the text, so "%4" at the very end is
        // copied unchanged.
        const int high = text[index] == '%' && index + 2 < text.size() ? hexDigitValue(text[index + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(text[index + 2]) : -1;
        if (low >= 0) {
            decoded.push_back(static_cast<char>(high * 16 + low));
            index += 2;
        } else {
            decoded.push_back(text[index]);
        }
    }
    return decoded;
}

std::string redactedObjectValues(std::string_view encoded) {
    Json object;
    try {
        object = parseJson(percentDecoded(encoded));
    } catch (const DecodingError&) {
        return percentEncode(redactedValue, PercentEncodingSet::buildQuery);
    }
    if (!object.is_object()) {
        return percentEncode(redactedValue, PercentEncodingSet::buildQuery);
    }
    for (auto& [key, value] : object.items()) {
        // The whole member value is replaced, so a nested object or array loses its inner keys
        // too.
        value = redactedValue;
    }
    return percentEncode(dumpJson(object), PercentEncodingSet::buildQuery);
}

} // namespace

std::string redactedRequestTarget(std::string_view target) {
    const std::size_t query = target.find('?');
    if (query == std::string_view::npos) {
        return std::string(target);
    }
    std::string shown(target.substr(0, query + 1));
    std::size_t start = query + 1;
    // The bound includes the size so that an empty item after a final ampersand is still a valid
    // pass. On the last item end equals the size, start becomes size + 1 and the loop stops.
    while (start <= target.size()) {
        const std::size_t end = std::min(target.find('&', start), target.size());
        const std::string_view item = target.substr(start, end - start);
        const std::size_t equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        if (equals != std::string_view::npos && (name == "buildargs" || name == "labels")) {
            shown.append(item.substr(0, equals + 1)).append(redactedObjectValues(item.substr(equals + 1)));
        } else {
            shown.append(item);
        }
        if (end < target.size()) {
            shown.push_back('&');
        }
        start = end + 1;
    }
    return shown;
}

} // namespace pallinor
