// The launch configuration: the interface-test switches, and which settings store each launch gets.
#include "app/ui/shell/AppLaunchConfiguration.h"
#include "app/model/ApplicationIdentifier.h"
#include "app/settings/JsonFileUserDefaults.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Checks what a launch takes from its environment variables, first the switches and then the
// settings files. A table of rows feeds one parameterized test, which builds a configuration from
// a row's map and compares its four switch answers. The fixture after it points HOME and
// XDG_CONFIG_HOME into a temporary folder and looks at which store a launch opens, empties or
// seeds. Where a test asks what was stored on disk, it opens the path again through a fresh
// JsonFileUserDefaults, so the answer comes from the file and not from the object the launch
// returned.
struct SwitchRow {
    std::string name;
    EnvironmentMap environment;
    // live can hold only together with uiTesting: the row that sets the live mode alone expects
    // false for both.
    bool uiTesting, live;
    std::optional<UITestFixture> fixture;
    // In the table this equals !uiTesting || live: a normal launch and a live interface run start
    // the state, an interface run without live mode does not.
    bool startsAppState;
};

class LaunchSwitchesTest : public ::testing::TestWithParam<SwitchRow> {};

TEST_P(LaunchSwitchesTest, ReadTheVariablesExactly) {
    const SwitchRow& row = GetParam();
    const AppLaunchConfiguration launch(row.environment);
    EXPECT_EQ(launch.isUITesting(), row.uiTesting);
    EXPECT_EQ(launch.isLiveUITesting(), row.live);
    EXPECT_EQ(launch.uiTestFixture(), row.fixture);
    EXPECT_EQ(launch.startsAppState(), row.startsAppState);
}

// The matches are exact. "1 " with its blank leaves testing off, "Live" is not live, and a fixture
// name with a capital P gives no fixture but leaves testing on. The live row sets a fixture
// variable as well and still expects none.
INSTANTIATE_TEST_SUITE_P(
    Variables, LaunchSwitchesTest,
    ::testing::Values(
        SwitchRow{"normal_launch", {}, false, false, std::nullopt, true},
        SwitchRow{"testing_with_blank_is_off", {{"PALLINOR_UI_TESTING", "1 "}}, false, false, std::nullopt, true},
        SwitchRow{"live_mode_alone_is_a_normal_launch",
                  {{"PALLINOR_UI_TEST_MODE", "live"}},
                  false,
                  false,
                  std::nullopt,
                  true},
        SwitchRow{"testing_with_fixture",
                  {{"PALLINOR_UI_TESTING", "1"}, {"PALLINOR_UI_TEST_FIXTURE", "phase5cDiagnostics"}},
                  true,
                  false,
                  UITestFixture::phase5cDiagnostics,
                  false},
        SwitchRow{"unknown_fixture",
                  {{"PALLINOR_UI_TESTING", "1"}, {"PALLINOR_UI_TEST_FIXTURE", "Phase5cDiagnostics"}},
                  true,
                  false,
                  std::nullopt,
                  false},
        SwitchRow{"live_ignores_fixture",
                  {{"PALLINOR_UI_TESTING", "1"},
                   {"PALLINOR_UI_TEST_MODE", "live"},
                   {"PALLINOR_UI_TEST_FIXTURE", "phase5bResources"}},
                  true,
                  true,
                  std::nullopt,
                  true},
        SwitchRow{"mode_is_case_sensitive",
                  {{"PALLINOR_UI_TESTING", "1"}, {"PALLINOR_UI_TEST_MODE", "Live"}},
                  true,
                  false,
                  std::nullopt,
                  false}),
    test::CaseName());

