// LogDocument: an index of a UTF-8 log that it does not own, read as it grows. Each line is a byte range of the
// text with style runs (the bytes shown, by style; escape sequences are the gaps between them) and its width in
// terminal columns. extend() reads only the bytes after its last position, so a text appended in place costs
// only its new bytes; an unfinished escape sequence or character waits for the next call. In plain mode every
// byte is text and only line feeds split it. The index stays small beside its text (about 15 bytes a line of
// a typical coloured log): a line is two 32-bit words, and its runs and width are coded in a few bytes, decoded
// as they are walked. Not thread-safe; lines are at most 4 GiB.
//   LogDocument document(LogDocument::Mode::ansi);
//   document.extend(state.logsOutput());          // after every append, with the whole text
//   document.line(0).runs[0].style;               // an index for document.style()
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/base/BlockArray.h"
#include "app/base/WideOffsets.h"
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

    using RunBytes = BlockArray<std::uint8_t, 16384>;

    // The runs of one line, in order, none empty, none overlapping; valid until the document next changes.
    class Runs {
    public:
        class Iterator {
        public:
            using value_type = StyleRun;
            using difference_type = std::ptrdiff_t;

            const StyleRun& operator*() const { return run_; }
            const StyleRun* operator->() const { return &run_; }
            Iterator& operator++();
            bool operator==(const Iterator& other) const { return at_ == other.at_; }

        private:
            friend class Runs;
            Iterator(const RunBytes& bytes, std::size_t at, std::size_t end);
            void decode(std::uint32_t previousEnd);

            const RunBytes* bytes_;
            std::size_t at_;
            std::size_t next_;
            std::size_t end_;
            StyleRun run_{};
        };

        Runs(const RunBytes& bytes, std::size_t from, std::size_t to)
            : bytes_(&bytes)
            , from_(from)
            , to_(to) {}

        Iterator begin() const { return {*bytes_, from_, to_}; }
        Iterator end() const { return {*bytes_, to_, to_}; }
        bool empty() const { return from_ == to_; }

    private:
        const RunBytes* bytes_;
        std::size_t from_;
        std::size_t to_;
    };

    struct LineRange {
        std::size_t begin;
        std::size_t end; // the line feed's byte, or the end of what was read
        std::uint32_t columns;
        Runs runs;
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
    // The low words of the line's first byte and of where its runs are coded; WideOffsets keep the high ones.
    struct Line {
        std::uint32_t begin;
        std::uint32_t runs;
    };
    class Collector;

    void extendPlain(std::string_view wholeText);
    void addPrinted(std::string_view wholeText, std::size_t begin, std::size_t end, std::uint32_t style);
    void appendNumber(std::uint32_t value);
    void startLine(std::size_t begin);
    std::size_t lineBegin(std::size_t index) const;
    std::size_t lineRuns(std::size_t index) const;
    std::uint32_t styleIndex(const ANSIText::Style& style);

    Mode mode_;
    ANSIParser parser_;
    std::size_t plainPosition_ = 0;
    BlockArray<Line, 1024> lines_;
    WideOffsets lineBegins_;
    WideOffsets lineRunStarts_;
    // Per line, each run as three numbers of 7 bits a byte: its gap after the run before (or the line's start),
    // its style and its length, the length last so that a run the next bytes continue grows in place; then, once
    // the line is closed, its columns. A number's last byte is below 0x80, so the columns are found from the
    // line's end backwards.
    RunBytes runBytes_;
    // The open (last) line: its first byte, where its runs begin, its columns, its last run and where that run's
    // length is.
    std::size_t openLineBegin_ = 0;
    std::size_t openLineRuns_ = 0;
    std::uint32_t openLineColumns_ = 0;
    StyleRun lastRun_{};
    std::size_t lastRunLengthAt_ = 0;
    std::vector<ANSIText::Style> styles_;
    std::unordered_map<std::uint64_t, std::uint32_t> styleIndexes_;
};

} // namespace pallinor
