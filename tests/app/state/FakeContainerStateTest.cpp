/*
 * Builds an AppState from settings that point at the fake command line and picks out the calls it
 * recorded. The settings are written before the state is made from them, and each state leaves its
 * two task counters behind, so teardown can drain them once the state itself is gone.
 */
#include "FakeContainerStateTest.h"

#include <algorithm>

namespace pallinor::test {

Json fault(const std::vector<std::string>& prefix, int exit, const std::string& stderrText) {
    return {{"argvPrefix", prefix}, {"exit", exit}, {"stderr", stderrText}};
}

void FakeContainerStateTest::SetUp() {
    FakeContainerTest::SetUp();
    defaults->setString("containerRuntimeLocation", fakeContainerPath());
    defaults->setBool("firstRunPreviewEnabled", false);
    defaults->setBool("dockerEnabled", false);
    remakeState(makeDependencies());
}

void FakeContainerStateTest::TearDown() {
    state.reset();
    for (const std::shared_ptr<BackgroundTasks::Counter>& counter : taskCounters_) {
        EXPECT_TRUE(BackgroundTasks::drain(counter));
    }
    FakeContainerTest::TearDown();
}

void FakeContainerStateTest::remakeState(const AppStateDependencies& dependencies) {
    state = std::make_unique<AppState>(dependencies);
    taskCounters_.push_back(state->backgroundTaskCounter());
    taskCounters_.push_back(state->followTaskCounter());
    // Connecting after construction leaves out any change signalled by the constructor, so a test
    // counts from zero.
    changes.clear();
    QObject::connect(state.get(), &AppState::changed, [this](AppStateField field) { ++changes[field]; });
}

std::vector<std::vector<std::string>> FakeContainerStateTest::callsOf(const std::string& verb) const {
    std::vector<std::vector<std::string>> found;
    for (const auto& call : recordedCalls()) {
        if (!call.empty() && call[0] == verb) {
            found.push_back(call);
        }
    }
    return found;
}

std::vector<std::vector<std::string>>
FakeContainerStateTest::callsStartingWith(const std::vector<std::string>& words) const {
    std::vector<std::vector<std::string>> found;
    for (const std::vector<std::string>& call : recordedCalls()) {
        // The length check comes first because std::equal reads one call word per wanted word: a
        // one-word call is passed over when two are asked for.
        if (call.size() >= words.size() && std::equal(words.begin(), words.end(), call.begin())) {
            found.push_back(call);
        }
    }
    return found;
}

} // namespace pallinor::test
