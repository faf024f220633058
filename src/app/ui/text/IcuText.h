// IcuText: the one crossing between UTF-8 text and ICU's UTF-16 strings inside this target. Bytes that are
// not UTF-8 are repaired first, each ill-formed run becoming one U+FFFD.
#pragma once

#include <unicode/utypes.h>

#include <string>
#include <string_view>

namespace pallinor::icutext {

std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);

// Runs an ICU string transformation that reports the length it needs, growing the buffer once when the
// first guess was short. Returns the input unchanged should ICU report an error.
template<class Transform>
std::u16string transformed(const std::u16string& source, Transform transform) {
    std::u16string result(source.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = transform(result.data(), static_cast<int32_t>(result.size()), source.data(),
                                         static_cast<int32_t>(source.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        if (U_FAILURE(status)) {
            return source;
        }
        result.resize(static_cast<std::size_t>(length));
        return result;
    }
    return source;
}

} // namespace pallinor::icutext
