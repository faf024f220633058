// AWSDateCoding: AWS time stamps (RFC 3339 date and time) and the two JSON coders of the AWS side.
// Writing gives UTC with three fraction digits and "Z"; reading is parseInternetDateTime's. Pure and thread-safe.
//   awsTimestamp(date);                              // "2025-03-04T05:06:07.890Z"
//   encodeAWSDateJSON(metadata.toJSON());            // indented, keys of every object sorted
#pragma once

#include "app/base/Date.h"
#include "app/base/Json.h"

#include <string>

namespace pallinor {

class ValueReader;

std::string awsTimestamp(Date date);

// The decoder's date rule: a JSON string in either form, else DecodingError(dataCorrupted) with the
// description "Invalid AWS date: <text>".
Date readAWSDate(const ValueReader& value);

// The encoder: indented output with the keys of every object in sorted order.
std::string encodeAWSDateJSON(const Json& value);

// Compact, keys sorted, every "/" written as "\/": the form of the credential server's replies.
std::string encodeSortedCompactJSONEscapingSlashes(const Json& value);

} // namespace pallinor
