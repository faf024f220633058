#include "app/ui/text/CaseMapping.h"

#include "app/ui/text/IcuText.h"

#include <unicode/ustring.h>

namespace pallinor {

namespace {

// The empty locale name is ICU's root locale: the default mappings without any language's special rules.
constexpr const char* rootLocale = "";

} // namespace

std::string uppercasedFull(std::string_view text) {
    return icutext::toUtf8(icutext::transformed(
        icutext::toUtf16(text), [](UChar* out, int32_t capacity, const UChar* in, int32_t length, UErrorCode* status) {
            return u_strToUpper(out, capacity, in, length, rootLocale, status);
        }));
}

std::string lowercasedFull(std::string_view text) {
    return icutext::toUtf8(icutext::transformed(
        icutext::toUtf16(text), [](UChar* out, int32_t capacity, const UChar* in, int32_t length, UErrorCode* status) {
            return u_strToLower(out, capacity, in, length, rootLocale, status);
        }));
}

} // namespace pallinor
