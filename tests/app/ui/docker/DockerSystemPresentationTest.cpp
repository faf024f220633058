// What the Docker side shows for the engine's state: the toolbar dot's rules in their order, and the page's
// status word and kind, whose comparisons are exact.
#include "app/ui/docker/DockerSystemPresentation.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

// One case of the toolbar dot. An absent status means that no system status is known, which
// differs from a status with an empty word; an absent version gives "Not found" unless an earlier
// rule applies.
struct DotRow {
    std::string name;
    std::optional<std::string> status;
    bool restricted;
    std::optional<std::string> version;
    AccessibleStatus expectedKind;
    std::string expectedText;
};

class DockerRuntimeStatusTest : public ::testing::TestWithParam<DotRow> {};

TEST_P(DockerRuntimeStatusTest, FirstMatchingRuleGivesKindAndWord) {
    const DotRow& row = GetParam();
    // SystemStatus is built only when the row has a word, so the function under test gets a real
    // nullopt for the no_status row.
    const std::optional<SystemStatus> status = row.status ? std::optional(SystemStatus{*row.status}) : std::nullopt;
    const RuntimeStatus shown = dockerRuntimeStatus(status, row.restricted, row.version);
    EXPECT_EQ(shown.status, row.expectedKind);
    EXPECT_EQ(shown.text, row.expectedText);
}

const std::optional<std::string> version = "Docker version 28.0.4, build b8034c0";
const auto none = std::nullopt;

// The rows pin which rule wins. "PAUSED" with restricted set and no version still gives "Paused",
// so that rule comes first and ignores case. Restricted then beats a running status, and a missing
// version does too. After these the match is exact: "Running" gets the unknown kind, though its
// text is the same as for "running".
INSTANTIATE_TEST_SUITE_P(
    Rules, DockerRuntimeStatusTest,
    ::testing::Values(
        DotRow{"paused_in_capitals_wins_over_restricted", "PAUSED", true, none, AccessibleStatus::warning, "Paused"},
        DotRow{"paused_capitalised", "Paused", false, version, AccessibleStatus::warning, "Paused"},
        DotRow{"restricted", "running", true, version, AccessibleStatus::unavailable, "Unavailable"},
        DotRow{"no_version", "running", false, none, AccessibleStatus::warning, "Not found"},
        DotRow{"no_status", none, false, version, AccessibleStatus::unknown, "Unknown"},
        DotRow{"running", "running", false, version, AccessibleStatus::running, "Running"},
        DotRow{"paused", "paused", false, version, AccessibleStatus::warning, "Paused"},
        DotRow{"unregistered", "unregistered", false, version, AccessibleStatus::unavailable, "Unregistered"},
        DotRow{"running_capitalised_is_another_status", "Running", false, version, AccessibleStatus::unknown,
               "Running"},
        DotRow{"stopped", "stopped", false, version, AccessibleStatus::unknown, "Stopped"},
        DotRow{"several_words", "not rEADY yet", false, version, AccessibleStatus::unknown, "Not Ready Yet"}),
    CaseName());

struct StatusRow {
    std::string name;
    std::string status;
    AccessibleStatus expectedKind;
    std::string expectedText;
};

class DockerStatusWordTest : public ::testing::TestWithParam<StatusRow> {};

// Both functions get the same raw status: the kind depends on its exact spelling, the word shown
// does not.
TEST_P(DockerStatusWordTest, KindIsExactAndTheWordCapitalised) {
    const StatusRow& row = GetParam();
    EXPECT_EQ(dockerStatusKind(row.status), row.expectedKind);
    EXPECT_EQ(formatStatus(row.status), row.expectedText);
}

// "PAUSED" is unknown here although the toolbar dot shows a warning for it: dockerStatusKind
// compares case, while the dot's paused rule does not. An empty status stays an empty word and has
// the unknown kind.
INSTANTIATE_TEST_SUITE_P(
    Statuses, DockerStatusWordTest,
    ::testing::Values(StatusRow{"running", "running", AccessibleStatus::running, "Running"},
                      StatusRow{"paused", "paused", AccessibleStatus::warning, "Paused"},
                      StatusRow{"unregistered", "unregistered", AccessibleStatus::unavailable, "Unregistered"},
                      StatusRow{"stopped", "stopped", AccessibleStatus::unknown, "Stopped"},
                      StatusRow{"unknown", "unknown", AccessibleStatus::unknown, "Unknown"},
                      StatusRow{"capital_running_is_neutral", "Running", AccessibleStatus::unknown, "Running"},
                      StatusRow{"capital_paused_is_neutral", "PAUSED", AccessibleStatus::unknown, "Paused"},
                      StatusRow{"empty", "", AccessibleStatus::unknown, ""}),
    CaseName());

} // namespace
} // namespace pallinor::test
