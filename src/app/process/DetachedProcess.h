// startDetached: starts a program that outlives the caller and is never waited for (a terminal window).
// The program runs in a session of its own with this process's environment and standard streams, and no
// other descriptor of ours. It is started through an intermediate child that exits at once, so init adopts
// and reaps it and no zombie is left behind. Blocks only until the program has been exec'd; throws
// std::system_error when it cannot be (not found, not executable). Safe to call from any thread.
//   startDetached({"/usr/bin/xterm", "-e", "bash", "-c", "top; exec bash"});
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace pallinor {

// `arguments[0]` is the absolute path of the program; returns its process id.
pid_t startDetached(const std::vector<std::string>& arguments);

} // namespace pallinor
