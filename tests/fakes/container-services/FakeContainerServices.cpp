// pallinor-fake-container-services: the fake container services out of process, for tests that need them to
// outlive or die apart from the test (a restart, SIGKILL).
//   pallinor-fake-container-services --socket-dir D --state S [--services api,images,machine]
// SIGTERM or SIGINT ends it cleanly: every request is ended and every socket removed; it exits 0.
#include "FakeServiceHost.h"

#include <csignal>
#include <cstdio>
#include <sstream>

int main(int argc, char** argv) {
    // First of all: a write to a pipe whose reader has gone (`| head -1`) must fail with EPIPE, not end us.
    std::signal(SIGPIPE, SIG_IGN);
    std::string socketDirectory;
    std::string stateDirectory;
    std::vector<std::string> services = fakeservices::FakeServiceHost::allServices();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--socket-dir") {
            socketDirectory = argv[i + 1];
        } else if (option == "--state") {
            stateDirectory = argv[i + 1];
        } else if (option == "--services") {
            services.clear();
            std::stringstream names(argv[i + 1]);
            for (std::string name; std::getline(names, name, ',');) {
                services.push_back(name);
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 64;
        }
    }
    if (socketDirectory.empty() || stateDirectory.empty() || argc % 2 == 0) {
        std::fputs("usage: pallinor-fake-container-services --socket-dir D --state S [--services api,images,machine]\n",
                   stderr);
        return 64;
    }
    // Blocked before any thread starts, so every thread inherits the mask and sigwait alone receives them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    try {
        fakeservices::FakeServiceHost host(socketDirectory, stateDirectory, ContainerXPC::Clock::continuous(),
                                           services);
        int received = 0;
        sigwait(&ending, &received);
        host.stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pallinor-fake-container-services: %s\n", error.what());
        return 70;
    }
    return 0;
}
