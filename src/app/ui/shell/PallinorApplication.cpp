/*
 * Wires the program together from its launch configuration and keeps its windows. The constructor
 * opens the settings, then the key store, then the dependencies built from both, and last the
 * AppState that takes them over; finishLaunching() adds the help search and the first window. Qt
 * deletes a window when it is closed, and the QPointer members turn null with it, so a closed
 * window is skipped or made anew.
 */
#include "app/ui/shell/PallinorApplication.h"

#include "app/model/ApplicationIdentifier.h"
#include "app/secrets/KeychainSymmetricKeyStore.h"
#include "app/ui/kit/PathChoiceDialog.h"
#include "app/ui/kit/SaveFileDialog.h"
#include "app/ui/shell/HelpWindow.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MarkdownResource.h"
#include "app/ui/shell/SettingsWindow.h"

#include <QLocale>

#include <utility>

namespace pallinor {

namespace {

const char* enabledText(bool enabled) {
    return enabled ? "enabled" : "disabled";
}

// show() changes nothing for a window that is already visible, so raising and activating are what
// bring it above the others and ask for the keyboard focus.
template<class Window>
Window* bringForward(Window* window) {
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace

PallinorApplication::PallinorApplication(AppLaunchConfiguration launch, PallinorApplicationSeams seams)
    : launch_(std::move(launch))
    , logger_(seams.logger ? *seams.logger : Logger::shared()) {
    settings_ = launch_.userDefaultsConfiguration();
    logger_.log("reading UserDefaults from " + settings_.fileURL.string());
    const std::optional<UITestFixture> fixture = launch_.uiTestFixture();
    const std::string service(applicationIdentifier);
    std::shared_ptr<SymmetricKeyStore> keyStore =
        seams.makeKeyStore ? seams.makeKeyStore(service, environmentsKeyAccount)
                           : std::make_shared<KeychainSymmetricKeyStore>(service, environmentsKeyAccount);
    AppStateDependencies dependencies =
        seams.makeDependencies ? seams.makeDependencies(settings_.defaults, std::move(keyStore))
                               : AppStateDependencies::makeDefault(settings_.defaults, std::move(keyStore));
    // Set after either factory has run, so the launch configuration decides the fixture even when
    // a test supplies the dependencies.
    dependencies.uiTestFixture = fixture;
    // The folder that holds the settings file, /a/b for /a/b/settings; with no file path the
    // factory's own value stands.
    if (!settings_.fileURL.empty()) {
        dependencies.environmentSetAsideFolder = settings_.fileURL.parent_path();
    }
    // Both choosers are filled in only where the factory left them empty, so a test can supply its
    // own and keep the dialogs out.
    if (!dependencies.chooseSaveFile) {
        dependencies.chooseSaveFile = showSaveFileDialog;
    }
    if (!dependencies.choosePath) {
        dependencies.choosePath = showPathChoiceDialog;
    }
    appState_ = std::make_unique<AppState>(std::move(dependencies));
    logStartupSummary();
}

PallinorApplication::~PallinorApplication() {
    // The windows observe the state, so they go first.
    for (const QPointer<MainWindow>& window : mainWindows_) {
        // Null for a window closed earlier, which Qt has already deleted; deleting null does
        // nothing.
        delete window.data();
    }
    delete settingsWindow_.data();
    delete helpWindow_.data();
}

void PallinorApplication::logStartupSummary() {
    const AppState& state = *appState_;
    for (const Environment& environment : state.environments()) {
        logger_.log("found saved env " + environment.name);
    }
    logger_.log(std::string("AWS credential proxy ") + enabledText(state.awsCredentialProxyEnabled()));
    logger_.log(std::string("container runtime ") + enabledText(state.containerEnabled()));
    if (state.containerEnabled()) {
        if (state.containerBackendMode() == ContainerBackendMode::api) {
            logger_.log("container using api");
        } else {
            logger_.log("container using cli");
            logger_.log("container runtime located at: " + state.containerRuntimeLocation().value_or("not found"));
        }
    }
    logger_.log(std::string("docker runtime ") + enabledText(state.dockerEnabled()));
    const std::optional<std::filesystem::path>& logDirectory = logger_.logDirectory();
    logger_.log("log directory: " + (logDirectory ? logDirectory->string() : std::string("unavailable")));
}

std::shared_ptr<UserDefaults> PallinorApplication::widthDefaults() {
    // Chosen when the first main window opens and then kept, so later windows get the same store
    // object.
    if (!widthDefaults_) {
        widthDefaults_ = launch_.isUITesting() ? launch_.openUITestWidthDefaults() : settings_.defaults;
    }
    return widthDefaults_;
}

void PallinorApplication::finishLaunching() {
    logger_.log("[Pallinor] Application launched");
    const MarkdownResource help = MarkdownResource::load("help", "Pallinor Help");
    // Has to come before openMainWindow(): commands() passes on the raw pointer, and a window made
    // while it is null gets a Help menu without the search field.
    helpMenuSearchHandler_ =
        std::make_unique<HelpMenuSearchHandler>(help.markdown, helpSearchNavigation_, QLocale().name().toStdString());
    openMainWindow();
}

PallinorCommands PallinorApplication::commands() {
    // Filled by position in the order the members are declared: settings, help, main window. The
    // three openers share one type, so a swap would compile and open the wrong window.
    return {menuPresentationState_,
            helpSearchNavigation_,
            [this] { openSettingsWindow(); },
            [this] { openHelpWindow(); },
            [this] { openMainWindow(); },
            helpMenuSearchHandler_.get(),
            logger_};
}

MainWindow* PallinorApplication::openMainWindow() {
    auto* window = new MainWindow(*appState_, widthDefaults(), launch_.startsAppState(), commands());
    // Closing deletes the window and nulls its QPointer; the null entry stays in the list, which
    // is why mainWindows() filters.
    window->setAttribute(Qt::WA_DeleteOnClose);
    mainWindows_.emplace_back(window);
    return bringForward(window);
}

SettingsWindow* PallinorApplication::openSettingsWindow() {
    // Null before the first call and again once the window has been closed, so at most one
    // settings window exists at a time. openHelpWindow() works the same way.
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsWindow(*appState_);
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    return bringForward(settingsWindow_.data());
}

HelpWindow* PallinorApplication::openHelpWindow() {
    if (!helpWindow_) {
        helpWindow_ = new HelpWindow(helpSearchNavigation_);
        helpWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    return bringForward(helpWindow_.data());
}

std::vector<MainWindow*> PallinorApplication::mainWindows() const {
    std::vector<MainWindow*> open;
    for (const QPointer<MainWindow>& window : mainWindows_) {
        if (window) {
            open.push_back(window.data());
        }
    }
    return open;
}

} // namespace pallinor
