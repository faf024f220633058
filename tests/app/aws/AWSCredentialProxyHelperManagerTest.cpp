/*
 * Starts real credential proxy helpers through their manager and checks what a grant leaves on
 * disk, in the list of records and on the network. A grant makes a folder named by its id under
 * the root, holding the token, metadata, configuration and fetch scripts; binding gives it a
 * container name, and stopping removes both the folder and the record. News of a hand-out goes
 * through a posting function, which the first fixture queues so that a test decides when it takes
 * effect. Other tests replace the root with links or foreign folders, and the last one mounts a
 * grant into a real container.
 */
#include "app/aws/AWSCredentialProxyHelperManager.h"
#include "app/aws/AWSProxyError.h"
#include "app/base/Json.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/FakeAWSCommand.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace pallinor {
namespace {
namespace fs = std::filesystem;

// Both names are written into the generated script, in this order, as the addresses it can try.
const AWSCredentialProxyHostNames hostNames{"host.container.internal", "host.docker.internal"};

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// bits: 0100755 becomes 0755. If the call fails, the zeroed struct gives mode 0 and the test is
// marked as failed.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Holds the queue that stands in for the main thread and counts how often the records are
// published.
class AWSCredentialProxyHelperManagerTest : public test::TemporaryDirectoryTest {
protected:
    fs::path root() const { return tempPath() / "root"; }
    // Both callbacks capture the fixture, so the manager must not outlive it; the tests keep it in
    // a local variable. The observer is attached after construction, so nothing published while
    // constructing is counted.
    std::unique_ptr<AWSCredentialProxyHelperManager> makeManager() {
        auto manager = std::make_unique<AWSCredentialProxyHelperManager>(
            root(), hostNames, [this](std::function<void()> work) { posted_.push_back(std::move(work)); }, "127.0.0.1");
        manager->setRecordsObserver([this](const std::vector<AWSCredentialProxyRecord>&) { ++publications; });
        return manager;
    }
    AWSCLIResolver resolver() const { return AWSCLIResolver{aws.path(), std::make_shared<RealCLIProcessRunner>()}; }
    // Moves the queue out before running it. Work that posts more work then adds to a fresh vector
    // instead of the one being walked, and waits for the next call.
    void runPosted() {
        for (auto& work : std::exchange(posted_, {})) {
            work();
        }
    }

