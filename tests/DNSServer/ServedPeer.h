// ServedPeer: a server process a test starts (our serving executable, dnsmasq) and stops by its own pid with
// SIGTERM when it goes, waiting for it to end.
//   ServedPeer dnsmasq({"/usr/sbin/dnsmasq", "--no-daemon", ...});
#pragma once

#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

extern char** environ;

namespace DNSServer::test {

class ServedPeer {
public:
    explicit ServedPeer(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << arguments[0];
            pid_ = -1;
        }
    }
    ~ServedPeer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    ServedPeer(const ServedPeer&) = delete;
    ServedPeer& operator=(const ServedPeer&) = delete;

private:
    pid_t pid_ = -1;
};

} // namespace DNSServer::test
