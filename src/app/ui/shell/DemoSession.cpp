/*
 * Fills the state in two steps: example variables, only when there is no environment yet, and then
 * an image build that is awaited before the task ends.
 */
#include "app/ui/shell/DemoSession.h"

#include "app/docker/DockerBuildOptions.h"
#include "app/model/EnvVarItem.h"
#include "app/state/AppState.h"

namespace pallinor {

// The path is taken by value, so the coroutine keeps its own copy; state is a reference and must
// live until the task finishes.
QCoro::Task<> fillDemoSession(AppState& state, std::filesystem::path buildFolder) {
    if (state.environments().empty()) {
        state.createNewEnvironment("demo-env");
        const EnvVarItem greeting("GREETING", "hello from the demo", false);
        const EnvVarItem level("LOG_LEVEL", "debug", false);
        state.updateCurrentEnvironment("demo-env", {&greeting, &level});
    }
    DockerBuildOptions build;
    build.contextDirectoryPath = buildFolder.string();
    build.dockerfilePath = (buildFolder / "Dockerfile").string();
    build.tags = {"pallinor-demo-built:latest"};
    QCoro::Task<> building = state.buildDockerImage(std::move(build));
    co_await building;
}

} // namespace pallinor
