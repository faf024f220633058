// The canary for secrets: each flow that carries a secret runs with a unique marker, then everything Pallinor
// wrote on its own is read: the log (as printed and in its files), the settings file, every file in its folders,
// the alerts, the command lines it shows and the credential servers' records. The marker may appear only where
// the user asked to see it (an inspection of their container) or where it has to go (the command's own
// arguments, which the fake `container` records; the AWS files the user wrote; the credentials a container
// fetched; the token file a container reads).
// Every wait has a limit: a flow that never ends fails the test instead of holding it.
#include "FakeContainerStateTest.h"

#include "app/log/Logger.h"
#include "app/model/EnvVarItem.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/settings/JsonFileUserDefaults.h"
#include "support/PrintedText.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr auto flowLimit = std::chrono::seconds(120);
const std::string imageName = "docker.io/library/alpine:3.20";

std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::string recordText(const AWSCredentialProxyRecord& record) {
    return record.containerID + " " + record.tokenPath + " " + record.tokenDirectory + " " + record.profile + " " +
           record.region + " " + record.accountId.value_or("") + " " + record.arn.value_or("");
}

// Awaits `task` and then marks it done; a failure is kept as its text. Shared, so nothing points into a test
// that gave up waiting.
struct FlowEnd {
    bool done = false;
    std::string failure;
};

QCoro::Task<> runToEnd(QCoro::Task<> task, std::shared_ptr<FlowEnd> end) {
    try {
        co_await task;
    } catch (const std::exception& error) {
        end->failure = error.what();
    }
    end->done = true;
}

class SecretCanaryTest : public FakeContainerTest, public AppStateHarness {
protected:
    void SetUp() override {
        FakeContainerTest::SetUp();
        if (!dockerTestSocket()) {
            GTEST_SKIP() << "PALLINOR_TEST_DOCKER_SOCKET is unset: scripts/test starts the engine";
        }
        if (!dockerAnswers(*dockerTestSocket())) {
            GTEST_FAIL() << "the Docker Engine at " << *dockerTestSocket() << " does not answer GET /_ping";
        }
        // The docker and aws command lines that Pallinor runs inherit this process's environment: the private
        // engine, and the AWS files in the home the state is given.
        for (const char* variable : {"DOCKER_HOST", "DOCKER_CONFIG"}) {
            environment_.set(variable, dockerEnvironment().at(variable));
        }
        environment_.set("AWS_SHARED_CREDENTIALS_FILE", credentialsFile().string());
        environment_.set("AWS_CONFIG_FILE", (folder.path() / "home" / ".aws" / "config").string());

        settings->setString("containerRuntimeLocation", fakeContainerPath());
        settings->setString("dockerRuntimeLocation", dockerCLIPath());
        settings->setString("dockerSocketLocation", "unix://" + *dockerTestSocket());
        settings->setString("awsCLIBinaryPath", "");
        settings->setBool("firstRunPreviewEnabled", false);
    }

    void TearDown() override {
        for (const std::string& name : containers_) {
            docker({"rm", "-f", name});
        }
        for (const std::string& name : builtImages) {
            docker({"rmi", "-f", name});
        }
        environment_.restore();
        FakeContainerTest::TearDown();
    }

    std::map<std::string, std::string> dockerEnvironment() const { return dockerPeerEnvironment(*dockerTestSocket()); }

