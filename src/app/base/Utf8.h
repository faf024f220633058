// Utf8: turning bytes from outside (command output, files, sockets) into valid UTF-8 text.
// Never fails: each maximal ill-formed subpart becomes one U+FFFD, as the Unicode standard recommends.
//   std::string text = pallinor::decodeUtf8Lossy("f\xFFo");   // "f\uFFFDo"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pallinor {

inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

std::string decodeUtf8Lossy(std::string_view bytes);
// The same for a buffer the caller gives up: handed back itself when it is already valid (the common case).
std::string repairUtf8(std::string bytes);

// The length of the longest prefix that is valid UTF-8 (the whole size when all of it is).
std::size_t validUtf8PrefixLength(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// The length of the well-formed sequence that starts at bytes[0]; 0 when it is ill-formed, and
// also 0 when it is cut short by the end of the input.
std::size_t wellFormedSequenceLength(std::string_view bytes);

// The number of bytes at the end of the input that begin a well-formed sequence which the input cuts
// short (0 to 3): a chunked reader keeps them for the next chunk instead of replacing them.
std::size_t incompleteSequenceSuffixLength(std::string_view bytes);

} // namespace pallinor
