#include "ContainerXPC/Clock.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerXPC/Transport/Reactor.h"

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>

#include <sys/timerfd.h>
#include <unistd.h>

namespace ContainerXPC {
namespace {

using Transport::Reactor;

class BootTimer : public Clock::Timer {
public:
    BootTimer(std::shared_ptr<asio::posix::stream_descriptor> descriptor, Reactor::Strand strand)
        : descriptor_(std::move(descriptor))
        , strand_(std::move(strand)) {}
    ~BootTimer() override { cancel(); }

    void cancel() override {
        // On the timer's strand, like the wait it ends.
        asio::post(strand_, [descriptor = descriptor_] {
            std::error_code ignored;
            descriptor->close(ignored);
        });
    }

private:
    std::shared_ptr<asio::posix::stream_descriptor> descriptor_;
    Reactor::Strand strand_;
};

class BootClock : public Clock {
public:
    std::unique_ptr<Timer> schedule(Duration delay, Callback expired) override {
        const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
        if (fd < 0) {
            throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::internalError,
                                                  "failed to start the XPC response timer");
        }
        // A zero expiry would disarm the timer instead of firing it at once.
        const auto nanoseconds = std::max<std::int64_t>(delay.count(), 1);
        itimerspec expiry{};
        expiry.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        expiry.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        ::timerfd_settime(fd, 0, &expiry, nullptr);
        asio::io_context& io = Reactor::shared().context();
        auto descriptor = std::make_shared<asio::posix::stream_descriptor>(io, fd);
        auto strand = asio::make_strand(io);
        asio::post(strand, [descriptor, expired = std::move(expired)]() mutable {
            descriptor->async_wait(asio::posix::stream_descriptor::wait_read,
                                   [descriptor, expired = std::move(expired)](const std::error_code& error) {
                                       if (!error) {
                                           asio::post(Reactor::shared().pool(), expired);
                                       }
                                   });
        });
        return std::make_unique<BootTimer>(std::move(descriptor), std::move(strand));
    }
};

} // namespace

Clock& Clock::continuous() {
    static BootClock clock;
    return clock;
}

} // namespace ContainerXPC
