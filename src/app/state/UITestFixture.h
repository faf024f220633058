// UITestFixture: the canned-data fixtures of automated interface runs. While AppState holds one, the operations
// that would reach a runtime, the AWS files or a timer return at once. The raw value is the case name.
//   uiTestFixtureFromRawValue("phase5cDiagnostics");   // UITestFixture::phase5cDiagnostics
#pragma once

#include <optional>
#include <string_view>

namespace pallinor {

enum class UITestFixture {
    phase5bResources,
    phase5cDiagnostics,
    phase5dBuildAWSFiles,
};

std::string_view rawValue(UITestFixture fixture);
// Exact match only; any other text gives nothing.
std::optional<UITestFixture> uiTestFixtureFromRawValue(std::string_view text);

} // namespace pallinor
