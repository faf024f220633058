/*
 * Indexes a log text that grows at its end: where each line begins, which stretches are shown in
 * which style, and how many columns a line takes. extend gets the whole text so far; plain mode
 * looks for line feeds itself, the other mode has the ANSI parser report to a Collector. Both end
 * in addPrinted and startLine, which append to one packed byte array that line and the run
 * iterator decode. Only offsets are kept, so shownText needs the text that was given to extend.
 * Call reset before turning to a different text.
 */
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
    // Bits 24 and 25 tell the form: 0 for no colour, 1 for an index, 2 for RGB. Index 0, black and
    // no colour thus stay apart. RGB 255, 0, 0 gives 0x2FF0000, and no key needs more than 26
    // bits.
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
    // The foreground takes bits 0 to 25, the background 26 to 51 and the flags 52 to 54, without
    // overlap. A new field in the style needs a bit of its own here, or styles differing only in
    // it would share an index.
    return colourKey(style.foreground) | (colourKey(style.background) << 26) | (std::uint64_t{style.isBold} << 52) |
           (std::uint64_t{style.isItalic} << 53) | (std::uint64_t{style.isUnderlined} << 54);
}

} // namespace

// Passes the parser's reports on to the document. Each extend makes its own, so the remembered
// style indexes cannot outlive a reset, which numbers the styles afresh.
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
            // The style just used moves to the front. Output alternating between red and plain
            // hits one of the two slots each time after the first lookups.
            std::swap(recent_[0], recent_[1]);
        } else {
            index = document_.styleIndex(style);
            recent_[1] = recent_[0];
            recent_[0] = {true, style, index};
        }
        document_.addPrinted(text_, begin, end, index);
    }

    // The next line begins just after the line feed, which is one byte.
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

// The lines must be cleared before startLine, which would otherwise close the old last line by
// appending its columns. The document always has at least one line, even for an empty text.
void LogDocument::reset() {
    parser_.reset();
    plainPosition_ = 0;
    lines_.clear();
    lineBegins_.clear();
    lineRunStarts_.clear();
    runBytes_.clear();
    startLine(0);
    styles_.clear();
    styleIndexes_.clear();
    // Registers the plain style first, so that it gets index 0, the number extendPlain passes.
    styleIndex({});
}

void LogDocument::extend(std::string_view wholeText) {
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
        // An empty line gets no run, only its entry in the line table.
        if (lineEnd > plainPosition_) {
            addPrinted(wholeText, plainPosition_, lineEnd, 0);
        }
        // The next call resumes here. If the line was unfinished, its continuation arrives as
        // another piece, which addPrinted joins to the run.
        plainPosition_ = lineEnd;
        if (found) {
            startLine(lineEnd + 1);
            plainPosition_ = lineEnd + 1;
        }
    }
}

// Records a printed stretch as three numbers: the gap since the previous run's end, the style and
// the length. Offsets count from the start of the open line. A stretch that continues the last run
// in the same style only lengthens it: "ab" then "cd" becomes one run of length 4.
void LogDocument::addPrinted(std::string_view wholeText, std::size_t begin, std::size_t end, std::uint32_t style) {
    openLineColumns_ = columnAfter(wholeText.substr(begin, end - begin), openLineColumns_);
    const auto offset = static_cast<std::uint32_t>(begin - openLineBegin_);
    const auto length = static_cast<std::uint32_t>(end - begin);
    // lastRun_ may still describe an earlier line. Only bytes added since the open line began
    // prove that this line has a run.
    const bool hasRun = runBytes_.size() > openLineRuns_;
    const std::uint32_t lastEnd = hasRun ? lastRun_.begin + lastRun_.length : 0;
    if (hasRun && lastRun_.style == style && lastEnd == offset) {
        lastRun_.length += length;
        // The length is the last number written, so it can be cut off and written again, even when
        // it grows from one byte (127) to two (128).
        runBytes_.truncate(lastRunLengthAt_);
        appendNumber(lastRun_.length);
        return;
    }
    // Never negative as long as runs arrive in text order. The gap covers bytes that are not
    // shown.
    appendNumber(offset - lastEnd);
    appendNumber(style);
    lastRunLengthAt_ = runBytes_.size();
    appendNumber(length);
    lastRun_ = {offset, length, style};
}

