#include "app/model/LogDocument.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/base/Utf8.h"
#include "app/model/TerminalColumns.h"

namespace pallinor {
namespace {

// The style as one number, so looking it up costs a hash of a word.
std::uint64_t colourKey(const std::optional<ANSIColor>& colour) {
    if (!colour) {
        return 0;
    }
    if (const auto* indexed = std::get_if<ANSIColor::Indexed>(&colour->value)) {
        return (std::uint64_t{1} << 24) | static_cast<std::uint64_t>(indexed->index & 0xFF);
    }
    const auto& rgb = std::get<ANSIColor::RGB>(colour->value);
    return (std::uint64_t{2} << 24) |
           static_cast<std::uint64_t>(((rgb.red & 0xFF) << 16) | ((rgb.green & 0xFF) << 8) | (rgb.blue & 0xFF));
}

std::uint64_t styleKey(const ANSIText::Style& style) {
    return colourKey(style.foreground) | (colourKey(style.background) << 26) | (std::uint64_t{style.isBold} << 52) |
           (std::uint64_t{style.isItalic} << 53) | (std::uint64_t{style.isUnderlined} << 54);
}

} // namespace

class LogDocument::Collector final : public ANSIParser::Sink {
public:
    Collector(LogDocument& document, std::string_view text)
        : document_(document)
        , text_(text) {}

    // Logs mostly switch between a colour and the plain style, so the last two styles are kept at hand.
    void printed(std::size_t begin, std::size_t end, const ANSIText::Style& style) override {
        std::uint32_t index = 0;
        if (recent_[0].known && recent_[0].style == style) {
            index = recent_[0].index;
        } else if (recent_[1].known && recent_[1].style == style) {
            index = recent_[1].index;
            std::swap(recent_[0], recent_[1]);
        } else {
            index = document_.styleIndex(style);
            recent_[1] = recent_[0];
            recent_[0] = {true, style, index};
        }
        document_.addPrinted(text_, begin, end, index);
    }

    void lineBreak(std::size_t at) override { document_.startLine(at + 1); }

private:
    LogDocument& document_;
    std::string_view text_;
    struct Recent {
        bool known = false;
        ANSIText::Style style;
        std::uint32_t index = 0;
    };
    Recent recent_[2];
};

LogDocument::LogDocument(Mode mode)
    : mode_(mode) {
    reset();
}

void LogDocument::reset() {
    parser_.reset();
    plainPosition_ = 0;
    lines_.assign(1, Line{0, 0, 0});
    runs_.clear();
    styles_.clear();
    styleIndexes_.clear();
    styleIndex({});
}

// Counting the line feeds first lets one allocation hold a long text's lines instead of a doubling series, whose
// copies and fresh pages cost more than the count.
void LogDocument::reserveFor(std::string_view newBytes) {
    const auto feeds = static_cast<std::size_t>(std::count(newBytes.begin(), newBytes.end(), '\n'));
    const auto grow = [](auto& vector, std::size_t needed) {
        if (needed > vector.capacity()) {
            vector.reserve(std::max(needed, vector.capacity() * 2));
        }
    };
    grow(lines_, lines_.size() + feeds + 1);
    grow(runs_, runs_.size() + 2 * feeds + 1);
}

void LogDocument::extend(std::string_view wholeText) {
    reserveFor(wholeText.substr(std::min(position(), wholeText.size())));
    if (mode_ == Mode::plain) {
        extendPlain(wholeText);
        return;
    }
    Collector collector(*this, wholeText);
    parser_.read(wholeText, collector, ANSIParser::TextEnd::mayGrow);
}

void LogDocument::extendPlain(std::string_view wholeText) {
    // A character cut off at the end waits for the rest of it.
    const std::size_t end = wholeText.size() - incompleteSequenceSuffixLength(wholeText);
    while (plainPosition_ < end) {
        const void* found = std::memchr(wholeText.data() + plainPosition_, '\n', end - plainPosition_);
        const std::size_t lineEnd =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - wholeText.data()) : end;
        if (lineEnd > plainPosition_) {
            addPrinted(wholeText, plainPosition_, lineEnd, 0);
        }
        plainPosition_ = lineEnd;
        if (found) {
            startLine(lineEnd + 1);
            plainPosition_ = lineEnd + 1;
        }
    }
}

void LogDocument::addPrinted(std::string_view wholeText, std::size_t begin, std::size_t end, std::uint32_t style) {
    Line& line = lines_.back();
    line.columns = columnAfter(wholeText.substr(begin, end - begin), line.columns);
    const auto offset = static_cast<std::uint32_t>(begin - line.begin);
    const auto length = static_cast<std::uint32_t>(end - begin);
    if (runs_.size() > line.firstRun) {
        StyleRun& last = runs_.back();
        if (last.style == style && last.begin + last.length == offset) {
            last.length += length;
            return;
        }
    }
    runs_.push_back({offset, length, style});
}

void LogDocument::startLine(std::size_t begin) {
    lines_.push_back({begin, static_cast<std::uint32_t>(runs_.size()), 0});
}

std::uint32_t LogDocument::styleIndex(const ANSIText::Style& style) {
    const auto [found, inserted] =
        styleIndexes_.try_emplace(styleKey(style), static_cast<std::uint32_t>(styles_.size()));
    if (inserted) {
        styles_.push_back(style);
    }
    return found->second;
}

std::size_t LogDocument::position() const {
    return mode_ == Mode::plain ? plainPosition_ : parser_.position();
}

LogDocument::LineRange LogDocument::line(std::size_t index) const {
    const Line& line = lines_[index];
    const bool isLast = index + 1 == lines_.size();
    const std::size_t end = isLast ? std::max<std::size_t>(position(), line.begin) : lines_[index + 1].begin - 1;
    const std::size_t runsEnd = isLast ? runs_.size() : lines_[index + 1].firstRun;
    return {static_cast<std::size_t>(line.begin), end, line.columns,
            std::span<const StyleRun>(runs_.data() + line.firstRun, runsEnd - line.firstRun)};
}

void LogDocument::shownText(std::string_view wholeText, std::size_t index, std::string& out) const {
    out.clear();
    const LineRange range = line(index);
    for (const StyleRun& run : range.runs) {
        out.append(wholeText.substr(range.begin + run.begin, run.length));
    }
}

} // namespace pallinor
