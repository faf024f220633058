// TerminalColumns: how many columns of a monospaced grid a character takes, as a terminal counts them: East
// Asian wide and full-width characters two, combining marks and other zero-width characters none, controls
// none, everything else one; a tab moves on to the next multiple of eight. Pure and thread-safe.
//   characterColumns(U'\u4E2D');   // 2
//   columnAfter(U'\t', 3);         // 8
#pragma once

#include <cstdint>
#include <string_view>

namespace pallinor {

int characterColumns(char32_t point);

// The column after `point` drawn at `column`.
std::uint32_t columnAfter(char32_t point, std::uint32_t column);

// The column after the UTF-8 text drawn from `column`; a character cut off at the end counts nothing.
std::uint32_t columnAfter(std::string_view text, std::uint32_t column);

} // namespace pallinor
