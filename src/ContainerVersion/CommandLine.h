// CommandLine: the running executable's path: the path the program was started by (as given to execve), made
// absolute against the directory the process started in, symbolic links kept; the kernel's link to the
// executable when that path is unknown. Computed once; thread-safe; never fails.
//   CommandLine::executablePath().parent().parent();   // the install root of <prefix>/bin/<name>
#pragma once

#include "app/base/FilePath.h"

namespace ContainerVersion::CommandLine {

const pallinor::FilePath& executablePath();

} // namespace ContainerVersion::CommandLine
