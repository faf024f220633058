#include "app/model/ANSIText.h"

#include <cstdint>
#include <utility>

#include "app/base/Utf8.h"
#include "app/base/DecimalInteger.h"

namespace pallinor {
namespace {

constexpr char32_t escape = 0x1B;

void append(ANSIText::Line& line, std::string_view text, const ANSIText::Style& style) {
    if (text.empty()) {
        return;
    }
    if (!line.runs.empty() && line.runs.back().style == style) {
        line.runs.back().text.append(text);
    } else {
        line.runs.push_back({std::string(text), style});
    }
}

bool isPrinted(char32_t c) {
    return c == U'\t' || (c >= 0x20 && !(c >= 0x7F && c <= 0x9F));
}

bool isStringControlIntroducer(char32_t c) {
    return c == U'P' || c == U'X' || c == U']' || c == U'^' || c == U'_';
}

bool isC1StringControl(char32_t c) {
    return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F;
}

bool isIntermediate(char32_t c) {
    return c >= 0x20 && c <= 0x2F;
}

// An empty piece counts as 0; one piece that is not a number voids the whole sequence.
std::optional<std::vector<std::int64_t>> sgrNumbers(std::string_view parameters) {
    std::vector<std::int64_t> numbers;
    while (true) {
        const std::size_t semicolon = parameters.find(';');
        const std::string_view piece = parameters.substr(0, semicolon);
        const auto number = piece.empty() ? std::optional<std::int64_t>(0) : parseDecimalInteger(piece);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
        if (semicolon == std::string_view::npos) {
            return numbers;
        }
        parameters.remove_prefix(semicolon + 1);
    }
}

bool isByte(std::int64_t value) {
    return value >= 0 && value <= 255;
}

void applySGR(std::string_view parameters, ANSIText::Style& style) {
    const auto numbers = sgrNumbers(parameters);
    if (!numbers) {
        return;
    }
    const std::vector<std::int64_t>& n = *numbers;
    std::size_t k = 0;
    while (k < n.size()) {
        const std::int64_t code = n[k];
        if (code == 38 || code == 48) {
            std::optional<ANSIColor>& target = code == 38 ? style.foreground : style.background;
            if (k + 1 >= n.size()) {
                return;
            }
            const std::int64_t mode = n[k + 1];
            if (mode == 5) {
                if (k + 2 >= n.size()) {
                    return;
                }
                if (isByte(n[k + 2])) {
                    target = ANSIColor::indexed(static_cast<int>(n[k + 2]));
                }
                k += 3;
            } else if (mode == 2) {
                if (k + 4 >= n.size()) {
                    return;
                }
                if (isByte(n[k + 2]) && isByte(n[k + 3]) && isByte(n[k + 4])) {
                    target = ANSIColor::rgb(static_cast<int>(n[k + 2]), static_cast<int>(n[k + 3]),
                                            static_cast<int>(n[k + 4]));
                }
                k += 5;
            } else {
                k += 2; // an unknown mode is consumed alone; what follows is read as a new code
            }
            continue;
        }
        if (code == 0) {
            style = {};
        } else if (code == 1) {
            style.isBold = true;
        } else if (code == 3) {
            style.isItalic = true;
        } else if (code == 4) {
            style.isUnderlined = true;
        } else if (code == 22) {
            style.isBold = false;
        } else if (code == 23) {
            style.isItalic = false;
        } else if (code == 24) {
            style.isUnderlined = false;
        } else if (code >= 30 && code <= 37) {
            style.foreground = ANSIColor::indexed(static_cast<int>(code - 30));
        } else if (code == 39) {
            style.foreground.reset();
        } else if (code >= 40 && code <= 47) {
            style.background = ANSIColor::indexed(static_cast<int>(code - 40));
        } else if (code == 49) {
            style.background.reset();
        } else if (code >= 90 && code <= 97) {
            style.foreground = ANSIColor::indexed(static_cast<int>(code - 82));
        } else if (code >= 100 && code <= 107) {
            style.background = ANSIColor::indexed(static_cast<int>(code - 92));
        }
        ++k;
    }
}

class Parser {
public:
    explicit Parser(std::string_view text)
        : text_(text) {
        lines_.emplace_back();
    }

