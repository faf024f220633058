// throwErrno: a failed system call reported as std::system_error with the call's name and the current errno.
//   if (::tcgetattr(fd, &attributes) != 0) {
//       Cofferly::throwErrno("tcgetattr");
//   }
#pragma once

#include <cerrno>
#include <system_error>

namespace Cofferly {

[[noreturn]] inline void throwErrno(const char* call) {
    throw std::system_error(errno, std::generic_category(), call);
}

} // namespace Cofferly
