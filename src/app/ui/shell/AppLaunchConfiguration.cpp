/*
 * Turns a captured environment map into the decisions of a launch: which kind of run it is, where
 * its settings live and which store holds them. userDefaultsConfiguration() is the branching
 * point: an interface run goes to uiTestDefaults(), other launches to openStandardDefaults(). Both
 * paths are built on settingsFolder(), and both fall back to an in-memory store when no usable
 * file path results. The map is fixed at construction, so later changes to the process environment
 * have no effect on an existing object.
 */
#include "app/ui/shell/AppLaunchConfiguration.h"

#include "app/model/ApplicationIdentifier.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/settings/JsonFileUserDefaults.h"
#include "app/log/Logger.h"

#include <unistd.h>

#include <system_error>
#include <utility>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace pallinor {

namespace {

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

// A suite name becomes a file name, so it must not name another folder or file.
bool isPlainFileName(const std::string& name) {
    // The name "nightly" passes, while "a/b" and ".." do not. A NUL is refused because system
    // calls would read the path only up to it.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A store the interface run may use, or nothing: a file that cannot be emptied, read or written is not used.
std::shared_ptr<UserDefaults> openEmptiedSuite(const std::filesystem::path& path) {
    std::error_code error;
    // Removing a file that does not exist is not an error, so the first run of a suite passes this
    // check too.
    std::filesystem::remove(path, error);
    if (error) {
        return nullptr;
    }
    std::filesystem::create_directories(path.parent_path(), error);
    // An existing folder also passes create_directories(), so write access is tested separately,
    // before the store is handed out.
    if (error || ::access(path.parent_path().c_str(), W_OK) != 0) {
        return nullptr;
    }
    auto defaults = std::make_shared<JsonFileUserDefaults>(path);
    if (defaults->loadProblem()) {
        return nullptr;
    }
    return defaults;
}

} // namespace

AppLaunchConfiguration::AppLaunchConfiguration(EnvironmentMap environment)
    : environment_(std::move(environment)) {}

// Splits each entry at its first equals sign, so "A=b=c" becomes the name "A" with the value
// "b=c". Entries without one are skipped, and for a repeated name the first entry is kept, because
// emplace() does not overwrite.
EnvironmentMap AppLaunchConfiguration::processEnvironment() {
    EnvironmentMap environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return environment;
}

std::optional<std::string> AppLaunchConfiguration::variable(const std::string& name) const {
    const auto found = environment_.find(name);
    if (found == environment_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool AppLaunchConfiguration::isUITesting() const {
    // An unset variable compares unequal to the text, so it gives false; so does any value other
    // than exactly "1", such as "true".
    return variable("PALLINOR_UI_TESTING") == "1";
}

bool AppLaunchConfiguration::isLiveUITesting() const {
    return isUITesting() && variable("PALLINOR_UI_TEST_MODE") == "live";
}

// The fixture variable is ignored in normal launches and in live runs, even when it is set.
std::optional<UITestFixture> AppLaunchConfiguration::uiTestFixture() const {
    if (!isUITesting() || isLiveUITesting()) {
        return std::nullopt;
    }
    const std::optional<std::string> name = variable("PALLINOR_UI_TEST_FIXTURE");
    return name ? uiTestFixtureFromRawValue(*name) : std::nullopt;
}

// A relative or empty XDG_CONFIG_HOME is passed over and not resolved against the working
// directory. With XDG_CONFIG_HOME=conf and HOME=/home/u the result is /home/u/.config/Pallinor.
std::optional<std::filesystem::path> AppLaunchConfiguration::settingsFolder() const {
    const std::optional<std::string> config = variable("XDG_CONFIG_HOME");
    if (config && std::filesystem::path(*config).is_absolute()) {
        return std::filesystem::path(*config) / "Pallinor";
    }
    const std::optional<std::string> home = variable("HOME");
    if (home && std::filesystem::path(*home).is_absolute()) {
        return std::filesystem::path(*home) / ".config" / "Pallinor";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> AppLaunchConfiguration::standardDefaultsPath() const {
    const std::optional<std::filesystem::path> folder = settingsFolder();
    return folder ? std::optional(*folder / "defaults.json") : std::nullopt;
}

// With the settings folder /home/u/.config/Pallinor, the suite "nightly" maps to
// /home/u/.config/Pallinor/UITestSuites/nightly.json.
std::optional<std::filesystem::path> AppLaunchConfiguration::suitePath(const std::string& suite) const {
    const std::optional<std::filesystem::path> folder = settingsFolder();
    if (!folder || !isPlainFileName(suite)) {
        return std::nullopt;
    }
    return *folder / "UITestSuites" / (suite + ".json");
}

std::shared_ptr<UserDefaults> AppLaunchConfiguration::openStandardDefaults() const {
    const std::optional<std::filesystem::path> path = standardDefaultsPath();
    if (!path) {
        Logger::shared().log("[Pallinor] No settings folder: settings are kept in memory only");
        return std::make_shared<InMemoryUserDefaults>();
    }
    return std::make_shared<JsonFileUserDefaults>(*path, [](const UserDefaultsError& problem) {
        Logger::shared().log(std::string("[Pallinor] Settings: ") + problem.what());
    });
}

std::optional<std::filesystem::path> AppLaunchConfiguration::uiTestWidthsPath() const {
    const std::string suite = variable("PALLINOR_UI_TEST_SUITE").value_or(defaultUITestSuite);
    const std::optional<std::filesystem::path> path = suitePath(suite);
    // The extra Widths folder keeps this file apart from the suite file of the same name, which is
    // deleted at launch: UITestSuites/nightly.json is paired with
    // UITestSuites/Widths/nightly.json.
    return path ? std::optional(path->parent_path() / "Widths" / path->filename()) : std::nullopt;
}

std::shared_ptr<UserDefaults> AppLaunchConfiguration::openUITestWidthDefaults() const {
    if (const std::optional<std::filesystem::path> path = uiTestWidthsPath()) {
        return std::make_shared<JsonFileUserDefaults>(*path, [](const UserDefaultsError& problem) {
            Logger::shared().log(std::string("[Pallinor] Column widths of the UI test: ") + problem.what());
        });
    }
    return std::make_shared<InMemoryUserDefaults>();
}

// The interface run is decided first, so openStandardDefaults() is not reached in such a run and
// the user's file is not opened.
UserDefaultsConfiguration AppLaunchConfiguration::userDefaultsConfiguration() const {
    if (isUITesting()) {
        return uiTestDefaults();
    }
    UserDefaultsConfiguration configuration;
    configuration.domain = std::string(applicationIdentifier);
    // An empty path stands for having no settings folder.
    configuration.fileURL = standardDefaultsPath().value_or(std::filesystem::path());
    configuration.defaults = openStandardDefaults();
    return configuration;
}

UserDefaultsConfiguration AppLaunchConfiguration::uiTestDefaults() const {
    UserDefaultsConfiguration configuration;
    configuration.domain = variable("PALLINOR_UI_TEST_SUITE").value_or(defaultUITestSuite);
    const std::optional<std::filesystem::path> path = suitePath(configuration.domain);
    configuration.fileURL = path.value_or(std::filesystem::path());
    if (path) {
        configuration.defaults = openEmptiedSuite(*path);
    }
    // Covers both ways of ending up without a store: a suite name that gives no path, and a file
    // that could not be emptied or opened. The code below can therefore dereference the pointer.
    if (!configuration.defaults) {
        Logger::shared().log("[Pallinor] The UI test suite \"" + configuration.domain +
                             "\" cannot be used; its settings are kept in memory only");
        configuration.defaults = std::make_shared<InMemoryUserDefaults>();
    }
    // The seeds are written after the store was emptied, so a live run starts from these values
    // and not from those of an earlier run. Runs on canned data get no seeds.
    if (isLiveUITesting()) {
        UserDefaults& defaults = *configuration.defaults;
        defaults.setBool("firstRunPreviewEnabled", false);
        defaults.setBool("containerEnabled", true);
        defaults.setBool("dockerEnabled", false);
        defaults.setString("containerBackendMode", "externalBinary");
        const std::optional<std::string> runtime = variable("PALLINOR_UI_TEST_CONTAINER_RUNTIME");
        // A blank value counts as unset, so the location is not seeded with an unusable path.
        if (runtime && !isBlank(*runtime)) {
            defaults.setString("containerRuntimeLocation", *runtime);
        }
    }
    return configuration;
}

} // namespace pallinor
