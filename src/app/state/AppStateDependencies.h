// AppStateDependencies: everything AppState reaches outside itself, handed in once at construction so tests can
// give temporary folders, an in-memory store, a manual clock and fake factories. makeDefault fills the
// application's choices around the given store and key store. A plain value.
//   AppStateDependencies dependencies = AppStateDependencies::makeDefault(defaults, keyStore);
//   dependencies.scheduler = std::make_shared<ManualScheduler>();
#pragma once

#include "app/container/ContainerBackend.h"
#include "app/process/CLIProcessRunner.h"
#include "app/secrets/SymmetricKeyStore.h"
#include "app/settings/UserDefaults.h"
#include "app/state/PathChoicePrompt.h"
#include "app/state/SaveFilePrompt.h"
#include "app/state/Scheduler.h"
#include "app/state/UITestFixture.h"
#include "app/state/WorkerPool.h"
#include "app/terminal/TerminalLauncher.h"

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

struct AppStateDependencies {
    using BackendFactory = std::function<std::unique_ptr<ContainerBackend>(ContainerBackendMode mode)>;
    using TerminalLauncherFactory = std::function<std::unique_ptr<TerminalLauncher>(std::string_view bundleID)>;

    std::shared_ptr<UserDefaults> userDefaults;
    std::shared_ptr<SymmetricKeyStore> environmentKeyStore;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<WorkerPool> workerPool;
    BackendFactory makeBackend;
    TerminalLauncherFactory makeTerminalLauncher;
    // Runs the commands AppState starts itself (socket detection).
    std::shared_ptr<CLIProcessRunning> processRunner;
    // Wiped and made again when the state object is made: the credential servers' token folders. Absent: the
    // credential-server manager's own private default.
    std::optional<std::filesystem::path> credentialTokenRoot;
    // The folder of the settings file, where saved environments that cannot be opened are kept when the user starts
    // a new store; empty: no new store can be started.
    std::filesystem::path environmentSetAsideFolder;
    // Where saved build logs live; empty: the build-log store's own default.
    std::filesystem::path buildLogFolder;
    // The launch's canned-data fixture, if any.
    std::optional<UITestFixture> uiTestFixture;
    // The save panel of the export action, filled by the screens; absent, every export counts as cancelled.
    SaveFilePrompt chooseSaveFile;
    // The chooser of an existing file or folder, filled by the screens; absent, every choice counts as cancelled.
    PathChoicePrompt choosePath;
    // The home folder whose .aws files hold the AWS profiles. Absent: the user's home.
    std::optional<std::filesystem::path> awsHomeDirectory;
    // The address the sample's files are fetched under ("main/workload-demo/<file>" is appended); when empty,
    // they are copied from the shipped folder.
    std::string firstRunSampleRawBaseURL;
    std::filesystem::path firstRunSampleShippedFolder;

    // The QTimer scheduler, a pool of four threads for short calls (and its long lane), makeContainerBackend,
    // launcherForBundleID, the real process runner, the credential-server manager's default token root, the default
    // build-log folder, the sample's configured raw-file address and the sample's copy beside this program.
    static AppStateDependencies makeDefault(std::shared_ptr<UserDefaults> userDefaults,
                                            std::shared_ptr<SymmetricKeyStore> environmentKeyStore);
};

// The launcher of a bundle identifier: iTerm2, Ghostty, and Terminal for its own identifier and any other.
std::unique_ptr<TerminalLauncher> launcherForBundleID(std::string_view bundleID);

} // namespace pallinor
