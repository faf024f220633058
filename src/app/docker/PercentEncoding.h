// PercentEncoding: the encodings of texts that the Docker client puts into request targets. Every byte of the
// UTF-8 form outside the set becomes "%" and two upper-case hex digits. Pure; never fails.
//   percentEncode("my vol:1", PercentEncodingSet::urlPath);   // "my%20vol:1"
#pragma once

#include <string>
#include <string_view>

namespace pallinor {

enum class PercentEncodingSet {
    urlPath,    // unreserved, sub-delimiters, ":", "@" and "/"
    unreserved, // letters, digits, "-", ".", "_" and "~" only
    buildQuery, // unreserved and "?": the query set without :#[]@!$&'()*+,;=/{}"
};

std::string percentEncode(std::string_view text, PercentEncodingSet set);

} // namespace pallinor
