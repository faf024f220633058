// FakeContainerStateTest: an AppState on the fake `container` command line (externalBinary mode, the
// Containers page, Docker switched off), with the helpers the action tests share: the recorded calls of one
// verb, fault rules, and the log lines printed while something ran. Teardown deletes the state and waits for
// the tasks of every state the test made.
//   TEST_F(FakeContainerStateTest, X) { setFaults(Json::array({fault({"stop"}, 2)})); ... callsOf("stop"); }
#pragma once

#include "AppStateTestSupport.h"

#include "support/FakeContainer.h"
#include "support/PrintedText.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pallinor::test {

// A fault rule of the fake: a command whose words start with `prefix` ends at once with this status and error.
Json fault(const std::vector<std::string>& prefix, int exit, const std::string& stderrText = {});

class FakeContainerStateTest : public FakeContainerTest, public AppStateHarness {
protected:
    void SetUp() override;
    void TearDown() override;

    // The recorded calls whose first word is `verb`, in order.
    std::vector<std::vector<std::string>> callsOf(const std::string& verb) const;
    // The recorded calls that start with these words, in order.
    std::vector<std::vector<std::string>> callsStartingWith(const std::vector<std::string>& words) const;
    // The state again, made from the current dependencies; its field changes are counted anew.
    void remakeState(const AppStateDependencies& dependencies);

    std::unique_ptr<AppState> state;
    std::map<AppStateField, int> changes;

private:
    // The tasks of every state made here, drained at the end (also of a state the test deleted), so that no
    // task is left suspended after the test.
    std::vector<std::shared_ptr<BackgroundTasks::Counter>> taskCounters_;
};

} // namespace pallinor::test
