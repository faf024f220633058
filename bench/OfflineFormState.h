// offlineFormState: an AppState for the form benchmarks: settings and key in memory, the manual scheduler, Docker
// and the first-run preview off, no AWS command line, and its folders inside `root`. Nothing it does reaches a
// runtime.
//   QTemporaryDir folder;
//   auto state = pallinor::bench::offlineFormState(folder.path().toStdString());
#pragma once

#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppState.h"
#include "app/state/ManualScheduler.h"

#include <filesystem>
#include <memory>

namespace pallinor::bench {

inline std::unique_ptr<AppState> offlineFormState(const std::filesystem::path& root) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    defaults->setString("awsCLIBinaryPath", "");
    defaults->setBool("dockerEnabled", false);
    defaults->setBool("firstRunPreviewEnabled", false);
    AppStateDependencies dependencies =
        AppStateDependencies::makeDefault(defaults, std::make_shared<InMemorySymmetricKeyStore>());
    dependencies.scheduler = std::make_shared<ManualScheduler>();
    dependencies.credentialTokenRoot = root / "tokens";
    dependencies.buildLogFolder = root / "build-logs";
    dependencies.awsHomeDirectory = root / "home";
    return std::make_unique<AppState>(std::move(dependencies));
}

} // namespace pallinor::bench
