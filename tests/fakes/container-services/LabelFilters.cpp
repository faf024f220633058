/*
 * Compiles every label filter into a PCRE2 pattern up front and then tests label sets against all
 * of them. A bad pattern therefore fails the construction, before any labels are seen. The filters
 * combine as a logical and, so an empty filter set accepts everything.
 */
#include "LabelFilters.h"

#include "Cofferly/ContainerRuntimeError.h"

// Must come before the header, which maps its unsuffixed names to the 8-bit functions by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace fakeservices {

// The match data is sized for its own code and overwritten by each match, so one LabelFilters must
// not serve two threads at once.
struct LabelFilters::Pattern {
    std::string key;
    std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code{nullptr, &pcre2_code_free};
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match{nullptr, &pcre2_match_data_free};
};

LabelFilters::LabelFilters(const pallinor::Json& filters) {
    for (const auto& [key, value] : filters.items()) {
        const std::string text = value.get<std::string>();
        auto pattern = std::make_unique<Pattern>();
        pattern->key = key;
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        pattern->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), PCRE2_UTF, &errorCode,
                                          &errorOffset, nullptr));
        if (!pattern->code) {
            PCRE2_UCHAR reason[256];
            pcre2_get_error_message(errorCode, reason, sizeof reason);
            throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument,
                                                  "invalid label filter " + text + ": " +
                                                      reinterpret_cast<const char*>(reason));
        }
        pattern->match.reset(pcre2_match_data_create_from_pattern(pattern->code.get(), nullptr));
        patterns_.push_back(std::move(pattern));
    }
}

// Defined here because destroying the pointers needs Pattern complete.
LabelFilters::~LabelFilters() = default;

bool LabelFilters::match(const pallinor::Json& labels) const {
    for (const auto& pattern : patterns_) {
        const std::string value = labels.is_object() && labels.contains(pattern->key)
                                      ? labels[pattern->key].get<std::string>()
                                      : std::string();
        // Negative results cover both no match and errors such as invalid UTF-8; either rejects
        // the labels.
        if (pcre2_match(pattern->code.get(), reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0, 0,
                        pattern->match.get(), nullptr) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace fakeservices
