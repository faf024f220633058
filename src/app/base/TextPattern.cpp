#include "app/base/TextPattern.h"

#include <re2/re2.h>
#include <stdexcept>

namespace pallinor {

TextPattern::TextPattern(std::string_view pattern, CaseSensitivity sensitivity) {
    RE2::Options options;
    options.set_log_errors(false);
    options.set_case_sensitive(sensitivity == CaseSensitivity::sensitive);
    compiled_ = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (!compiled_->ok()) {
        throw std::invalid_argument("invalid pattern \"" + std::string(pattern) + "\": " + compiled_->error());
    }
}

TextPattern::~TextPattern() = default;
TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;

bool TextPattern::matchesWhole(std::string_view text) const {
    return RE2::FullMatch(re2::StringPiece(text.data(), text.size()), *compiled_);
}

bool TextPattern::foundIn(std::string_view text) const {
    return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *compiled_);
}

const std::string& TextPattern::pattern() const {
    return compiled_->pattern();
}

} // namespace pallinor
