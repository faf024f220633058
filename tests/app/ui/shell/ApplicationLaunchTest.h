// ApplicationLaunchTest: launches the application object as main does, with a temporary HOME and settings
// folder, a captured log, an in-memory keyring and the state's test dependencies; close() drains the state.
#pragma once

#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/ui/shell/PallinorApplication.h"
#include "support/CapturedLog.h"
#include "support/TemporaryDirectory.h"

#include "app/state/AppStateTestSupport.h"

#include <memory>

namespace pallinor {

// Builds application objects for the tests that derive from it. launch() joins an environment with
// a set of seams and hands both to the constructor; close() drains the state and then frees the
// application. Keys, harness, log and folder belong to the fixture, so a second launch within one
// test meets the same keys and the same settings file as the first.
class ApplicationLaunchTest : public test::TemporaryDirectoryTest {
protected:
    EnvironmentMap environment(EnvironmentMap extra = {}) const {
        extra["HOME"] = (tempPath() / "home").string();
        extra["XDG_CONFIG_HOME"] = (tempPath() / "config").string();
        return extra;
    }
    std::filesystem::path userFile() const { return tempPath() / "config" / "Pallinor" / "defaults.json"; }

    std::unique_ptr<PallinorApplication> launch(EnvironmentMap extra = {}) {
        // The seams hold this and a pointer to the log, so the application must not outlive the
        // fixture.
        PallinorApplicationSeams seams;
        seams.logger = &log.logger();
        seams.makeKeyStore = [this](const std::string&, const std::string&) {
            return keys;
        };
        seams.makeDependencies = [this](std::shared_ptr<UserDefaults> defaults,
                                        std::shared_ptr<SymmetricKeyStore> keyStore) {
            AppStateDependencies dependencies = harness.makeDependencies();
            // The harness's own settings and key store give way to those the application passes
            // in, so the state runs on the store the launch chose.
            dependencies.userDefaults = std::move(defaults);
            dependencies.environmentKeyStore = std::move(keyStore);
            return dependencies;
        };
        return std::make_unique<PallinorApplication>(AppLaunchConfiguration(environment(std::move(extra))), seams);
    }

    static void close(std::unique_ptr<PallinorApplication>& app) {
        // Draining needs the state, which belongs to the application, so it comes before the
        // reset.
        test::AppStateHarness::drain(app->appState());
        app.reset();
    }

    test::AppStateHarness harness;
    std::shared_ptr<SymmetricKeyStore> keys = std::make_shared<InMemorySymmetricKeyStore>();
    test::CapturedLog log;
};

} // namespace pallinor