class LaunchDefaultsTest : public test::TemporaryDirectoryTest {
protected:
    // The two folder variables are written last, so they win over the same keys in extra and a
    // test cannot lead a launch out of the temporary folder by passing its own.
    EnvironmentMap environment(EnvironmentMap extra = {}) const {
        extra["HOME"] = (tempPath() / "home").string();
        extra["XDG_CONFIG_HOME"] = (tempPath() / "config").string();
        return extra;
    }
    // Spells the path out instead of asking the configuration for it, so a change of the folder
    // layout fails these tests. "Widths" gives config/Pallinor/UITestSuites/Widths.json.
    std::filesystem::path suiteFile(const std::string& name) const {
        return tempPath() / "config" / "Pallinor" / "UITestSuites" / (name + ".json");
    }
    // Lies one folder above the suites, which is why a suite called "../defaults" would name
    // exactly this file.
    std::filesystem::path userFile() const { return tempPath() / "config" / "Pallinor" / "defaults.json"; }
};

TEST_F(LaunchDefaultsTest, ANormalLaunchUsesTheUsersOwnSettingsUntouched) {
    // The store is a temporary that is gone at the end of the statement, so the launch can find
    // the value only by reading the file.
    JsonFileUserDefaults(userFile()).setBool("dockerEnabled", false);
    const UserDefaultsConfiguration settings = AppLaunchConfiguration(environment()).userDefaultsConfiguration();
    EXPECT_EQ(settings.domain, applicationIdentifier);
    EXPECT_EQ(settings.fileURL, userFile());
    EXPECT_EQ(settings.defaults->getBool("dockerEnabled"), false);
}

TEST_F(LaunchDefaultsTest, AnInterfaceRunEmptiesItsOwnSuiteAndNeverTouchesTheUsersSettings) {
    JsonFileUserDefaults(userFile()).setBool("dockerEnabled", false);
    // Plants a value from an earlier run in the suite a launch uses when PALLINOR_UI_TEST_SUITE is
    // not set.
    JsonFileUserDefaults(suiteFile("PallinorUITests")).setString("leftOver", "from the last run");
    const UserDefaultsConfiguration settings =
        AppLaunchConfiguration(environment({{"PALLINOR_UI_TESTING", "1"}})).userDefaultsConfiguration();
    EXPECT_EQ(settings.domain, "PallinorUITests");
    EXPECT_EQ(settings.fileURL, suiteFile("PallinorUITests"));
    // The first missing key shows that the suite was emptied when it was opened, the second that
    // the user's file does not shine through as a layer below it.
    EXPECT_FALSE(settings.defaults->contains("leftOver"));
    EXPECT_FALSE(settings.defaults->contains("dockerEnabled"));
    settings.defaults->setBool("containerEnabled", false);
    // Read while settings is still alive, so the write must have reached the suite's file by
    // itself, without waiting for the store to be closed.
    EXPECT_EQ(JsonFileUserDefaults(suiteFile("PallinorUITests")).getBool("containerEnabled"), false);
    EXPECT_EQ(JsonFileUserDefaults(userFile()).getBool("dockerEnabled"), false);
    EXPECT_FALSE(JsonFileUserDefaults(userFile()).contains("containerEnabled"));
}

TEST_F(LaunchDefaultsTest, AnInterfaceRunKeepsColumnWidthsInAStoreOfItsOwnBetweenRuns) {
    // The same key gets 250 in the user's file and 320 in the run's own store, so each number read
    // below tells which file it came from.
    JsonFileUserDefaults(userFile()).setDouble("savedSplitWidth.containers.sidebar", 250.0);
    const AppLaunchConfiguration launch(
        environment({{"PALLINOR_UI_TESTING", "1"}, {"PALLINOR_UI_TEST_SUITE", "Widths"}}));
    const UserDefaultsConfiguration settings = launch.userDefaultsConfiguration();
    launch.openUITestWidthDefaults()->setDouble("savedSplitWidth.containers.sidebar", 320.0);

    // A second call still finds 320: opening the width store does not empty it, unlike the suite's
    // store.
    EXPECT_EQ(launch.openUITestWidthDefaults()->getDouble("savedSplitWidth.containers.sidebar"), 320.0);
    EXPECT_EQ(JsonFileUserDefaults(userFile()).getDouble("savedSplitWidth.containers.sidebar"), 250.0);
    EXPECT_FALSE(JsonFileUserDefaults(suiteFile("Widths")).contains("savedSplitWidth.containers.sidebar"));
    // The path has to differ from the suite's file, because that one is emptied by the next launch
    // and the widths would go with it.
    EXPECT_NE(launch.uiTestWidthsPath(), suiteFile("Widths"));
}

