// Helpers of the plug-in tests: plug-in trees in a temporary folder, the fake launchctl with its call log, and
// property lists read back by python's plistlib.
#pragma once

#include "app/process/RealCLIProcessRunner.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

#include <filesystem>
#include <string>

namespace ContainerPlugin::test {

namespace fs = std::filesystem;

inline const std::string serviceConfig = R"(abstract = "a service"
[servicesConfig]
loadAtBoot = true
runAtLoad = false
defaultArguments = []
[[servicesConfig.services]]
type = "network"
)";

inline const std::string commandLineConfig = "abstract = \"says hello\"\n";

// <parent>/<name>/config.toml and bin/<name> (an empty executable file).
inline fs::path makePlainPlugin(const fs::path& parent, const std::string& name, const std::string& config) {
    const fs::path root = parent / name;
    fs::create_directories(root / "bin");
    pallinor::test::writeFile(root / "config.toml", config);
    pallinor::test::writeFile(root / "bin" / name, "#!/bin/sh\n");
    fs::permissions(root / "bin" / name, fs::perms::owner_all);
    return root;
}

// The fake launchctl writing its calls to <folder>/launchctl.log, for the test's lifetime.
class FakeLaunchctl {
public:
    explicit FakeLaunchctl(const fs::path& folder)
        : log_(folder / "launchctl.log") {
        ::setenv("FAKE_LAUNCHCTL_LOG", log_.c_str(), 1);
        ::unsetenv("FAKE_LAUNCHCTL_SESSION");
        ::unsetenv("FAKE_LAUNCHCTL_STATUS");
    }
    static std::string path() { return PALLINOR_FAKE_LAUNCHCTL; }
    std::string calls() const { return fs::exists(log_) ? pallinor::test::readFile(log_) : ""; }

private:
    pallinor::test::ScopedEnvironment logVariable{"FAKE_LAUNCHCTL_LOG"};
    pallinor::test::ScopedEnvironment sessionVariable{"FAKE_LAUNCHCTL_SESSION"};
    pallinor::test::ScopedEnvironment statusVariable{"FAKE_LAUNCHCTL_STATUS"};
    fs::path log_;
};

// The property list at `path` as python's plistlib reads it, printed as JSON with sorted keys.
inline std::string plistAsJson(const fs::path& path) {
    return pallinor::RealCLIProcessRunner()
        .run("/usr/bin/python3",
             {"-c",
              "import json,plistlib,sys; print(json.dumps(plistlib.load(open(sys.argv[1],'rb')), sort_keys=True))",
              path.string()},
             std::nullopt, std::nullopt, 30.0)
        .stdout;
}

} // namespace ContainerPlugin::test