    std::vector<ANSIText::Line> parse() && {
        while (index_ < text_.size()) {
            const auto [c, length] = scalarAt(index_);
            if (isPrinted(c)) {
                appendPrintedSpan();
            } else if (c == U'\n') {
                lines_.emplace_back();
                index_ += length;
            } else if (c == escape) {
                escapeSequence(index_ + length);
            } else if (isC1StringControl(c)) {
                skipStringControl(index_ + length);
            } else if (c == 0x9B) {
                controlSequence(index_ + length);
            } else {
                index_ += length; // every other control is dropped
            }
        }
        return std::move(lines_);
    }

private:
    struct Scalar {
        char32_t value;
        std::size_t length;
    };

    // The text is well-formed UTF-8 here, repaired before parsing.
    Scalar scalarAt(std::size_t at) const {
        const auto byte = static_cast<unsigned char>(text_[at]);
        if (byte < 0x80) {
            return {byte, 1};
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        char32_t value = byte & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            value = (value << 6) | (static_cast<unsigned char>(text_[at + i]) & 0x3F);
        }
        return {value, length};
    }

    // Printed scalars between two controls go into the line as one piece instead of one by one.
    void appendPrintedSpan() {
        const std::size_t start = index_;
        while (index_ < text_.size()) {
            const Scalar s = scalarAt(index_);
            if (!isPrinted(s.value)) {
                break;
            }
            index_ += s.length;
        }
        append(lines_.back(), text_.substr(start, index_ - start), style_);
    }

    void escapeSequence(std::size_t next) {
        if (next >= text_.size()) {
            index_ = text_.size();
            return;
        }
        const Scalar e = scalarAt(next);
        if (isStringControlIntroducer(e.value)) {
            skipStringControl(next + e.length);
        } else if (e.value == U'[') {
            controlSequence(next + e.length);
        } else if (isIntermediate(e.value)) {
            std::size_t at = next + e.length;
            while (at < text_.size() && isIntermediate(scalarAt(at).value)) {
                ++at;
            }
            index_ = at < text_.size() ? at + scalarAt(at).length : at;
        } else {
            index_ = next + e.length;
        }
    }

    // Everything up to the final byte (U+0040 to U+007E) belongs to the sequence; only SGR ('m') has an effect.
    void controlSequence(std::size_t parametersStart) {
        std::size_t at = parametersStart;
        while (at < text_.size()) {
            const Scalar s = scalarAt(at);
            if (s.value >= 0x40 && s.value <= 0x7E) {
                if (s.value == U'm') {
                    applySGR(text_.substr(parametersStart, at - parametersStart), style_);
                }
                index_ = at + s.length;
                return;
            }
            at += s.length;
        }
        index_ = text_.size();
    }

    // A string control ends after a bell, U+009C or escape-backslash; without one it runs to the end.
    void skipStringControl(std::size_t start) {
        std::size_t at = start;
        while (at < text_.size()) {
            const Scalar s = scalarAt(at);
            if (s.value == 0x07 || s.value == 0x9C) {
                index_ = at + s.length;
                return;
            }
            if (s.value == escape && at + 1 < text_.size() && text_[at + 1] == '\\') {
                index_ = at + 2;
                return;
            }
            at += s.length;
        }
        index_ = text_.size();
    }

    std::string_view text_;
    std::size_t index_ = 0;
    ANSIText::Style style_;
    std::vector<ANSIText::Line> lines_;
};

} // namespace

std::string ANSIText::Line::plainText() const {
    std::string text;
    for (const Run& run : runs) {
        text += run.text;
    }
    return text;
}

ANSIText ANSIText::parse(std::string_view text) {
    const std::string repaired = decodeUtf8Lossy(text);
    return {Parser(repaired).parse()};
}

} // namespace pallinor