    CLICommandResult docker(const std::vector<std::string>& arguments) const {
        return RealCLIProcessRunner().run(dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
    }

    fs::path credentialsFile() const { return folder.path() / "home" / ".aws" / "credentials"; }

    std::unique_ptr<AppState> makeFileState() {
        AppStateDependencies dependencies = makeDependencies();
        dependencies.userDefaults = settings;
        auto made = std::make_unique<AppState>(dependencies);
        QObject::connect(made.get(), &AppState::changed, [this, state = made.get()](AppStateField field) {
            if (field == AppStateField::activeError && state->activeError()) {
                alerts.push_back(state->activeError()->title + "\n" + state->activeError()->message);
            }
        });
        return made;
    }

    // Runs the state's task and its background work to the end, within the limit.
    static ::testing::AssertionResult finish(const AppState& state, QCoro::Task<> task) {
        const auto end = std::make_shared<FlowEnd>();
        runToEnd(std::move(task), end);
        if (!waitUntil([&] { return end->done; }, flowLimit)) {
            return ::testing::AssertionFailure() << "a flow did not end within its limit";
        }
        if (!end->failure.empty()) {
            return ::testing::AssertionFailure() << "a flow failed: " << end->failure;
        }
        if (!BackgroundTasks::drain(state.backgroundTaskCounter(), flowLimit)) {
            return ::testing::AssertionFailure() << "the state's background work did not end within its limit";
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<std::string> firstRun() const {
        for (const auto& call : recordedCalls()) {
            if (!call.empty() && call[0] == "run") {
                return call;
            }
        }
        return {};
    }

    std::string containerName(const std::string& part) {
        containers_.push_back("pallinor-canary-" + randomNameSuffix() + "-" + part);
        return containers_.back();
    }

    // The real AWS command line in a container that reaches the grant's server as a launched container does,
    // through the mounted token directory; what it printed.
    CLICommandResult fetchInContainer(const std::string& tokenDirectory) {
        std::vector<std::string> arguments{"run",
                                           "--name",
                                           containerName("aws"),
                                           "--network",
                                           "host",
                                           "--add-host",
                                           "host.container.internal:127.0.0.1",
                                           "--add-host",
                                           "host.docker.internal:127.0.0.1",
                                           "-v",
                                           "/usr:/usr:ro",
                                           "-v",
                                           "/usr/lib:/lib:ro",
                                           "-v",
                                           "/usr/lib64:/lib64:ro",
                                           "-v",
                                           tokenDirectory + ":/run/aws-credential-proxy:ro"};
        for (const char* variable :
             {"AWS_CONFIG_FILE=/run/aws-credential-proxy/config", "AWS_PROFILE=pallinor", "AWS_SDK_LOAD_CONFIG=1",
              "AWS_REGION=eu-west-1", "HOME=/tmp", "PATH=/usr/bin:/bin"}) {
            arguments.insert(arguments.end(), {"--env", variable});
        }
        arguments.insert(arguments.end(),
                         {"busybox:local", awsCLIPath, "configure", "export-credentials", "--format", "process"});
        return RealCLIProcessRunner().run(dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 180.0);
    }

    // Where Pallinor wrote, with what it wrote there.
    void addFolder(const fs::path& root, const std::vector<fs::path>& leftOut) {
        if (!fs::exists(root)) {
            return;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && std::find(leftOut.begin(), leftOut.end(), entry.path()) == leftOut.end()) {
                written.emplace_back(entry.path().string(), contents(entry.path()));
            }
        }
    }

    // Names the place and shows the text around the first hit, so a leak is found at once.
    void expectNowhere(const std::string& secret, const std::string& what) const {
        for (const auto& [where, text] : written) {
            const std::size_t found = text.find(secret);
            const std::size_t from = found == std::string::npos ? 0 : found - std::min<std::size_t>(found, 300);
            EXPECT_EQ(found, std::string::npos)
                << what << " reached " << where << ": ..." << text.substr(from, found - from + secret.size() + 100);
        }
    }

    // The settings as the application keeps them: a file.
    std::shared_ptr<JsonFileUserDefaults> settings =
        std::make_shared<JsonFileUserDefaults>(folder.path() / "settings" / "defaults.json");
    const std::string marker = "canary" + randomNameSuffix() + randomNameSuffix();
    std::vector<std::string> alerts;
    std::vector<std::pair<std::string, std::string>> written;
    std::vector<std::string> builtImages; // removed when the test ends

private:
    std::vector<std::string> containers_;
    EnvironmentChanges environment_;
};

TEST_F(SecretCanaryTest, NoSecretReachesAnythingPallinorWritesOnItsOwn) {
    const std::string dockerContainer = containerName("env");
    const CLICommandResult created = docker({"create", "--network", "none", "--name", dockerContainer, "--env",
                                             "API_TOKEN=" + marker, "busybox:local", "true"});
    ASSERT_EQ(created.exitCode, 0) << created.stderr;
    fs::create_directories(credentialsFile().parent_path());
    std::ofstream(credentialsFile()) << "[canary]\naws_access_key_id = AKIACANARYEXAMPLE\naws_secret_access_key = "
                                     << marker << "\n";

    PrintedText printed;
    {
        // Saved environments, one with the secret as a value and one with it as a name, sealed and opened by the
        // next state.
        const auto first = makeFileState();
        const EnvVarItem asName(marker, "x", false);
        first->createNewEnvironment("names");
        first->updateCurrentEnvironment("names", {&asName});
        const EnvVarItem asValue("API_TOKEN", marker, false);
        first->createNewEnvironment("values");
        first->updateCurrentEnvironment("values", {&asValue});
    }
    const auto state = makeFileState();
    const std::vector<Environment> sets = state->environments();
    const auto variablesOf = [&](const std::string& name) {
        const auto found =
            std::find_if(sets.begin(), sets.end(), [&](const Environment& set) { return set.name == name; });
        return found == sets.end() ? std::vector<EnvVarItemData>{} : found->variables;
    };
    const auto values =
        std::find_if(sets.begin(), sets.end(), [](const Environment& set) { return set.name == "values"; });
    ASSERT_NE(values, sets.end());
    const UUID runEnvironment = values->id;

    // A run of the image with the secret in the saved environment and in every spelling of the form's --env,
    // once through and once failing. A run that starts a container deselects its image.
    const auto runImage = [&] {
        state->setImages(
            {ImageRow{.id = "id-alpine", .name = imageName, .creatorCommand = ObjectCreatorCommand::container}});
        state->selectImageIDs({"id-alpine"});
        const std::vector<std::string> form{
            "--env", "FORM_TOKEN=" + marker, "-e", "OTHER=" + marker, "--env=THIRD=" + marker, "--name", "canary-run"};
        return finish(*state, state->runSelectedImage(form, runEnvironment, std::nullopt, true));
    };
    ASSERT_TRUE(runImage());
    const std::vector<std::string> runCall = firstRun();
    setFaults(Json::array({fault({"run"}, 3, "Error: no such image\n")}));
    ASSERT_TRUE(runImage());
    setFaults(Json::array());

    // A registry login whose password is the marker: it goes to the command on standard input only.
    ASSERT_TRUE(finish(*state, state->loginToContainerRegistry("127.0.0.1:5000", "canary", marker, "https")));
    Json loginInput;
    for (const Json& record : recordedCallRecords()) {
        if (record["argv"].size() > 1 && record["argv"][1] == "login") {
            loginInput = record["stdin"];
        }
    }

    // The Docker container with the secret in its environment, listed and inspected through the state.
    state->setSelectedMenu(SidebarItem::containers);
    ASSERT_TRUE(finish(*state, state->refreshCurrentMenu(true)));
    const std::string shortID = created.stdout.substr(0, 12);
    const auto& rows = state->dockerContainers();
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const ContainerRow& row) { return row.id == shortID; }))
        << "the Docker container is not listed";
    ASSERT_TRUE(finish(*state, state->inspectContainer(shortID)));
    const std::string inspection = state->commandOutput();
    const std::string shownInspection = state->commandInvocation();

    // A run of the Docker run form's body with the secret in its environment: the engine gets it, the log of
    // the run and of its requests does not.
    const std::string dockerRun = containerName("run");
    const Json runBody = {{"Image", "busybox:local"},
                          {"Cmd", {"true"}},
                          {"Env", {"RUN_TOKEN=" + marker}},
                          {"HostConfig", {{"NetworkMode", "none"}}}};
    ASSERT_TRUE(finish(*state, state->runDockerContainer("busybox:local", dockerRun, DockerSocket::PullPolicy::never,
                                                         runBody.dump(), std::nullopt, std::nullopt)));
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    const std::string dockerRunEnvironment = docker({"inspect", "--format", "{{json .Config.Env}}", dockerRun}).stdout;

    // A Docker build with the secret as a build argument and as a label: the engine gets both, the log of the
    // build's request shows their keys only.
    const std::string builtImage = "pallinor-canary-build:" + randomNameSuffix();
    builtImages.push_back(builtImage);
    fs::create_directories(folder.path() / "build-context");
    std::ofstream(folder.path() / "build-context" / "Dockerfile") << "FROM busybox:local\nARG CANARY_TOKEN\n";
    DockerBuildOptions build;
    build.contextDirectoryPath = (folder.path() / "build-context").string();
    build.dockerfilePath = (folder.path() / "build-context" / "Dockerfile").string();
    build.tags = {builtImage};
    build.buildArgs = {"CANARY_TOKEN=" + marker};
    build.labels = {"canary.label=" + marker};
    ASSERT_TRUE(finish(*state, state->buildDockerImage(build)));
    const std::string builtLabel =
        docker({"image", "inspect", "--format", "{{index .Config.Labels \"canary.label\"}}", builtImage}).stdout;

    // A static AWS profile whose secret key is the marker, served by a grant's server to the real AWS command
    // line in a container. A container's fetch waits two seconds only, less than a first resolution through `aws`
    // may take on a busy machine, so a request from here fills the server's cache first.
    const AWSCredentialProxyHelperManager::StartedHelper grant = state->awsProxyManager().startHelper(
        "canary", "eu-west-1", AWSCLIResolver{awsCLIPath, std::make_shared<RealCLIProcessRunner>()}, std::nullopt);
    const CLICommandResult warming =
        RealCLIProcessRunner().run("/usr/bin/curl",
                                   {"-sS", "-m", "120", "-H", "Authorization: " + grant.token,
                                    "http://127.0.0.1:" + std::to_string(grant.record.port) + "/credential-process"},
                                   std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}}, std::nullopt, 150.0);
    const CLICommandResult client = fetchInContainer(grant.record.tokenDirectory);
    // The server's report of the hand-out reaches the record on the main thread.
    const bool reported = waitUntil([&] {
        const auto& current = state->awsProxyManager().records();
        return !current.empty() && current.front().lastRequestAt.has_value();
    });
    const std::vector<AWSCredentialProxyRecord> records = state->awsProxyManager().records();
    Logger::shared().flush();
    const std::string printedText = printed.take();

    // Each flow carried the secret where it has to go.
    EXPECT_THAT(variablesOf("names"), ::testing::ElementsAre(::testing::Field(&EnvVarItemData::key, marker)));
    EXPECT_THAT(variablesOf("values"), ::testing::ElementsAre(::testing::Field(&EnvVarItemData::value, marker)));
    EXPECT_THAT(runCall, Contains("API_TOKEN=" + marker)); // the process got it
    EXPECT_THAT(runCall, Contains("FORM_TOKEN=" + marker));
    EXPECT_EQ(loginInput, marker + "\n");
    EXPECT_THAT(inspection, HasSubstr("API_TOKEN=" + marker)); // the user asked to see it
    EXPECT_THAT(dockerRunEnvironment, HasSubstr("RUN_TOKEN=" + marker));
    EXPECT_EQ(builtLabel, marker + "\n");
    EXPECT_EQ(warming.exitCode, 0) << warming.stderr;
    EXPECT_EQ(client.exitCode, 0) << client.stderr;
    EXPECT_THAT(client.stdout, HasSubstr(marker));
    EXPECT_TRUE(reported);

    // What the log printed is what the redaction left.
    EXPECT_THAT(printedText, HasSubstr("API_TOKEN=<redacted>"));
    EXPECT_THAT(printedText, HasSubstr("--env=THIRD=<redacted>"));
    EXPECT_THAT(printedText, HasSubstr("[AppState] Run image failed: "));
    EXPECT_THAT(printedText, HasSubstr("buildargs=%7B%22CANARY_TOKEN%22%3A%22%3Credacted%3E%22%7D"));
    written.emplace_back("the standard output", printedText);
    written.emplace_back("the inspection's command line", shownInspection);
    for (const std::string& alert : alerts) {
        written.emplace_back("an alert", alert);
    }
    for (const AWSCredentialProxyRecord& record : records) {
        written.emplace_back("a credential record", recordText(record));
    }
    if (const auto& logFolder = Logger::shared().logDirectory()) {
        addFolder(*logFolder, {});
    }
    const fs::path tokenFile = fs::path(grant.record.tokenDirectory) / "token";
    addFolder(folder.path(), {credentialsFile(), tokenFile});
    ASSERT_TRUE(fs::exists(folder.path() / "settings" / "defaults.json"));

    expectNowhere(marker, "the marker");
    expectNowhere(grant.token, "the credential server's token");
    EXPECT_EQ(contents(tokenFile).find(grant.token), 0u); // the one place the token belongs
}

} // namespace
} // namespace pallinor::test
