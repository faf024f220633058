/*
 * Turns text with terminal control sequences into styled spans and line breaks, given to a sink as
 * offsets into the text. The read loop takes the scalar at the current position and passes control
 * to the printed span, the line break or the sequence handling; SGR sequences change the style
 * that later spans carry, and other sequences are dropped. Position, scan offset, pending state
 * and style outlast a call, so a sequence cut off at the end of the text is continued by the next
 * read. That read needs the earlier bytes at the same offsets, with new text appended.
 */
#include "app/model/ANSIParser.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "app/base/DecimalInteger.h"

namespace pallinor {
namespace {

constexpr char32_t escape = 0x1B;

// Tab is the one control that passes; DEL and the C1 controls up to U+009F are left out along with
// those below U+0020.
bool isPrinted(char32_t c) {
    return c == U'\t' || (c >= 0x20 && !(c >= 0x7F && c <= 0x9F));
}

bool isStringControlIntroducer(char32_t c) {
    return c == U'P' || c == U'X' || c == U']' || c == U'^' || c == U'_';
}

// The one-scalar forms of the introducers above, each 0x40 higher: ESC P (0x50) is also U+0090,
// and ESC ] (0x5D) is also U+009D.
bool isC1StringControl(char32_t c) {
    return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F;
}

bool isIntermediate(char32_t c) {
    return c >= 0x20 && c <= 0x2F;
}

// An empty piece counts as 0; one piece that is not a number voids the whole sequence.
bool readSGRNumbers(std::string_view parameters, std::vector<std::int64_t>& numbers) {
    numbers.clear();
    while (true) {
        const std::size_t semicolon = parameters.find(';');
        // Without a semicolon the piece is the whole rest. "1;" therefore gives 1 and 0, and empty
        // parameters give a single 0, which makes a bare ESC[m a reset.
        const std::string_view piece = parameters.substr(0, semicolon);
        const auto number = piece.empty() ? std::optional<std::int64_t>(0) : parseDecimalInteger(piece);
        if (!number) {
            return false;
        }
        numbers.push_back(*number);
        if (semicolon == std::string_view::npos) {
            return true;
        }
        parameters.remove_prefix(semicolon + 1);
    }
}

bool isByte(std::int64_t value) {
    return value >= 0 && value <= 255;
}

// The numbers are read in full before one is applied, so a malformed sequence leaves the style
// untouched. Codes then act from left to right: "1;;4" sets bold, resets the style through the
// empty piece and ends with underline alone.
void applySGR(std::string_view parameters, ANSIText::Style& style) {
    // One buffer per thread: a log has a sequence on nearly every line.
    thread_local std::vector<std::int64_t> n;
    if (!readSGRNumbers(parameters, n)) {
        return;
    }
    std::size_t k = 0;
    while (k < n.size()) {
        const std::int64_t code = n[k];
        if (code == 38 || code == 48) {
            std::optional<ANSIColor>& target = code == 38 ? style.foreground : style.background;
            // A colour selection without all its arguments ends the sequence; codes applied before
            // it stay in force.
            if (k + 1 >= n.size()) {
                return;
            }
            const std::int64_t mode = n[k + 1];
            if (mode == 5) {
                if (k + 2 >= n.size()) {
                    return;
                }
                // The three numbers are consumed even when the index is out of range: "38;5;300;1"
                // keeps the old colour and still sets bold, rather than reading 300 as a code of
                // its own.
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
            // The bright colours are entries 8 to 15 of the table: 90 - 82 = 8 and 97 - 82 = 15.
            // The background codes below reach the same entries with 100 - 92 and 107 - 92.
            style.foreground = ANSIColor::indexed(static_cast<int>(code - 82));
        } else if (code >= 100 && code <= 107) {
            style.background = ANSIColor::indexed(static_cast<int>(code - 92));
        }
        ++k;
    }
}

// Must agree with isPrinted for ASCII: read calls printedSpan on a scalar that isPrinted accepts,
// and if the span then refused it, the position would not move and the loop would not end.
bool isPrintedByte(unsigned char byte) {
    return byte == '\t' || (byte >= 0x20 && byte < 0x7F);
}

} // namespace

// Expects `at` inside the text and on the first byte of a well-formed UTF-8 scalar; the bytes are
// not validated. Length 0 means that the scalar is cut off by the end of the text.
ANSIParser::Scalar ANSIParser::scalarAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        return {byte, 1};
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    if (at + length > text.size()) {
        return {0, 0};
    }
    // The shift leaves just the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2,
    // 3 and 4. The bytes C2 9B give 0x02, then 0x02 << 6 | 0x1B = 0x9B.
    char32_t value = byte & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return {value, length};
}

void ANSIParser::read(std::string_view text, Sink& sink, TextEnd end) {
    bool complete = true;
    while (complete) {
        if (pending_ != Pending::none) {
            // On false pending_ stays set, so the next read goes straight back to the unfinished
            // sequence.
            complete = pending_ == Pending::controlSequence ? controlSequence(text) : stringControl(text);
            if (complete) {
                pending_ = Pending::none;
            }
            continue;
        }
        if (position_ >= text.size()) {
            return;
        }
        const Scalar c = scalarAt(text, position_);
        if (c.length == 0) {
            // A cut-off scalar is left unread until a later call brings its remaining bytes.
            complete = false;
        } else if (isPrinted(c.value)) {
            printedSpan(text, sink);
        } else if (c.value == U'\n') {
            sink.lineBreak(position_);
            position_ += c.length;
        } else if (c.value == escape) {
            complete = escapeSequence(text, position_ + c.length);
        } else if (isC1StringControl(c.value)) {
            pending_ = Pending::stringControl;
            scanned_ = position_ + c.length;
        } else if (c.value == 0x9B) {
            pending_ = Pending::controlSequence;
            parametersStart_ = scanned_ = position_ + c.length;
        } else {
            position_ += c.length; // every other control is dropped
        }
    }
    if (end == TextEnd::final) {
        // What was left unfinished is dropped, as a terminal would never finish it either.
        pending_ = Pending::none;
        // Also skips a cut-off scalar or a lone escape, neither of which sets pending_.
        position_ = text.size();
    }
}

// Printed scalars between two controls go to the sink as one span instead of one by one.
void ANSIParser::printedSpan(std::string_view text, Sink& sink) {
    const std::size_t start = position_;
    while (position_ < text.size()) {
        const auto byte = static_cast<unsigned char>(text[position_]);
        if (byte < 0x80) {
            if (!isPrintedByte(byte)) {
                break;
            }
            ++position_;
            continue;
        }
        const Scalar s = scalarAt(text, position_);
        // The span before a cut-off scalar is still sent; read then meets that scalar itself and
        // stops there.
        if (s.length == 0 || !isPrinted(s.value)) {
            break;
        }
        position_ += s.length;
    }
    sink.printed(start, position_, style_);
}

// Returns false when the text ends too early, with position_ still on the introducing escape, so
// the next read starts this sequence again from there.
bool ANSIParser::escapeSequence(std::string_view text, std::size_t next) {
    if (next >= text.size()) {
        return false;
    }
    const Scalar e = scalarAt(text, next);
    if (e.length == 0) {
        return false;
    }
    if (isStringControlIntroducer(e.value)) {
        // position_ does not move here. Returning true keeps the loop in read going, which finds
        // pending_ set and scans on from scanned_.
        pending_ = Pending::stringControl;
        scanned_ = next + e.length;
    } else if (e.value == U'[') {
        pending_ = Pending::controlSequence;
        parametersStart_ = scanned_ = next + e.length;
    } else if (isIntermediate(e.value)) {
        std::size_t at = next + e.length;
        // Intermediates are ASCII, so testing single bytes is enough. The scalar after them ends
        // the sequence: ESC ( B is dropped as three bytes.
        while (at < text.size() && isIntermediate(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        const Scalar last = at < text.size() ? scalarAt(text, at) : Scalar{0, 0};
        if (last.length == 0) {
            return false;
        }
        position_ = at + last.length;
    } else {
        position_ = next + e.length;
    }
    return true;
}

// Everything up to the final byte (U+0040 to U+007E) belongs to the sequence; only SGR ('m') has an effect.
bool ANSIParser::controlSequence(std::string_view text) {
    std::size_t at = scanned_;
    while (at < text.size()) {
        const Scalar s = scalarAt(text, at);
        if (s.length == 0) {
            break;
        }
        if (s.value >= 0x40 && s.value <= 0x7E) {
            if (s.value == U'm') {
                // The parameters lie between the introducer and the final byte: ESC[1;31m passes
                // "1;31".
                applySGR(text.substr(parametersStart_, at - parametersStart_), style_);
            }
            position_ = at + s.length;
            return true;
        }
        at += s.length;
    }
    // Keeps the place reached, so a long sequence that arrives in pieces is not scanned from its
    // start each time.
    scanned_ = at;
    return false;
}

// A string control ends after a bell, U+009C or escape-backslash; an escape last in the text waits for the
// byte after it.
bool ANSIParser::stringControl(std::string_view text) {
    std::size_t at = scanned_;
    while (at < text.size()) {
        const Scalar s = scalarAt(text, at);
        if (s.length == 0) {
            break;
        }
        if (s.value == 0x07 || s.value == 0x9C) {
            position_ = at + s.length;
            return true;
        }
        if (s.value == escape) {
            if (at + 1 >= text.size()) {
                break;
            }
            if (text[at + 1] == '\\') {
                position_ = at + 2;
                return true;
            }
        }
        // An escape followed by something other than a backslash counts as content of the string
        // and is passed over.
        at += s.length;
    }
    // After a break this is the offset of the cut-off scalar or the last escape, which is then
    // examined again together with the bytes that follow it.
    scanned_ = at;
    return false;
}

} // namespace pallinor
