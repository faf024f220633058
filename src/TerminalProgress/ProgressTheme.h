// ProgressTheme: the glyphs a terminal progress bar draws with: the spinner's frames, the bar's fill and the mark
// shown when the work is done. DefaultProgressTheme is the built-in one (braille spinner, full block, check mark).
// Plain values, safe to share between threads.
//   DefaultProgressTheme theme;
//   theme.getSpinnerIcon(tick);   // "⠋" at 0, "⠏" at 9, "⠋" again at 10
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TerminalProgress {

class ProgressTheme {
public:
    virtual ~ProgressTheme() = default;

    virtual const std::vector<std::string>& spinner() const = 0;
    virtual const std::string& bar() const = 0;
    virtual const std::string& done() const = 0;

    // The frame at tick modulo the number of frames; a theme without frames gives the empty text.
    std::string getSpinnerIcon(std::uint64_t tick) const;
};

class DefaultProgressTheme final : public ProgressTheme {
public:
    const std::vector<std::string>& spinner() const override;
    const std::string& bar() const override;
    const std::string& done() const override;
};

} // namespace TerminalProgress
