// AppLaunchConfiguration: how this launch runs, read from an environment map (the process's, or a test's): a
// normal launch with the user's own settings, or an automated interface run (PALLINOR_UI_TESTING=1), live
// (PALLINOR_UI_TEST_MODE=live) or on canned data (PALLINOR_UI_TEST_FIXTURE). An interface run keeps its settings
// in a suite file of its own, emptied at every launch and seeded for live runs; when that file cannot be used it
// runs on a throw-away in-memory store, never on the user's settings. Every value is computed afresh from the map.
// userDefaultsConfiguration() opens (and for interface runs empties) the store; the rest are pure.
//   AppLaunchConfiguration launch(AppLaunchConfiguration::processEnvironment());
//   UserDefaultsConfiguration settings = launch.userDefaultsConfiguration();
#pragma once

#include "app/settings/UserDefaults.h"
#include "app/state/UITestFixture.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pallinor {

using EnvironmentMap = std::map<std::string, std::string>;

struct UserDefaultsConfiguration {
    std::shared_ptr<UserDefaults> defaults;
    // The suite name of an interface run, else the application identifier.
    std::string domain;
    // The file behind the store (for an in-memory fallback, the file that could not be used).
    std::filesystem::path fileURL;
};

class AppLaunchConfiguration {
public:
    static constexpr const char* defaultUITestSuite = "PallinorUITests";

    explicit AppLaunchConfiguration(EnvironmentMap environment);
    static EnvironmentMap processEnvironment();

    bool isUITesting() const;
    bool isLiveUITesting() const;
    std::optional<UITestFixture> uiTestFixture() const;
    // Whether the main window starts AppState: normal launches and live interface runs.
    bool startsAppState() const { return !isUITesting() || isLiveUITesting(); }

    // $XDG_CONFIG_HOME/Pallinor (when absolute), else $HOME/.config/Pallinor; nothing without either.
    std::optional<std::filesystem::path> settingsFolder() const;
    // The user's own settings file, defaults.json in the settings folder.
    std::optional<std::filesystem::path> standardDefaultsPath() const;
    // The file of an interface run's suite; nothing for a name that is not a plain file name.
    std::optional<std::filesystem::path> suitePath(const std::string& suite) const;

    // The user's own settings; in memory when there is no settings folder.
    std::shared_ptr<UserDefaults> openStandardDefaults() const;
    // Where an interface run keeps the main window's column widths: a file of its own per suite, kept between
    // runs, so the run never writes the user's settings; in memory when the suite cannot be a file.
    std::optional<std::filesystem::path> uiTestWidthsPath() const;
    std::shared_ptr<UserDefaults> openUITestWidthDefaults() const;
    UserDefaultsConfiguration userDefaultsConfiguration() const;

private:
    std::optional<std::string> variable(const std::string& name) const;
    UserDefaultsConfiguration uiTestDefaults() const;

    EnvironmentMap environment_;
};

} // namespace pallinor