    test::FakeAWSCommand aws;
    int publications = 0;

private:
    std::vector<std::function<void()>> posted_;
};

TEST_F(AWSCredentialProxyHelperManagerTest, StartUpEmptiesTheRootWithoutFollowingLinks) {
    fs::create_directories(root() / "OLD-GRANT");
    test::writeFile(root() / "OLD-GRANT" / "token", "old");
    fs::create_directories(tempPath() / "outside");
    test::writeFile(tempPath() / "outside" / "keep", "x");
    // The link sits inside the root and leads outside it. Clean-up has to remove the link itself;
    // descending into it would delete `keep`.
    fs::create_directory_symlink(tempPath() / "outside", root() / "link");
    const auto manager = makeManager();
    EXPECT_TRUE(fs::is_directory(root()));
    EXPECT_TRUE(fs::is_empty(root()));
    EXPECT_TRUE(fs::exists(tempPath() / "outside" / "keep"));
}

TEST_F(AWSCredentialProxyHelperManagerTest, GrantWritesTokenMetadataConfigAndScripts) {
    const auto manager = makeManager();
    const auto started =
        manager->startHelper("dev", "eu-west-1", resolver(), AWSIdentity{"123", "arn:aws:iam::123:user/u", {}});
    const AWSCredentialProxyRecord& record = started.record;
    // 32 bytes in base64: ten full groups of three and one of two make eleven groups of four
    // characters, 44 in all, with a single "=" at the end.
    EXPECT_EQ(started.token.size(), 44u);
    EXPECT_EQ(started.token.back(), '=');
    // A grant exists before its container does, so it carries a placeholder name made from its own
    // id until `bind` replaces it.
    EXPECT_EQ(record.containerID, "pending-" + record.id.text());
    EXPECT_EQ(record.accountId, "123");
    EXPECT_EQ(record.helperPID, ::getpid());
    const fs::path directory = root() / record.id.text();
    EXPECT_EQ(record.tokenDirectory, directory.string());
    EXPECT_EQ(test::readFile(directory / "token"), started.token);

    const std::string metadataText = test::readFile(directory / "metadata.json");
    // The metadata may hold the hash of the token but never the token itself.
    EXPECT_EQ(metadataText.find(started.token), std::string::npos);
    const Json metadata = parseJson(metadataText);
    // Seven characters for the "sha256:" prefix and 64 for the digest in hexadecimal.
    EXPECT_EQ(metadata["tokenHash"].get<std::string>().size(), 7u + 64u);
    EXPECT_EQ(metadata["containerId"], record.containerID);
    const std::string created = metadata["createdAt"].get<std::string>();
    const std::string expires = metadata["expiresAt"].get<std::string>();
    EXPECT_EQ(created.size(), 24u) << created; // with milliseconds
    // From position 19 on only the fraction and the zone letter remain. They match because the
    // expiry lies a whole number of seconds after the creation.
    EXPECT_EQ(created.substr(19), expires.substr(19));
    EXPECT_EQ(test::readFile(directory / "config"), "[profile pallinor]\ncredential_process = "
                                                    "/run/aws-credential-proxy/credential-process\nregion = "
                                                    "eu-west-1\noutput = json\n");
    const std::string script = test::readFile(directory / "credential-process");
    const std::string port = std::to_string(record.port);
    EXPECT_TRUE(script.starts_with("#!/bin/sh\nset -eu\n\n"));
    // Each address is a quoted argument of its own and carries the port the helper really listens
    // on, taken from the record.
    EXPECT_NE(script.find("\"http://host.container.internal:" + port +
                          "/credential-process\" \"http://host.docker.internal:" + port + "/credential-process\""),
              std::string::npos);
    EXPECT_EQ(modeOf(directory / "credential-process"), 0755u);
    // The mask can be read only by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives 0666 & ~022 = 0644.
    const mode_t defaultMode = 0666 & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }();
    // Token and Python script get the ordinary mode of a new file; the shell script checked above
    // is the one that must be executable.
    EXPECT_EQ(modeOf(directory / "token"), defaultMode);
    EXPECT_EQ(modeOf(directory / "fetch-credentials.py"), defaultMode);
    EXPECT_EQ(manager->records().size(), 1u);
}

