// The UI-test fixtures' canned state: runtimes set up and reachable, rows in the lists, output texts, build
// history and AWS profiles. Filled once by the initializer through the plain field setters: nothing is saved or
// followed up, and the process-wide command-line paths stay as loaded.
#include "app/state/AppState.h"

namespace pallinor {

namespace {

constexpr ObjectCreatorCommand container = ObjectCreatorCommand::container;
constexpr ObjectCreatorCommand docker = ObjectCreatorCommand::docker;

// The drivers listed here cover those of the Docker networks and volumes in the fixtures below
// (bridge, overlay, local, nfs); a row with a new driver needs its name added here.
DockerPluginSnapshot fixturePlugins() {
    return DockerPluginSnapshot({{"Network", {"bridge", "overlay"}}, {"Volume", {"local", "nfs"}}});
}

// A finished build of one image. imageName is copied because the id, the field and the command
// line all need it; output is used once and moved.
BuildHistoryRecord fixtureBuild(ObjectCreatorCommand runtime, std::string imageName, std::string output) {
    const std::string runtimeName(rawValue(runtime));
    // The id comes from the same runtime and image name as the fields, so one runtime and image
    // pair gives one id. The build runs for 100 seconds, from 1752000000 to 1752000100, and its
    // last update is its completion.
    return BuildHistoryRecord{.id = BuildHistoryRecord::identifier(runtime, imageName),
                              .runtime = runtime,
                              .imageName = imageName,
                              .invocation = runtimeName + " build -t " + imageName + " .",
                              .output = "Step 1/1 : FROM scratch\n" + std::move(output),
                              .exitCode = 0,
                              .startedAt = Date::fromUnixSeconds(1752000000),
                              .updatedAt = Date::fromUnixSeconds(1752000100),
                              .completedAt = Date::fromUnixSeconds(1752000100)};
}

} // namespace

// Each case fills the whole page state synchronously. The switch has no default, so a compiler
// that warns about unhandled enumerators points here when a fixture is added.
void AppState::applyUITestFixture(UITestFixture fixture) {
    switch (fixture) {
    case UITestFixture::phase5bResources:
        applyPhase5bResourcesFixture();
        break;
    case UITestFixture::phase5cDiagnostics:
        applyPhase5cDiagnosticsFixture();
        break;
    case UITestFixture::phase5dBuildAWSFiles:
        applyPhase5dBuildAWSFilesFixture();
        break;
    }
    // Comes after the rows, as the end of a real refresh does, and takes its time from the
    // injected scheduler rather than the system clock.
    setLastRefreshDate(dependencies_.scheduler->now());
}

// The baseline under every fixture: both runtimes enabled, located, unrestricted and running, with
// `page` selected. Each fixture calls it first and then adds its own rows.
void AppState::applyFixtureCommonValues(SidebarItem page) {
    // Named through the base class to reach the generated setter, which only stores and announces.
    // An AppState method of the same name would hide it and could save the setting as well.
    AppStateFields::setFirstRunPreviewEnabled(false);
    setContainerEnabled(true);
    setDockerEnabled(true);
    setContainerRuntimeLocation("/usr/bin/container");
    setDockerRuntimeLocation("/usr/local/bin/docker");
    setDockerSocketLocation("/tmp/pallinor-ui-test.sock");
    // Restriction has to be off for the rows to last: refreshFirstRunPreviewData empties the lists
    // of a restricted runtime.
    setContainerNavigationRestricted(false);
    setDockerNavigationRestricted(false);
    // Statuses compare by their text alone, so a later load that also finds "running" announces
    // nothing.
    setSystemStatus(SystemStatus{"running"});
    setDockerSystemStatus(SystemStatus{"running"});
    // Sets the field directly instead of going through selectMenu, which the page buttons use.
    setSelectedMenu(page);
}

void AppState::applyPhase5bResourcesFixture() {
    applyFixtureCommonValues(SidebarItem::env);
    // The ids are random and part of the comparison, so applying the fixture again announces a
    // change although the variables look the same.
    setSystemEnvVars({{UUID::random(), "PATH", "/usr/bin:/bin"}, {UUID::random(), "API_TOKEN", "sample-access"}});
    // Kept in a local because its random id is needed again to make it the current environment.
    // Its two variables cover both forms: APP_ENV has a value of its own, while INHERIT_PATH is
    // key-only and carries the placeholder text as its value.
    const Environment environment{
        UUID::random(),
        "fixture-env",
        {{"APP_ENV", "development", false}, EnvVarItemData{"INHERIT_PATH", std::string(keyOnlyPlaceholder), true}}};
    setEnvironments({environment});
    setCurrentEnvironmentID(environment.id);
    // Only the second network has an IPv6 range; the others here leave that text empty.
    setNetworks({{"network-frontend", "frontend", "nat", "192.168.64.0/24", "192.168.64.1", "", container},
                 {"network-database", "database", "host", "192.168.65.0/24", "192.168.65.1", "fd00::/64", container}});
    setDockerNetworks({{"docker-network-edge", "edge", "bridge", "172.20.0.0/16", "172.20.0.1", "", docker},
                       {"docker-network-data", "data-plane", "overlay", "172.21.0.0/16", "172.21.0.1", "", docker}});
    setVolumes({{"volume-cache", "cache", "local", "1 GB", "tier=fast", container},
                {"volume-data", "data", "nfs", "5 GB", "tier=slow", container}});
    setDockerVolumes({{"docker-volume-logs", "logs", "local", "2 GB", "purpose=logs", docker},
                      {"docker-volume-artifacts", "artifacts", "nfs", "8 GB", "purpose=builds", docker}});
    setMachines(
        {{"dev-machine", "running", "2", "4 GB", "20 GB", "2026-07-16T12:00:00Z", "192.168.64.2", true, container},
         {"build-machine", "stopped", "4", "8 GB", "40 GB", "2026-07-16T13:00:00Z", "192.168.64.3", false, container}});
    setDockerPlugins(fixturePlugins());
}

// One container ties this fixture together: the stats sample, the container row and the selection
// all use the id "diagnostics-container-0001", so a change to it has to be made in all three.
void AppState::applyPhase5cDiagnosticsFixture() {
    applyFixtureCommonValues(SidebarItem::containers);
    setContainerVersion("container CLI version 0.9.0 (fixture)");
    setDockerVersion("Docker version 27.0.0, build fixture");
    // Three lines with ERROR in the middle one only. The text goes in through the setter, so it
    // replaces the log and is announced by fieldChanged, not by textAppended.
    setSystemLogsOutput(
        "fixture system log line one\nfixture ERROR system log line two\nfixture system log line three");
    setDockerSystemEventsSince("2026-07-16T08:00:00Z");
    setDockerSystemEventsOutput("fixture-event container start web-dev");
    setDockerPlugins(fixturePlugins());
    setStatsUpdateIntervalSeconds(600);
    // A single sample, with 128000000 of 500000000 bytes of memory in use, which is 25.6 percent.
    setStatsHistory({ContainerStatsSnapshot{.id = UUID::random(),
                                            .timestamp = Date::fromUnixSeconds(1752000000),
                                            .containerID = "diagnostics-container-0001",
                                            .blockReadBytes = 1000,
                                            .blockWriteBytes = 2000,
                                            .cpuUsageUsec = 500000,
                                            .memoryLimitBytes = 500000000,
                                            .memoryUsageBytes = 128000000,
                                            .networkRxBytes = 4000,
                                            .networkTxBytes = 8000,
                                            .numProcesses = 3}});
    setNetworks(
        {{"diagnostics-network-frontend", "frontend", "nat", "192.168.64.0/24", "192.168.64.1", "", container}});
    setDockerNetworks(
        {{"diagnostics-docker-network-edge", "edge", "bridge", "172.20.0.0/16", "172.20.0.1", "", docker}});
    setVolumes({{"diagnostics-volume-cache", "cache", "local", "1 GB", "tier=fast", container}});
    setDockerVolumes({{"diagnostics-docker-volume-logs", "logs", "local", "2 GB", "purpose=logs", docker}});
    setContainers({{"diagnostics-container-0001", "example:latest", "frontend", "2026-07-16T08:00:00Z",
                    "2026-07-16T08:00:05Z", "running", "{}", container}});
    setSelectedContainerIDs({"diagnostics-container-0001"});
    setLogsOutput("fixture stdout line one\nfixture ERROR stdout line two\nfixture stdout line three");
    setCommandOutput("fixture command output line one\nfixture command output line two");
    setImages({{"diagnostics-image-id", "example:latest", "2026-07-16T07:00:00Z",
                "application/vnd.oci.image.manifest.v1+json", "12 MB", 1, "{}", container}});
    setDockerImages({{"diagnostics-docker-image-id", "docker-example:latest", "2026-07-16T07:05:00Z",
                      "application/vnd.docker.container.image.v1+json", "18 MB", 1, "{}", docker}});
    BuildHistoryMap histories;
    // The loop takes each record by value because the elements of an initializer list are const; a
    // reference could not be moved from below.
    for (BuildHistoryRecord record : {fixtureBuild(container, "example:latest", "fixture container build output"),
                                      fixtureBuild(docker, "docker-example:latest", "fixture docker build output")}) {
        // The key is copied out before the record is moved, so it does not depend on the order in
        // which emplace reads its arguments.
        std::string id = record.id;
        histories.emplace(std::move(id), std::move(record));
    }
    setBuildHistories(std::move(histories));
    // Written out by hand, so it has to equal the id that BuildHistoryRecord::identifier gives the
    // container build of example:latest above. If that format or the image name changes, this line
    // must follow or it selects no record.
    setSelectedBuildHistoryID("container::example:latest");
}

void AppState::applyPhase5dBuildAWSFilesFixture() {
    applyFixtureCommonValues(SidebarItem::images);
    // The AWS values are set on aws_ because AppStateFields generates no storage or setter for
    // republished rows.
    aws_->setAWSCredentialProxyEnabled(true);
    aws_->setAWSResolverMode(AWSCredentialResolverMode::cli);
    aws_->setAWSCLIBinaryPath("/usr/local/bin/aws");
    aws_->setAWSDefaultRegion("us-east-1");
    aws_->fillUITestFixture(
        "aws-cli/2.15.0 Python/3.11.6 (fixture)",
        {AWSProfile{"fixture-assume-role", AWSProfileType::assumeRole, "us-west-2",
                    "~/.aws/config [profile fixture-assume-role]", false},
         AWSProfile{"fixture-sso", AWSProfileType::sso, std::nullopt, "~/.aws/config [profile fixture-sso]", true}});
    // Has to name one of the profiles filled in just above; here it is the first.
    aws_->setSelectedAWSProfileName("fixture-assume-role");
    // One running and one exited container of the same image. The exited row leaves blank the two
    // texts that the running row fills with "frontend" and its second time.
    setContainers({{"phase5d-running-container", "phase5d-image:latest", "frontend", "2026-07-16T09:00:00Z",
                    "2026-07-16T09:00:05Z", "running", "{}", container},
                   {"phase5d-stopped-container", "phase5d-image:latest", "", "2026-07-16T08:00:00Z", "", "exited", "{}",
                    container}});
    setImages({{"phase5d-image-id", "phase5d-image:latest", "2026-07-16T07:00:00Z",
                "application/vnd.oci.image.manifest.v1+json", "10 MB", 1, "{}", container}});
    setDockerImages({{"phase5d-docker-image-id", "phase5d-docker-image:latest", "2026-07-16T07:05:00Z",
                      "application/vnd.docker.container.image.v1+json", "14 MB", 1, "{}", docker}});
}

} // namespace pallinor
