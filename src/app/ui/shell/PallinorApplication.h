// PallinorApplication: the application's frame. Made once in main, it decides the launch configuration, opens the
// settings store and the keyring's environments key, makes the one AppState every window shares (fully loaded
// before any window exists), the menu state and the help-window navigation, and writes the start-up summary to
// the log; finishLaunching() then logs the launch, builds the Help-menu search from the help document and opens
// the main window. It owns the windows: any number of main windows, each with its menu bar, one settings and one
// help window, each opened or brought forward on demand. Qt quits when the last window closes. Main thread only.
//   PallinorApplication app(AppLaunchConfiguration(AppLaunchConfiguration::processEnvironment()));
//   app.finishLaunching();
//   return QApplication::exec();
#pragma once

#include "app/log/Logger.h"
#include "app/secrets/SymmetricKeyStore.h"
#include "app/state/AppState.h"
#include "app/ui/shell/AppLaunchConfiguration.h"
#include "app/ui/shell/HelpMenuSearchHandler.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MenuPresentationState.h"
#include "app/ui/shell/PallinorCommands.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pallinor {

class HelpWindow;
class MainWindow;
class SettingsWindow;

// What tests replace: the log, the keyring and the state's dependencies; an empty member keeps the real one.
struct PallinorApplicationSeams {
    using KeyStoreFactory =
        std::function<std::shared_ptr<SymmetricKeyStore>(const std::string& service, const std::string& account)>;
    using DependenciesFactory = std::function<AppStateDependencies(std::shared_ptr<UserDefaults> userDefaults,
                                                                   std::shared_ptr<SymmetricKeyStore> keyStore)>;

    Logger* logger = nullptr;                  // Logger::shared()
    KeyStoreFactory makeKeyStore = {};         // KeychainSymmetricKeyStore
    DependenciesFactory makeDependencies = {}; // AppStateDependencies::makeDefault
};

class PallinorApplication : public QObject {
    Q_OBJECT

public:
    explicit PallinorApplication(AppLaunchConfiguration launch, PallinorApplicationSeams seams = {});
    ~PallinorApplication() override;

    // Logs "[Pallinor] Application launched", builds the Help-menu search and opens the first main window.
    void finishLaunching();
    MainWindow* openMainWindow();
    SettingsWindow* openSettingsWindow();
    HelpWindow* openHelpWindow();

    AppState& appState() { return *appState_; }
    MenuPresentationState& menuPresentationState() { return menuPresentationState_; }
    HelpSearchNavigation& helpSearchNavigation() { return helpSearchNavigation_; }
    // Null until launch has finished.
    const HelpMenuSearchHandler* helpMenuSearchHandler() const { return helpMenuSearchHandler_.get(); }
    const AppLaunchConfiguration& launchConfiguration() const { return launch_; }
    const UserDefaultsConfiguration& userDefaultsConfiguration() const { return settings_; }
    // The main windows still open, oldest first.
    std::vector<MainWindow*> mainWindows() const;

private:
    void logStartupSummary();
    PallinorCommands commands();
    // The settings the window widths live in: the user's own, or an interface run's widths store.
    std::shared_ptr<UserDefaults> widthDefaults();

    AppLaunchConfiguration launch_;
    Logger& logger_;
    UserDefaultsConfiguration settings_;
    std::shared_ptr<UserDefaults> widthDefaults_;
    std::unique_ptr<AppState> appState_;
    MenuPresentationState menuPresentationState_;
    HelpSearchNavigation helpSearchNavigation_;
    std::unique_ptr<HelpMenuSearchHandler> helpMenuSearchHandler_;
    std::vector<QPointer<MainWindow>> mainWindows_;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<HelpWindow> helpWindow_;
};

} // namespace pallinor
