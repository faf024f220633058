// A container's whole life through ContainerClient and its process handle, on the fake API server out of
// process: create, bootstrap with two pipes, start, kill, wait, stop and delete; logs through both descriptors;
// a dialled stream that echoes; and no descriptor left open in this process.
#include "APIServerClientTest.h"

#include "Services/ContainerAPIService/Client/ContainerClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace ContainerAPIClient::test {
namespace {

using namespace ContainerResource;
using pallinor::FileDescriptor;

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// All a descriptor gives until its end; fails the test rather than hanging when no end comes within 10 s.
std::string readToEnd(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 10000) != 1) {
            ADD_FAILURE() << "no end of the descriptor";
            return text;
        }
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

class ContainerLifeTest : public APIServerClientTest {
protected:
    // The descriptors open once the message layer runs: its reactor starts with the first connection and lives
    // as long as the process, so it is started before counting.
    static std::size_t descriptorsAtRest() {
        ContainerClient().list({});
        return settledDescriptors();
    }
    // A closed connection's socket is released on the reactor's thread, a moment after the close: the count
    // once it has held still for a while (at most 10 s).
    static std::size_t settledDescriptors() {
        std::size_t count = openDescriptors();
        for (int steady = 0, round = 0; steady < 5 && round < 200; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::size_t now = openDescriptors();
            steady = now == count ? steady + 1 : 0;
            count = now;
        }
        return count;
    }
};

TEST_F(ContainerLifeTest, CreateBootstrapStartKillWaitStopDelete) {
    startDaemon({"api"});
    const std::size_t before = descriptorsAtRest();
    {
        const ContainerClient client;
        client.create(configuration("life"), ContainerCreateOptions::defaults(), {.path = "/var/kernels/vmlinux"});
        int output[2];
        int error[2];
        ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(error, O_CLOEXEC), 0);
        const FileDescriptor outputRead(output[0]);
        const FileDescriptor errorRead(error[0]);
        ContainerClient::Stdio stdio;
        stdio.emplace_back(std::nullopt);
        stdio.emplace_back(FileDescriptor(output[1]));
        stdio.emplace_back(FileDescriptor(error[1]));
        const auto process = client.bootstrap("life", std::move(stdio), {{"LANG", "C"}});
        // The request took the write ends over, and the service keeps none: both pipes are at their end.
        EXPECT_EQ(readToEnd(outputRead.get()), "");
        EXPECT_EQ(readToEnd(errorRead.get()), "");

        process->start();
        EXPECT_EQ(client.get("life").status, RuntimeStatus::running);
        process->kill(9);
        EXPECT_EQ(process->wait(), 137);
        client.stop("life", ContainerStopOptions::defaults());
        client.remove("life", false);
        EXPECT_EQ(failureOf([&] { client.get("life"); }).code, Code::notFound);
    }
    EXPECT_EQ(settledDescriptors(), before);
}

TEST_F(ContainerLifeTest, LogsAndDialGiveOwnedDescriptors) {
    useFixture("containers");
    startDaemon({"api"});
    const std::size_t before = descriptorsAtRest();
    {
        const ContainerClient client;
        const auto logs = client.logs("web");
        EXPECT_EQ(readToEnd(logs[0].get()), "web output\n");
        EXPECT_EQ(readToEnd(logs[1].get()), "web boot\n");

        const FileDescriptor stream = client.dial("web", 8080);
        ASSERT_EQ(::write(stream.get(), "ping", 4), 4);
        char echoed[4] = {};
        pollfd ready{.fd = stream.get(), .events = POLLIN, .revents = 0};
        ASSERT_EQ(::poll(&ready, 1, 10000), 1);
        ASSERT_EQ(::read(stream.get(), echoed, sizeof echoed), 4);
        EXPECT_EQ(std::string(echoed, 4), "ping");
    }
    EXPECT_EQ(settledDescriptors(), before);
}

} // namespace
} // namespace ContainerAPIClient::test
