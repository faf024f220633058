#include "app/aws/AWSDateCoding.h"

#include "app/base/InternetDateTime.h"
#include "app/base/JsonReader.h"

namespace pallinor {
namespace {

nlohmann::json sortedCopy(const Json& value) {
    // nlohmann::json keeps object keys in a std::map, so converting sorts every object.
    return nlohmann::json::parse(value.dump());
}

} // namespace

std::string awsTimestamp(Date date) {
    return date.iso8601(Iso8601Fraction::milliseconds);
}

Date readAWSDate(const ValueReader& value) {
    const std::string text = value.read<std::string>();
    const std::optional<Date> date = parseInternetDateTime(text);
    if (!date) {
        value.fail(DecodingError::Kind::dataCorrupted, "Invalid AWS date: " + text);
    }
    return *date;
}

std::string encodeAWSDateJSON(const Json& value) {
    return sortedCopy(value).dump(2);
}

std::string encodeSortedCompactJSONEscapingSlashes(const Json& value) {
    const std::string compact = sortedCopy(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string escaped;
    escaped.reserve(compact.size());
    for (const char c : compact) {
        // Outside strings JSON has no slash, so every one is inside a key or a value.
        if (c == '/') {
            escaped.push_back('\\');
        }
        escaped.push_back(c);
    }
    return escaped;
}

} // namespace pallinor