TEST_F(LaunchDefaultsTest, ALiveRunIsSeededAndTakesTheRuntimePathWithItsBlanks) {
    const UserDefaultsConfiguration settings =
        AppLaunchConfiguration(environment({{"PALLINOR_UI_TESTING", "1"},
                                            {"PALLINOR_UI_TEST_MODE", "live"},
                                            {"PALLINOR_UI_TEST_SUITE", "LiveSuite"},
                                            {"PALLINOR_UI_TEST_CONTAINER_RUNTIME", " /opt/container "}}))
            .userDefaultsConfiguration();
    EXPECT_EQ(settings.domain, "LiveSuite");
    UserDefaults& defaults = *settings.defaults;
    // A live run does not begin with an empty suite: these keys are filled in before the
    // application reads them, with the container runtime on as an external binary and Docker off.
    EXPECT_EQ(defaults.getBool("firstRunPreviewEnabled"), false);
    EXPECT_EQ(defaults.getBool("containerEnabled"), true);
    EXPECT_EQ(defaults.getBool("dockerEnabled"), false);
    EXPECT_EQ(defaults.getString("containerBackendMode"), "externalBinary");
    EXPECT_EQ(defaults.getString("containerRuntimeLocation"), " /opt/container ");

    // A path made only of blanks counts as no path, so the key is left out. The blanks matter for
    // this question alone: a path with other characters in it is stored untrimmed, as above.
    const UserDefaultsConfiguration blank =
        AppLaunchConfiguration(environment({{"PALLINOR_UI_TESTING", "1"},
                                            {"PALLINOR_UI_TEST_MODE", "live"},
                                            {"PALLINOR_UI_TEST_CONTAINER_RUNTIME", " \t\n"}}))
            .userDefaultsConfiguration();
    EXPECT_FALSE(blank.defaults->contains("containerRuntimeLocation"));
}

TEST_F(LaunchDefaultsTest, ASuiteThatCannotBeAFileRunsInMemory) {
    // A plain file where the suites' folder belongs: nothing can be created there.
    std::filesystem::create_directories(tempPath() / "config" / "Pallinor");
    test::writeFile(tempPath() / "config" / "Pallinor" / "UITestSuites", "not a folder");
    // "../defaults" would climb out of the suites' folder onto the user's defaults.json. "Blocked"
    // is an ordinary name and fails only because its folder cannot be created.
    for (const std::string& suite : {std::string("../defaults"), std::string(""), std::string("Blocked")}) {
        const AppLaunchConfiguration launch(
            environment({{"PALLINOR_UI_TESTING", "1"}, {"PALLINOR_UI_TEST_SUITE", suite}}));
        const UserDefaultsConfiguration settings = launch.userDefaultsConfiguration();
        // The domain keeps the suite's name as it was given, even though no file stands behind it.
        EXPECT_EQ(settings.domain, suite);
        // Without a file the store must still take a value and give it back, or the application
        // would run on settings that forget each change.
        settings.defaults->setBool("dockerEnabled", true);
        EXPECT_EQ(settings.defaults->getBool("dockerEnabled"), true) << suite;
        // The width store has its own path and so needs its own way out when the folder cannot be
        // created.
        const std::shared_ptr<UserDefaults> widths = launch.openUITestWidthDefaults();
        widths->setDouble("savedSplitWidth.containers.detail", 400.0);
        EXPECT_EQ(widths->getDouble("savedSplitWidth.containers.detail"), 400.0) << suite;
    }
    // Looked at after the loop, so it covers each of the names. The test does not create this file
    // itself, so its mere existence would mean that a launch had written there.
    EXPECT_FALSE(std::filesystem::exists(userFile())) << "the user's settings are never the fallback";
    // The launch must not remove the plain file to make room for its folder.
    EXPECT_EQ(test::readFile(tempPath() / "config" / "Pallinor" / "UITestSuites"), "not a folder");
}

} // namespace
} // namespace pallinor
