/*
 * Maps fixtures to their text and back; the reverse lookup compares against rawValue(), so the
 * spellings live in one switch.
 */
#include "app/state/UITestFixture.h"

#include <array>

namespace pallinor {

namespace {
// A new fixture must be listed here as well as in the switch, or its text is not recognised.
constexpr std::array fixtures{UITestFixture::phase5bResources, UITestFixture::phase5cDiagnostics,
                              UITestFixture::phase5dBuildAWSFiles};
} // namespace

std::string_view rawValue(UITestFixture fixture) {
    switch (fixture) {
    case UITestFixture::phase5bResources:
        return "phase5bResources";
    case UITestFixture::phase5cDiagnostics:
        return "phase5cDiagnostics";
    case UITestFixture::phase5dBuildAWSFiles:
        return "phase5dBuildAWSFiles";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<UITestFixture> uiTestFixtureFromRawValue(std::string_view text) {
    for (UITestFixture fixture : fixtures) {
        if (rawValue(fixture) == text) {
            return fixture;
        }
    }
    return std::nullopt;
}

} // namespace pallinor
