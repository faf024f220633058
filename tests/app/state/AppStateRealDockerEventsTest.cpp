// The Docker events of the real engine: a container the test starts shows among them, also while Docker is
// restricted (the events are one of the calls allowed then).
#include "RealDockerStateTest.h"

#include "app/docker/DockerSocket.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <thread>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;

class AppStateRealDockerEventsTest : public RealDockerStateTest {};

TEST_F(AppStateRealDockerEventsTest, TheEventsShowTheStartOfATestContainerAlsoWhileDockerIsRestricted) {
    defaults->setBool("containerEnabled", false);
    const auto state = makeState();
    state->setDockerSystemEventsSince(
        DockerSocket::formatEventsTimestamp(std::chrono::system_clock::now() - std::chrono::minutes(1)));
    const ContainerRow started = startContainer("events", {"sleep", "300"});
    // The request's end is now in whole seconds, so the start must lie a second behind.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (const bool restricted : {false, true}) {
        state->setDockerNavigationRestricted(restricted);
        QCoro::waitFor(state->refreshDockerSystemEvents());
        EXPECT_THAT(state->dockerSystemEventsOutput(), HasSubstr(" container start " + started.id)) << restricted;
        EXPECT_FALSE(state->isLoadingDockerSystemEvents());
    }
}

} // namespace
} // namespace pallinor::test