// Writes seven bits per byte, lowest first, with the high bit set on all but the last byte: 300
// becomes 0xAC 0x02.
void LogDocument::appendNumber(std::uint32_t value) {
    while (value >= 0x80) {
        runBytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    runBytes_.push_back(static_cast<std::uint8_t>(value));
}

void LogDocument::startLine(std::size_t begin) {
    // A finished line's record ends with its column count, written only now because the count
    // grows while the line is open. The very first line has none to close.
    if (!lines_.empty()) {
        appendNumber(openLineColumns_);
    }
    const std::size_t index = lines_.size();
    // The full positions go to the two helpers because the line table keeps only their low 32
    // bits; lineBegin and lineRuns restore the rest through widen. The run start is taken after
    // the columns were appended, so it points past the previous record.
    lineBegins_.note(index, begin);
    lineRunStarts_.note(index, runBytes_.size());
    lines_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(runBytes_.size())});
    openLineBegin_ = begin;
    openLineRuns_ = runBytes_.size();
    openLineColumns_ = 0;
}

std::size_t LogDocument::lineBegin(std::size_t index) const {
    return lineBegins_.widen(index, lines_[index].begin);
}

std::size_t LogDocument::lineRuns(std::size_t index) const {
    return lineRunStarts_.widen(index, lines_[index].runs);
}

std::uint32_t LogDocument::styleIndex(const ANSIText::Style& style) {
    // The next free index is offered along with the key and kept only if the key is new, so the
    // map's numbers match the positions in styles_.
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
    const std::size_t begin = lineBegin(index);
    // The last line is still open: its column count is not in the bytes yet and comes from the
    // member, and its text reaches as far as reading has got.
    if (index + 1 == lines_.size()) {
        return {begin, std::max(position(), begin), openLineColumns_, Runs(runBytes_, openLineRuns_, runBytes_.size())};
    }
    const std::size_t runsBegin = lineRuns(index);
    const std::size_t recordEnd = lineRuns(index + 1);
    // The columns' bytes: back from the record's last byte to just after the runs' last byte (below 0x80).
    std::size_t columnsAt = recordEnd - 1;
    while (columnsAt > runsBegin && runBytes_[columnsAt - 1] >= 0x80) {
        --columnsAt;
    }
    // For 200 columns the record ends in 0xC8 0x01: 0x48 is 72, plus 1 shifted by 7 is 128,
    // together 200.
    std::uint32_t columns = 0;
    for (std::size_t at = columnsAt, shift = 0; at < recordEnd; ++at, shift += 7) {
        columns |= static_cast<std::uint32_t>(runBytes_[at] & 0x7F) << shift;
    }
    // One less than the next line's beginning leaves out the line feed.
    return {begin, lineBegin(index + 1) - 1, columns, Runs(runBytes_, runsBegin, columnsAt)};
}

LogDocument::Runs::Iterator::Iterator(const RunBytes& bytes, std::size_t at, std::size_t end)
    : bytes_(&bytes)
    , at_(at)
    , next_(at)
    , end_(end) {
    // The first run is decoded at once, ready to be read. It has no predecessor, so its gap counts
    // from the start of the line.
    decode(0);
}

LogDocument::Runs::Iterator& LogDocument::Runs::Iterator::operator++() {
    // next_ was left just after the current run's numbers. After the last run at_ equals end_, and
    // decode leaves run_ unchanged.
    at_ = next_;
    decode(run_.begin + run_.length);
    return *this;
}

void LogDocument::Runs::Iterator::decode(std::uint32_t previousEnd) {
    if (at_ >= end_) {
        return;
    }
    const auto number = [this] {
        std::uint32_t value = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t byte = (*bytes_)[next_++];
            value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            if (byte < 0x80) {
                return value;
            }
        }
    };
    // The order must match addPrinted, and each call moves next_ on, so these stay separate
    // statements. With a previous end of 5, the bytes 2, 1, 3 give a run beginning at 7 with style
    // 1 and length 3.
    run_.begin = previousEnd + number();
    run_.style = number();
    run_.length = number();
}

void LogDocument::shownText(std::string_view wholeText, std::size_t index, std::string& out) const {
    out.clear();
    const LineRange range = line(index);
    // Bytes in the gaps between runs are left out. Run offsets count from the line, hence the
    // added line beginning.
    for (const StyleRun& run : range.runs) {
        out.append(wholeText.substr(range.begin + run.begin, run.length));
    }
}

} // namespace pallinor
