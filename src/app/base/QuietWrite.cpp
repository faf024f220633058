#include "app/base/QuietWrite.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>
#include <unistd.h>

namespace pallinor {
namespace {

bool pipeSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// A SIGPIPE raised by a write goes to the writing thread, which has it blocked: take it back, so it never
// reaches the process once unblocked. One that was pending already belongs to someone else and stays.
void takeBackPipeSignal() {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    const timespec now{0, 0};
    while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
}

} // namespace

std::size_t writeQuietly(int descriptor, std::string_view bytes) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const bool pendingBefore = pipeSignalPending();

    std::size_t total = 0;
    bool brokenPipe = false;
    while (total < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + total, bytes.size() - total);
        if (written > 0) {
            total += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            brokenPipe = written < 0 && errno == EPIPE;
            break;
        }
    }
    if (brokenPipe && !pendingBefore) {
        takeBackPipeSignal();
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return total;
}

} // namespace pallinor
