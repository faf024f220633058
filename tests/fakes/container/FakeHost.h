// FakeHost: what the fake `container` needs of the host: SIGTERM as a flag that long-running commands poll,
// interruptible sleeps, running a host command (passed through or captured), and the pid file that proves
// to tests a long-running invocation has ended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fakecontainer {

// Installs the SIGTERM handler; a terminated invocation ends through endOnTermination().
void watchTermination();
bool terminationRequested();
// Removes the pid file, then dies of SIGTERM as a real command would.
[[noreturn]] void endOnTermination();

// Sleeps, ending the invocation early when SIGTERM arrives.
void sleepMilliseconds(long milliseconds);

// pids/<pid>, created now and removed at any exit of the invocation.
void registerLongRunning(const std::filesystem::path& stateDirectory);

struct Captured {
    std::string out;
    std::string err;
    int status = 0;
};

// Both run `argv` (a PATH search) in `directory`; SIGTERM to the fake is passed on to the child.
int runPassingThrough(const std::vector<std::string>& argv, const std::filesystem::path& directory);
Captured runCapturing(const std::vector<std::string>& argv, const std::filesystem::path& directory);

} // namespace fakecontainer