TEST_F(AWSCredentialProxyHelperManagerTest, BindStopAndHandOutReports) {
    const auto manager = makeManager();
    aws.reply({"configure"}, test::credentialProcessOutput("AKIA", "s", "t", "2031-01-01T00:00:00Z"));
    // Three grants for one profile: two will share a container name, and the third serves the
    // hand-out and must survive the stop.
    const auto first = manager->startHelper("dev", "r", resolver(), std::nullopt);
    const auto second = manager->startHelper("dev", "r", resolver(), std::nullopt);
    const auto third = manager->startHelper("dev", "r", resolver(), std::nullopt);

    const int before = publications;
    // Binding an unknown id changes no record and therefore publishes nothing.
    manager->bind(UUID::random(), "nobody");
    EXPECT_EQ(publications, before);
    manager->bind(first.record.id, "c1");
    manager->bind(second.record.id, "c1");
    EXPECT_EQ(manager->records()[0].containerID, "c1");
    // Binding updates the record in memory alone; the metadata file keeps the placeholder it was
    // written with.
    EXPECT_NE(test::readFile(first.record.tokenDirectory + "/metadata.json").find("pending-"), std::string::npos);

    // A hand-out reaches the record only through the main thread.
    const std::string port = std::to_string(third.record.port);
    // With -f, curl turns an HTTP error status into a non-zero exit code, so the exit code alone
    // shows whether the credentials were handed out.
    const CLICommandResult fetched = RealCLIProcessRunner().run(
        "/usr/bin/curl", {"-fsS", "-H", "Authorization: " + third.token, "http://127.0.0.1:" + port + "/credentials"},
        std::nullopt, std::nullopt, 30.0);
    ASSERT_EQ(fetched.exitCode, 0) << fetched.stderr;
    // The reply has already arrived, yet the record is unchanged, because the update is still
    // waiting in the queue.
    EXPECT_FALSE(manager->records()[2].lastRequestAt);
    runPosted();
    EXPECT_TRUE(manager->records()[2].lastRequestAt);
    EXPECT_EQ(manager->records()[2].credentialExpiration->iso8601(Iso8601Fraction::none), "2031-01-01T00:00:00Z");

    // Stops by container name, not by id, so one name ends both grants bound to it. The third
    // still has its placeholder name and stays.
    manager->stopHelpers({"c1"});
    ASSERT_EQ(manager->records().size(), 1u);
    EXPECT_FALSE(fs::exists(first.record.tokenDirectory));
    EXPECT_FALSE(fs::exists(second.record.tokenDirectory));
    const CLICommandResult refused = RealCLIProcessRunner().run(
        "/usr/bin/curl", {"-fsS", "http://127.0.0.1:" + std::to_string(first.record.port) + "/health"}, std::nullopt,
        std::nullopt, 30.0);
    EXPECT_NE(refused.exitCode, 0);

    const int beforeUnknown = publications;
    manager->stopHelper(UUID::random());
    // Unlike `bind`, stopping an unknown id still publishes once, with the records unchanged.
    EXPECT_EQ(publications, beforeUnknown + 1);
    EXPECT_EQ(manager->records().size(), 1u);
}

TEST_F(AWSCredentialProxyHelperManagerTest, RefusesARootThatIsALinkOrAnotherUsers) {
    // The manager is built on a proper root, which is swapped afterwards. A check made at
    // construction alone would miss that, so each grant has to look again.
    const auto manager = makeManager();
    fs::remove_all(root());
    fs::create_directories(tempPath() / "elsewhere");
    fs::create_directory_symlink(tempPath() / "elsewhere", root());
    try {
        manager->startHelper("dev", "r", resolver(), std::nullopt);
        FAIL() << "a linked root was used";
    } catch (const AWSProxyError& error) {
        EXPECT_EQ(error.errorCase(), AWSProxyError::Case::helperStartFailed);
    }
    // Shows that the refusal came before anything was written through the link.
    EXPECT_TRUE(fs::is_empty(tempPath() / "elsewhere"));

    // Removes the link itself and leaves its target, so a real folder can take its place.
    fs::remove(root());
    fs::create_directories(root());
    // The skip returns here. The link half above has already been checked for every user; the rest
    // needs the right to give a folder away.
    if (::getuid() != 0) {
        GTEST_SKIP() << "changing a folder's owner needs root";
    }
    ASSERT_EQ(::chown(root().c_str(), 65534, 65534), 0);
    EXPECT_THROW(manager->startHelper("dev", "r", resolver(), std::nullopt), AWSProxyError);
    // A refused start must not leave a record behind.
    EXPECT_TRUE(manager->records().empty());
}

