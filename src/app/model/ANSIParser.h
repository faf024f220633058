// ANSIParser: the one reader of terminal escape sequences, resumable. It reads a text from where it last
// stopped and reports each printed span and each line feed to a sink, by byte offsets into that text; it keeps
// the current style and any sequence not yet ended, so a text that grows in place is read once. Colours, bold,
// italic and underline set by SGR sequences change the style; every other control is dropped. The text must be
// well-formed UTF-8 up to its end, where a character may be cut off while the text can still grow.
//   ANSIParser parser;
//   parser.read(text, sink, ANSIParser::TextEnd::mayGrow);   // later: the same text, longer
#pragma once

#include <cstddef>
#include <string_view>

#include "app/model/ANSIText.h"

namespace pallinor {

class ANSIParser {
public:
    class Sink {
    public:
        // The bytes [begin, end) of the text are shown in `style`; never empty.
        virtual void printed(std::size_t begin, std::size_t end, const ANSIText::Style& style) = 0;
        // The line feed at byte `at` ends a line.
        virtual void lineBreak(std::size_t at) = 0;

    protected:
        ~Sink() = default;
    };

    // Whether the text given is all there will be (an unfinished sequence then runs to its end, as a terminal
    // would drop it) or may still grow (an unfinished sequence or character waits for more).
    enum class TextEnd { final, mayGrow };

    // Reads `text` from the position where the last call stopped; earlier bytes must not have changed.
    void read(std::string_view text, Sink& sink, TextEnd end);
    // The bytes fully read; an unfinished sequence starts at or after it.
    std::size_t position() const { return position_; }
    void reset() { *this = ANSIParser(); }

private:
    enum class Pending { none, controlSequence, stringControl };
    struct Scalar {
        char32_t value;
        std::size_t length; // 0 when the text ends inside the character
    };

    static Scalar scalarAt(std::string_view text, std::size_t at);
    // Each returns false when the text ended before the element did.
    bool escapeSequence(std::string_view text, std::size_t next);
    bool controlSequence(std::string_view text);
    bool stringControl(std::string_view text);
    void printedSpan(std::string_view text, Sink& sink);

    std::size_t position_ = 0;
    ANSIText::Style style_;
    // An unfinished sequence: where its parameters start and how far it was scanned.
    Pending pending_ = Pending::none;
    std::size_t parametersStart_ = 0;
    std::size_t scanned_ = 0;
};

} // namespace pallinor
