// QuietWrite: writing to a descriptor that may be a pipe whose reader has gone (`pallinor | head -1`, a launcher
// that closed its end) without the process being killed by SIGPIPE, whatever the process's signal disposition:
// the signal is blocked in the calling thread for the write, and one it raised is taken back before returning.
// Goes on after interrupted and partial writes; stops at the first refusal. Thread-safe.
//   if (writeQuietly(STDOUT_FILENO, line) < line.size()) { /* the rest was refused; nothing more to do */ }
#pragma once

#include <cstddef>
#include <string_view>

namespace pallinor {

// The count of bytes written: all of them unless the descriptor refused the rest (EPIPE among others).
std::size_t writeQuietly(int descriptor, std::string_view bytes);

} // namespace pallinor
