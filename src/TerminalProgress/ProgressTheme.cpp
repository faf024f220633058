/*
 * Supplies the built-in glyphs and picks a spinner frame by tick, wrapping round at the end of the
 * list.
 */
#include "TerminalProgress/ProgressTheme.h"

namespace TerminalProgress {

std::string ProgressTheme::getSpinnerIcon(std::uint64_t tick) const {
    const std::vector<std::string>& frames = spinner();
    // The empty check also prevents a modulo by zero.
    return frames.empty() ? std::string() : frames[tick % frames.size()];
}

const std::vector<std::string>& DefaultProgressTheme::spinner() const {
    // Static, since callers receive a reference that must outlive the call.
    static const std::vector<std::string> frames{"\u280B", "\u2819", "\u2839", "\u2838", "\u283C",
                                                 "\u2834", "\u2826", "\u2827", "\u2807", "\u280F"};
    return frames;
}

const std::string& DefaultProgressTheme::bar() const {
    static const std::string fill = "\u2588";
    return fill;
}

const std::string& DefaultProgressTheme::done() const {
    static const std::string mark = "\u2714";
    return mark;
}

} // namespace TerminalProgress
