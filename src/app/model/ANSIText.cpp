/*
 * Turns a complete log text into styled lines in a single pass. The parser only reports byte
 * offsets, and the collector cuts those spans out of the text and copies them into the last line.
 */
#include "app/model/ANSIText.h"

#include <utility>

#include "app/base/Utf8.h"
#include "app/model/ANSIParser.h"

namespace pallinor {
namespace {

class LineCollector final : public ANSIParser::Sink {
public:
    explicit LineCollector(std::string_view text)
        : text_(text) {
        // The first line exists before reading starts, so printed can use back(), and empty text
        // yields one empty line; "a\n" yields two.
        lines_.emplace_back();
    }

    void printed(std::size_t begin, std::size_t end, const ANSIText::Style& style) override {
        ANSIText::Line& line = lines_.back();
        const std::string_view piece = text_.substr(begin, end - begin);
        // A dropped control can split text without changing its style; joining the pieces keeps
        // neighbouring runs different.
        if (!line.runs.empty() && line.runs.back().style == style) {
            line.runs.back().text.append(piece);
        } else {
            line.runs.push_back({std::string(piece), style});
        }
    }

    void lineBreak(std::size_t) override { lines_.emplace_back(); }

    std::vector<ANSIText::Line> take() && { return std::move(lines_); }

private:
    std::string_view text_;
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
    // Must outlive the collector, which keeps only a view, and be the very text the parser reads,
    // since offsets count repaired bytes.
    const std::string repaired = decodeUtf8Lossy(text);
    LineCollector collector(repaired);
    ANSIParser parser;
    parser.read(repaired, collector, ANSIParser::TextEnd::final);
    return {std::move(collector).take()};
}

} // namespace pallinor
