// Size texts (the lists' sizes, `--shm-size`) and the percent-encoding of request targets. The readers never
// fail and give no negative size; an encoding uses only its set and "%" with two upper-case hex digits, and
// decodes back to the text.
#include "FuzzInput.h"

#include "app/docker/DockerBuildRequest.h"
#include "app/docker/PercentEncoding.h"
#include "app/model/ImageRow.h"

#include <cctype>
#include <string>

namespace {

std::string percentDecoded(std::string_view encoded) {
    std::string text;
    for (std::size_t index = 0; index < encoded.size(); ++index) {
        if (encoded[index] != '%') {
            text += encoded[index];
            continue;
        }
        const std::string digits(encoded.substr(index + 1, 2));
        pallinor::fuzz::check(digits.size() == 2 && std::isxdigit(static_cast<unsigned char>(digits[0])) &&
                                  std::isxdigit(static_cast<unsigned char>(digits[1])) &&
                                  digits == std::string{static_cast<char>(std::toupper(digits[0])),
                                                        static_cast<char>(std::toupper(digits[1]))},
                              "a percent sign without two upper-case hex digits");
        text += static_cast<char>(std::stoi(digits, nullptr, 16));
        index += 2;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    const std::string_view text = input.all();
    fuzz::check(ImageRow::parseSizeBytes(text) >= 0, "a negative list size");
    const std::optional<std::int64_t> memory = parseMemoryBytes(std::string(text));
    fuzz::check(!memory || *memory >= 0, "a negative memory size");
    for (const PercentEncodingSet set :
         {PercentEncodingSet::urlPath, PercentEncodingSet::unreserved, PercentEncodingSet::buildQuery}) {
        fuzz::check(percentDecoded(percentEncode(text, set)) == text, "a percent-encoding does not decode back");
    }
    return 0;
}