// The private folder comes from XDG_RUNTIME_DIR; each case points it at a folder of the test's own.
class AWSCredentialProxyPrivateFolderTest : public test::TemporaryDirectoryTest {
protected:
    // Copies the value, since the pointer from getenv may stop being valid once setenv changes the
    // variable.
    void SetUp() override {
        if (const char* saved = std::getenv("XDG_RUNTIME_DIR")) {
            saved_ = saved;
        }
    }
    void TearDown() override {
        if (saved_) {
            setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    // The variable is set before the constructor runs, because with no root given the manager
    // derives one from it. Posted work is dropped, as these tests do not look at hand-outs.
    std::unique_ptr<AWSCredentialProxyHelperManager> managerIn(const fs::path& folder) {
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        return std::make_unique<AWSCredentialProxyHelperManager>(
            std::nullopt, hostNames, [](std::function<void()>) {}, "127.0.0.1");
    }
    AWSCLIResolver resolver() const { return AWSCLIResolver{"/usr/bin/aws", std::make_shared<RealCLIProcessRunner>()}; }

private:
    std::optional<std::string> saved_;
};

TEST_F(AWSCredentialProxyPrivateFolderTest, OwnFolderIsClosedToOthersAndUsed) {
    const fs::path folder = tempPath() / "runtime";
    fs::create_directories(folder);
    // Starts out open to others, so that the 0700 below can only be the manager's doing.
    fs::permissions(folder, fs::perms(0755));
    const auto manager = managerIn(folder);
    // The root lies two levels below the runtime folder, yet it is the runtime folder itself whose
    // mode is tightened.
    EXPECT_EQ(manager->rootDirectory(), folder / "Pallinor" / "AWSCredentialProxy");
    EXPECT_EQ(modeOf(folder), 0700u);
    const auto started = manager->startHelper("dev", "r", resolver(), std::nullopt);
    EXPECT_TRUE(fs::exists(folder / "Pallinor" / "AWSCredentialProxy" / started.record.id.text() / "token"));
}

TEST_F(AWSCredentialProxyPrivateFolderTest, LinkedFolderIsRefusedAndLeftAlone) {
    fs::create_directories(tempPath() / "target");
    fs::create_directory_symlink(tempPath() / "target", tempPath() / "link");
    const mode_t before = modeOf(tempPath() / "target");
    const auto manager = managerIn(tempPath() / "link");
    // Building the manager on a linked folder does not throw; the refusal comes with the first
    // grant.
    EXPECT_THROW(manager->startHelper("dev", "r", resolver(), std::nullopt), AWSProxyError);
    EXPECT_TRUE(fs::is_empty(tempPath() / "target"));
    EXPECT_EQ(modeOf(tempPath() / "target"), before); // not closed through the link either
}

// A cleaner of the temporary folder removes the private folder while the application runs: the next grant makes
// it again, private, and refuses a link that was put in its place.
TEST_F(AWSCredentialProxyPrivateFolderTest, ARemovedFolderIsMadeAgainPrivatelyForTheNextGrant) {
    const fs::path folder = tempPath() / "runtime";
    fs::create_directories(folder);
    const auto manager = managerIn(folder);
    fs::remove_all(folder);
    const auto started = manager->startHelper("dev", "r", resolver(), std::nullopt);
    EXPECT_TRUE(fs::exists(fs::path(started.record.tokenDirectory) / "token"));
    // Each level is checked on its own, because one level left open would show up in none of the
    // others.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "Pallinor"), 0700u);
    EXPECT_EQ(modeOf(manager->rootDirectory()), 0700u);

    // Second half: the folder vanishes again, but now a link stands at its path. Making the
    // missing levels again must not follow it.
    fs::remove_all(folder);
    fs::create_directories(tempPath() / "planted");
    fs::create_directory_symlink(tempPath() / "planted", folder);
    EXPECT_THROW(manager->startHelper("dev", "r", resolver(), std::nullopt), AWSProxyError);
    EXPECT_TRUE(fs::is_empty(tempPath() / "planted"));
    // The first grant's record stays although its folder is gone, and the refused one adds none.
    EXPECT_EQ(manager->records().size(), 1u);
}

// The token directory mounted into a real container that runs the real AWS command line against the server.
class AWSCredentialProxyDockerPeerTest : public test::DockerPeerTest {
protected:
    // The process id keeps container names apart when several test runs share one Docker daemon.
    std::string prefix = "pallinor-aws-test-" + std::to_string(::getpid()) + "-";
    std::vector<std::string> containers;

    // The containers run without automatic removal and remain after they exit. The result is
    // ignored, since a name may be listed whose container was never created.
    void TearDown() override {
        for (const std::string& name : containers) {
            RealCLIProcessRunner().run(test::dockerCLIPath(), {"rm", "-f", name}, dockerEnvironment(), std::nullopt,
                                       60.0);
        }
    }

    // Exactly the environment a launch gets, plus HOME and PATH for the shell.
    CLICommandResult runInContainer(const std::string& name, const std::string& tokenDirectory, const std::string& path,
                                    const std::vector<std::string>& extraMount = {}) {
        // Listed before the run, so a container is removed even when its run fails or times out.
        containers.push_back(prefix + name);
        // The host network with both host names mapped to loopback lets the generated script reach
        // the helper on this machine. Mounting the host's /usr and libraries read-only gives the
        // small image the AWS command line, Python and curl. The token folder appears at the path
        // that the generated configuration names.
        std::vector<std::string> arguments{"run",
                                           "--name",
                                           prefix + name,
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
        // Mounts and variables have to come before the image name, because Docker takes everything
        // after it as the command to run inside.
        arguments.insert(arguments.end(), extraMount.begin(), extraMount.end());
        for (const char* variable :
             {"AWS_CONFIG_FILE=/run/aws-credential-proxy/config", "AWS_PROFILE=pallinor", "AWS_SDK_LOAD_CONFIG=1",
              "AWS_REGION=eu-west-1", "AWS_DEFAULT_REGION=eu-west-1", "HOME=/tmp"}) {
            arguments.insert(arguments.end(), {"--env", variable});
        }
        // PATH decides which program the fetch script finds, and so which of its branches a test
        // reaches.
        arguments.insert(arguments.end(), {"--env", "PATH=" + path, "busybox:local", "/usr/bin/aws", "configure",
                                           "export-credentials", "--format", "process"});
        return RealCLIProcessRunner().run(test::dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 180.0);
    }
};

TEST_F(AWSCredentialProxyDockerPeerTest, ContainerFetchesCredentialsThroughPythonAndCurl) {
    const test::TemporaryDirectory root;
    test::FakeAWSCommand aws;
    aws.reply({"configure"}, test::credentialProcessOutput("ASIADOCKER", "s/x", "tok", "2031-01-01T00:00:00Z"));
    // Declared after `root` and so destroyed before it: the helper is gone before its folder is
    // removed.
    AWSCredentialProxyHelperManager manager(root.path() / "grants", hostNames, [](std::function<void()>) {});
    const auto started = manager.startHelper(
        "dev", "eu-west-1", AWSCLIResolver{aws.path(), std::make_shared<RealCLIProcessRunner>()}, std::nullopt);

    // This PATH includes the host's /usr/bin, so the script finds Python and takes that branch.
    const CLICommandResult python = runInContainer("python", started.record.tokenDirectory, "/usr/bin:/bin");
    ASSERT_EQ(python.exitCode, 0) << python.stderr;
    EXPECT_EQ(parseJson(python.stdout)["AccessKeyId"], "ASIADOCKER");

    // Only curl on PATH: the script's curl branch. busybox's own /bin gives sh and cat.
    const test::TemporaryDirectory curlOnly;
    // The link is resolved inside the container, where the mounted /usr supplies the real program.
    fs::create_symlink("/usr/bin/curl", curlOnly.path() / "curl");
    const CLICommandResult curl = runInContainer("curl", started.record.tokenDirectory, "/opt/curl-only:/bin",
                                                 {"-v", curlOnly.path().string() + ":/opt/curl-only:ro"});
    ASSERT_EQ(curl.exitCode, 0) << curl.stderr;
    EXPECT_EQ(parseJson(curl.stdout)["SecretAccessKey"], "s/x");
    EXPECT_EQ(aws.calls().size(), 1u); // the second fetch came from the cache
}

} // namespace
} // namespace pallinor
