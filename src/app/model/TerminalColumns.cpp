/*
 * Measures text on a terminal grid by decoding UTF-8 one character at a time and carrying the
 * column through each step, with tabs handled apart from ordinary widths.
 */
#include "app/model/TerminalColumns.h"

#include <utf8proc.h>

namespace pallinor {

int characterColumns(char32_t point) {
    // Covers the C0 controls, DEL and C1; a tab also gives 0 here, so only columnAfter knows tab
    // stops.
    if (point < 0x20 || (point >= 0x7F && point < 0xA0)) {
        return 0;
    }
    if (point < 0x7F) {
        return 1;
    }
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(point));
}

std::uint32_t columnAfter(char32_t point, std::uint32_t column) {
    if (point == U'\t') {
        // Column 3 gives (0 + 1) * 8 = 8, and column 8, already on a stop, gives 16.
        return (column / 8 + 1) * 8;
    }
    return column + static_cast<std::uint32_t>(characterColumns(point));
}

std::uint32_t columnAfter(std::string_view text, std::uint32_t column) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // Printable ASCII is one byte and one column, so it needs no decoding.
        if (byte >= 0x20 && byte < 0x7F) {
            ++column;
            ++at;
            continue;
        }
        utf8proc_int32_t point = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                                         static_cast<utf8proc_ssize_t>(text.size() - at), &point);
        if (length <= 0) {
            ++at; // a cut or broken byte takes no column
            continue;
        }
        column = columnAfter(static_cast<char32_t>(point), column);
        at += static_cast<std::size_t>(length);
    }
    return column;
}

} // namespace pallinor
