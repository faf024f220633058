// LogDocument: an index of a UTF-8 log that it does not own, read as it grows. Each line is a byte range of the
// text with compact style runs (the bytes shown, by style; escape sequences are the gaps between them) and its
// width in terminal columns. extend() reads only the bytes after its last position, so a text appended in
// place costs only its new bytes; an unfinished escape sequence or character waits for the next call. In plain
// mode every byte is text and only line feeds split it. Not thread-safe; lines are at most 4 GiB.
//   LogDocument document(LogDocument::Mode::ansi);
//   document.extend(state.logsOutput());          // after every append, with the whole text
//   document.line(0).runs[0].style;               // an index for document.style()
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/model/ANSIParser.h"
#include "app/model/ANSIText.h"

namespace pallinor {

class LogDocument {
public:
    enum class Mode { ansi, plain };

    struct StyleRun {
        std::uint32_t begin; // from the line's first byte
        std::uint32_t length;
        std::uint32_t style;
    };

    struct LineRange {
        std::size_t begin;
        std::size_t end; // the line feed's byte, or the end of what was read
        std::uint32_t columns;
        std::span<const StyleRun> runs; // in order, none empty, none overlapping
    };

    explicit LogDocument(Mode mode = Mode::ansi);

    Mode mode() const { return mode_; }
    // Reads the bytes of `wholeText` after the last position; the bytes before it must be those read before.
    void extend(std::string_view wholeText);
    // Forgets everything read, for a text that was replaced.
    void reset();

    // At least one line; the last one is still open.
    std::size_t lineCount() const { return lines_.size(); }
    LineRange line(std::size_t index) const;
    const ANSIText::Style& style(std::uint32_t index) const { return styles_[index]; }
    // The bytes read so far.
    std::size_t position() const;

    // The line's shown bytes, its runs joined, in place of `out`.
    void shownText(std::string_view wholeText, std::size_t index, std::string& out) const;

private:
    struct Line {
        std::uint64_t begin;
        std::uint32_t firstRun;
        std::uint32_t columns;
    };
    class Collector;

    void reserveFor(std::string_view newBytes);
    void extendPlain(std::string_view wholeText);
    void addPrinted(std::string_view wholeText, std::size_t begin, std::size_t end, std::uint32_t style);
    void startLine(std::size_t begin);
    std::uint32_t styleIndex(const ANSIText::Style& style);

    Mode mode_;
    ANSIParser parser_;
    std::size_t plainPosition_ = 0;
    std::vector<Line> lines_;
    std::vector<StyleRun> runs_;
    std::vector<ANSIText::Style> styles_;
    std::unordered_map<std::uint64_t, std::uint32_t> styleIndexes_;
};

} // namespace pallinor
