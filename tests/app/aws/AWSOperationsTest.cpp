/*
 * Drives AWSOperations through its public calls and checks what reaches the outside: alerts,
 * thrown messages, stored defaults, files in a temporary home and the recorded runs of a scripted
 * aws command. The fixture builds one configured and refreshed instance whose outside effects all
 * pass through the environment it is handed. Most tests run posted work at once, so results can be
 * read as soon as a call returns. The version test queues that work instead and decides when
 * results are published. Changes to the config files need a refresh before credentials can be
 * added, and several tests rely on that order.
 */
#include "app/aws/AWSOperations.h"
#include "app/aws/AWSProxyError.h"
#include "app/base/JsonReader.h"
#include "app/settings/InMemoryUserDefaults.h"

#include "support/CaseName.h"
#include "support/FakeAWSCommand.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pallinor {
namespace {
namespace fs = std::filesystem;

// Scripted answer to the identity call. Account 123456789012 and the ARN are the values that later
// expectations compare with, so a change here has to be carried into them.
const std::string identityOutput =
    R"({"UserId":"U","Account":"123456789012","Arn":"arn:aws:iam::123456789012:user/dev"})";

// Members are initialised in declaration order after the base class. That lets the constructor use
// tempPath() for the manager, and lets environment() copy defaults and manager before operations
// is built.
class AWSOperationsTest : public test::TemporaryDirectoryTest {
protected:
    using Alert = std::pair<std::string, std::string>;

    AWSOperationsTest()
        : manager(std::make_shared<AWSCredentialProxyHelperManager>(
              tempPath() / "grants", AWSCredentialProxyHostNames{"host.container.internal", "host.docker.internal"},
              runAtOnce, "127.0.0.1"))
        , operations(environment(runAtOnce)) {
        fs::create_directories(home() / ".aws");
        // The file lists dev before bare, yet the tests reach dev with awsProfiles().at(1): the
        // loaded list is ordered by name, not by position in the file. A new profile whose name
        // sorts before dev would shift that index.
        test::writeFile(home() / ".aws" / "config", "[profile dev]\nregion = eu-central-1\n[profile bare]\n");
        // Real calls add --profile or --output after these two words, so a reply is matched on
        // leading arguments and need not list them all.
        aws.reply({"sts", "get-caller-identity"}, identityOutput);
        operations.setAWSCLIBinaryPath(aws.path());
        operations.refreshAWSProfiles();
    }

    // The callbacks capture this and read alerts and existing when they are called, so a test may
    // change existing after construction. Instances built from separate calls share the same
    // defaults and manager.
    AWSOperations::Environment environment(AWSOperations::MainThreadExecutor executor) {
        return AWSOperations::Environment{
            defaults,
            [this](const std::string& title, const std::string& message) { alerts.emplace_back(title, message); },
            std::move(executor),
            manager,
            [this](const std::string& path) { return existing.contains(path); },
            home()};
    }
    fs::path home() const { return tempPath() / "home"; }
    // Turns a thrown std::exception into its text, so that a test can compare messages directly.
    // When nothing is thrown, "no error" makes the comparison fail with a readable value.
    std::string messageOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }

    // Runs the work on the thread that posts it, before the post returns.
    static void runAtOnce(std::function<void()> work) { work(); }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::vector<Alert> alerts;
    std::set<std::string> existing;
    test::FakeAWSCommand aws;
    std::shared_ptr<AWSCredentialProxyHelperManager> manager;
    // Declared last so that it is destroyed first, while the members its callbacks use still
    // exist.
    AWSOperations operations;
};

// Both settings are bad at the start, and the SDK message wins. The same refusal surfaces in three
// ways: resolving throws it, testing a profile returns it, and login and adding credentials raise
// an alert.
TEST_F(AWSOperationsTest, SdkModeIsRefusedBeforeABlankPath) {
    operations.setAWSResolverMode(AWSCredentialResolverMode::sdk);
    operations.setAWSCLIBinaryPath("");
    const std::string sdk = "SDK mode is not implemented yet. Use CLI mode for AWS credential proxy.";
    EXPECT_EQ(messageOf([&] { operations.resolveAWSLaunchContext("dev", ""); }), sdk);
    EXPECT_EQ(operations.testAWSProfile(operations.awsProfiles().at(1)), sdk);
    operations.runAWSSSOLogin(operations.awsProfiles().at(1));
    EXPECT_FALSE(operations.addAWSStaticCredentialsProfile("n", "k", "s", ""));
    // Comparing the whole list also shows that resolving and testing raised no alert of their own.
    EXPECT_EQ(alerts, (std::vector<Alert>{{"AWS SSO Login Failed", sdk}, {"Could Not Add AWS Credentials", sdk}}));

    operations.setAWSResolverMode(AWSCredentialResolverMode::cli);
    // Blanks alone count as no path at all, while the next case shows that a path with other
    // characters is taken as it stands.
    operations.setAWSCLIBinaryPath(" \t ");
    EXPECT_EQ(messageOf([&] { operations.resolveAWSLaunchContext("dev", ""); }),
              "AWS CLI mode requires an AWS CLI binary path.");
    operations.setAWSCLIBinaryPath(aws.path() + " ");
    try {
        operations.resolveAWSLaunchContext("dev", "");
        FAIL() << "a path with a blank at its end ran";
    } catch (const CLIProcessLaunchError& error) {
        EXPECT_EQ(error.path(), aws.path() + " "); // used with the blank, not trimmed
    }
    // Every attempt above ended before the scripted command could run.
    EXPECT_TRUE(aws.calls().empty());
}

// Region is looked up in the order container override, profile, app default, and regionSource
// names the step that supplied it.
TEST_F(AWSOperationsTest, RegionComesFromOverrideProfileOrDefault) {
    const AWSResolvedLaunchContext override = operations.resolveAWSLaunchContext("dev", "  eu-west-1 ");
    EXPECT_EQ(override.region, "eu-west-1");
    EXPECT_EQ(override.regionSource, "container override");
    // An override made of blanks counts as none, so the profile's own region is used.
    const AWSResolvedLaunchContext fromProfile = operations.resolveAWSLaunchContext("dev", " ");
    EXPECT_EQ(fromProfile.region, "eu-central-1");
    EXPECT_EQ(fromProfile.regionSource, "profile dev");
    EXPECT_EQ(fromProfile.identity->arn, "arn:aws:iam::123456789012:user/dev");
    // The chosen region is not passed to the identity call.
    EXPECT_EQ(aws.calls().back().arguments,
              (std::vector<std::string>{"sts", "get-caller-identity", "--profile", "dev", "--output", "json"}));

    // bare has no region and no default is set yet, so resolving fails before the identity call
    // and the call count stays put.
    const std::size_t callsBefore = aws.calls().size();
    EXPECT_EQ(messageOf([&] { operations.resolveAWSLaunchContext("bare", ""); }),
              "Choose a region before enabling AWS credentials for profile 'bare'.");
    EXPECT_EQ(aws.calls().size(), callsBefore);
    // The default is trimmed like the override: " us-east-2 " comes back as "us-east-2".
    operations.setAWSDefaultRegion(" us-east-2 ");
    const AWSResolvedLaunchContext fallback = operations.resolveAWSLaunchContext("bare", "");
    EXPECT_EQ(fallback.region, "us-east-2");
    EXPECT_EQ(fallback.regionSource, "app default");

    // Unlike regions, profile names are matched exactly, so a different case or a leading blank
    // means another name.
    EXPECT_EQ(messageOf([&] { operations.resolveAWSLaunchContext("Dev", ""); }), "AWS profile 'Dev' was not found.");
    EXPECT_EQ(messageOf([&] { operations.resolveAWSLaunchContext(" dev", ""); }), "AWS profile ' dev' was not found.");
}

TEST_F(AWSOperationsTest, TestedProfileShowsAccountAndLabel) {
    operations.setAWSAccountLabels({AWSAccountLabel{UUID::random(), "123456789012", "Prod main", false}});
    // The call returns an error message when it fails, so an empty optional means success. The
    // details are stored and read separately.
    EXPECT_FALSE(operations.testAWSProfile(operations.awsProfiles().at(1)));
    const AWSProfileTestResult& result = operations.awsProfileTestResult().value();
    EXPECT_EQ(result.profile, "dev");
    EXPECT_EQ(result.region, "eu-central-1");
    EXPECT_EQ(result.accountId, "123456789012");
    EXPECT_EQ(result.accountLabel, "Prod main");
    EXPECT_FALSE(result.credentialExpiration);
}

// Adding goes through three gates: files unchanged since the last refresh, keys accepted by an
// identity call, and only then the write.
TEST_F(AWSOperationsTest, AddingCredentialsChecksBothFilesThenVerifiesAndWrites) {
    // There was no credentials file at the last refresh, so its mere appearance counts as a
    // change.
    test::writeFile(home() / ".aws" / "credentials", "[other]\n");
    EXPECT_FALSE(operations.addAWSStaticCredentialsProfile("new", "AKIA", "secret", "  "));
    EXPECT_EQ(alerts.back(), (Alert{"Error", "~/.aws/credentials has changed. Perform refresh."}));
    // Separates this write of config from the one in the constructor, so that their modification
    // times can differ even where file times are coarse.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test::writeFile(home() / ".aws" / "config", "[profile dev]\nregion = eu-central-1\n");
    EXPECT_FALSE(operations.addAWSStaticCredentialsProfile("new", "AKIA", "secret", "  "));
    // The credentials file is still out of date here too, so naming config shows that it is
    // checked first.
    EXPECT_EQ(alerts.back(), (Alert{"Error", "~/.aws/config has changed. Perform refresh."}));
    EXPECT_TRUE(aws.calls().empty());

    operations.refreshAWSProfiles();
    ASSERT_TRUE(operations.addAWSStaticCredentialsProfile("new", "AKIA", "secret", "  "));
    const test::FakeAWSCommand::Call call = aws.calls().at(0);
    // The new profile is not in any file yet, so the keys travel in the environment and no profile
    // is named, either as an argument or as AWS_PROFILE.
    EXPECT_EQ(call.arguments, (std::vector<std::string>{"sts", "get-caller-identity", "--output", "json"}));
    EXPECT_EQ(call.environment["AWS_ACCESS_KEY_ID"], "AKIA");
    // The session token given was two blanks, which counts as absent: it is neither passed on here
    // nor written to the file below.
    EXPECT_FALSE(call.environment.contains("AWS_SESSION_TOKEN"));
    EXPECT_FALSE(call.environment.contains("AWS_PROFILE"));
    // The new section is appended after a blank line and the existing [other] section is kept.
    EXPECT_EQ(test::readFile(home() / ".aws" / "credentials"),
              "[other]\n\n[new]\naws_access_key_id = AKIA\naws_secret_access_key = secret\n");
    EXPECT_EQ(operations.selectedAWSProfileName(), "new");
    EXPECT_EQ(operations.awsProfileTestResult()->arn, "arn:aws:iam::123456789012:user/dev");
    EXPECT_FALSE(operations.awsProfileTestResult()->region);

    // The complaint is about the duplicate name, not about changed files, so the successful add
    // has already taken its own write into account and no refresh is needed in between.
    EXPECT_FALSE(operations.addAWSStaticCredentialsProfile("new", "AKIA", "secret", ""));
    EXPECT_EQ(alerts.back(), (Alert{"Could Not Add AWS Credentials", "AWS profile 'new' already exists."}));
}

TEST_F(AWSOperationsTest, FailedVerificationWritesNothing) {
    test::FakeAWSCommand failing;
    // The command's error text becomes the alert message without its trailing newline.
    failing.reply({"sts"}, "", 255, "The security token included in the request is invalid.\n");
    operations.setAWSCLIBinaryPath(failing.path());
    EXPECT_FALSE(operations.addAWSStaticCredentialsProfile("new", "AKIA", "secret", "tok"));
    EXPECT_EQ(alerts.back(),
              (Alert{"Could Not Add AWS Credentials", "The security token included in the request is invalid."}));
    EXPECT_FALSE(fs::exists(home() / ".aws" / "credentials"));
    // With a real token, in contrast to a blank one, the variable is set for the verifying call.
    EXPECT_EQ(failing.calls().at(0).environment["AWS_SESSION_TOKEN"], "tok");
}

TEST_F(AWSOperationsTest, SSOLoginEndsInAnAlertEitherWay) {
    test::FakeAWSCommand sso;
    sso.reply({"sso", "login", "--profile", "dev"}, "");
    // Both replies fit a login for dev, which gets the more specific one. A login for any other
    // profile falls through to this failure.
    sso.reply({"sso", "login"}, "", 1, "Error when retrieving token from sso\n");
    operations.setAWSCLIBinaryPath(sso.path());
    operations.runAWSSSOLogin(AWSProfile{"dev", AWSProfileType::sso, std::nullopt, "config", true});
    EXPECT_EQ(alerts.back(), (Alert{"AWS SSO Login Complete", "AWS CLI completed SSO login for dev."}));
    operations.runAWSSSOLogin(AWSProfile{"other", AWSProfileType::sso, std::nullopt, "config", true});
    EXPECT_EQ(alerts.back(), (Alert{"AWS SSO Login Failed", "Error when retrieving token from sso"}));
}

TEST_F(AWSOperationsTest, RefreshKeepsMovesOrClearsTheSelection) {
    operations.setSelectedAWSProfileName("dev");
    operations.refreshAWSProfiles();
    EXPECT_EQ(operations.selectedAWSProfileName(), "dev");
    test::writeFile(home() / ".aws" / "config", "[profile zed]\n[profile abc]\n");
    operations.refreshAWSProfiles();
    // dev is gone, so the selection moves to the first profile by name: abc, although zed comes
    // first in the file.
    EXPECT_EQ(operations.selectedAWSProfileName(), "abc");
    fs::remove(home() / ".aws" / "config");
    operations.refreshAWSProfiles();
    EXPECT_FALSE(operations.selectedAWSProfileName());
}

// Two switches must both be on, the app-wide one and the container's own. With either off the
// result is empty, with no grant recorded and no aws call made.
TEST_F(AWSOperationsTest, PreparedLaunchHasTheTwelveArgumentsOnlyWhenSwitchedOn) {
    const AWSContainerLaunchOptions options{true, "dev", ""};
    EXPECT_FALSE(operations.prepareAWSCredentialProxyLaunch(options));
    operations.setAWSCredentialProxyEnabled(true);
    EXPECT_FALSE(operations.prepareAWSCredentialProxyLaunch(AWSContainerLaunchOptions{false, "dev", ""}));
    EXPECT_TRUE(manager->records().empty());
    EXPECT_TRUE(aws.calls().empty());

    const std::optional<AWSPreparedLaunch> launch = operations.prepareAWSCredentialProxyLaunch(options);
    ASSERT_TRUE(launch);
    ASSERT_EQ(manager->records().size(), 1u);
    const AWSCredentialProxyRecord& record = manager->records()[0];
    EXPECT_EQ(launch->helperID, record.id);
    EXPECT_EQ(record.accountId, "123456789012");
    // Five --env pairs and one --volume pair make the twelve. The config path lies inside the
    // read-only mount, and the container sees the profile name pallinor instead of dev.
    EXPECT_EQ(launch->arguments,
              (std::vector<std::string>{"--env", "AWS_CONFIG_FILE=/run/aws-credential-proxy/config", "--env",
                                        "AWS_PROFILE=pallinor", "--env", "AWS_SDK_LOAD_CONFIG=1", "--env",
                                        "AWS_REGION=eu-central-1", "--env", "AWS_DEFAULT_REGION=eu-central-1",
                                        "--volume", record.tokenDirectory + ":/run/aws-credential-proxy:ro"}));
    // bare has no region, so preparation throws and leaves no second record behind.
    EXPECT_THROW(operations.prepareAWSCredentialProxyLaunch(AWSContainerLaunchOptions{true, "bare", ""}),
                 AWSProxyError);
    EXPECT_EQ(manager->records().size(), 1u);
}

TEST_F(AWSOperationsTest, SettingsLoadStrictlyAndSaveCompletely) {
    // Stored modes are matched by exact case: "SDK" is not recognised and loading yields cli.
    defaults->setString("awsResolverMode", "SDK");
    defaults->setBool("awsCredentialProxyEnabled", true);
    const std::string labels =
        R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","accountId":"1","label":"l","isHighRisk":true}])";
    defaults->setData("awsAccountLabels", UserDefaults::Data(labels.begin(), labels.end()));
    // Shares the defaults with operations, whose binary path was set in the constructor. The path
    // still loads empty below, because setting it does not save it.
    AWSOperations loaded(environment(runAtOnce));
    loaded.loadAWSCredentialProxySettings();
    EXPECT_EQ(loaded.awsResolverMode(), AWSCredentialResolverMode::cli);
    EXPECT_TRUE(loaded.awsCredentialProxyEnabled());
    EXPECT_EQ(loaded.awsCLIBinaryPath(), ""); // no candidate exists
    EXPECT_FALSE(loaded.awsCLIVersion());
    ASSERT_EQ(loaded.awsAccountLabels().size(), 1u);
    EXPECT_TRUE(loaded.awsAccountLabels()[0].isHighRisk);
    EXPECT_EQ(loaded.accountLabel("1")->label, "l");
    EXPECT_FALSE(loaded.accountLabel(std::nullopt));

    loaded.autodetectAWSCLI();
    EXPECT_EQ(alerts.back(), (Alert{"AWS CLI Not Found", "Install AWS CLI v2 or choose its binary path."}));
    // Both candidates exist, and the answer follows the detector's own order: the set itself would
    // list "/bin/aws" first.
    existing = {"/usr/bin/aws", "/bin/aws"};
    EXPECT_EQ(loaded.detectAWSCLI(), "/usr/bin/aws");

    // The setters change memory; adding a label then saves the mode and path along with the
    // labels.
    loaded.setAWSResolverMode(AWSCredentialResolverMode::sdk);
    loaded.setAWSCLIBinaryPath("");
    loaded.addAWSAccountLabel(); // saves
    EXPECT_EQ(defaults->getString("awsResolverMode"), "sdk");
    EXPECT_EQ(defaults->getString("awsCLIBinaryPath"), "");
    const UserDefaults::Data saved = defaults->getData("awsAccountLabels").value();
    EXPECT_EQ(decodeJson<std::vector<AWSAccountLabel>>(std::string(saved.begin(), saved.end())),
              loaded.awsAccountLabels());

    // The entry lacks isHighRisk. One incomplete entry makes the list load as empty, without an
    // exception.
    const std::string broken = R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","accountId":"1","label":"l"}])";
    defaults->setData("awsAccountLabels", UserDefaults::Data(broken.begin(), broken.end()));
    AWSOperations again(environment(runAtOnce));
    again.loadAWSCredentialProxySettings();
    EXPECT_TRUE(again.awsAccountLabels().empty());
}

TEST_F(AWSOperationsTest, VersionIsPublishedOnlyForTheStillConfiguredPathOncePerPathAndNeverOverAFixture) {
    // Guards queue, because version results are posted from another thread. Both are declared
    // before queued, whose executor holds references to them.
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
    AWSOperations queued(environment([&](std::function<void()> work) {
        const std::lock_guard lock(mutex);
        queue.push_back(std::move(work));
    }));
    // Waits up to 400 times 25 ms, about ten seconds, for the expected number of posts, then runs
    // all that are there. On a timeout it returns the smaller count, so the caller's comparison
    // fails instead of hanging.
    const auto drain = [&](std::size_t expected) {
        for (int wait = 0; wait < 400; ++wait) {
            {
                const std::lock_guard lock(mutex);
                if (queue.size() >= expected) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        std::vector<std::function<void()>> work;
        {
            const std::lock_guard lock(mutex);
            // Empties the queue under the lock but runs the work after releasing it, since work
            // that posts again would need the same mutex.
            work = std::exchange(queue, {});
        }
        for (auto& each : work) {
            each();
        }
        return work.size();
    };
    test::FakeAWSCommand slow;
    slow.reply({"--version"}, "aws-cli/2.9.19 slow\n", 0, "", 300);
    // The two versions differ in their last word, which tells whose result was published.
    aws.reply({"--version"}, "aws-cli/2.9.19 fast\n");

    queued.setAWSCLIBinaryPath(slow.path());
    queued.updateAWSCLIVersion();
    queued.updateAWSCLIVersion(); // the same path is in flight: no second run
    queued.setAWSCLIBinaryPath(aws.path());
    queued.updateAWSCLIVersion();
    // Three updates give two posts. The slow result is posted as well, but it is dropped when it
    // runs because its path is no longer the configured one.
    EXPECT_EQ(drain(2), 2u);
    EXPECT_EQ(queued.awsCLIVersion(), "aws-cli/2.9.19 fast");
    EXPECT_EQ(slow.calls().size(), 1u);

    // A fixture's canned version outlasts a query for the same path that ends after the fill; a later one runs.
    queued.setAWSCLIBinaryPath(slow.path());
    queued.updateAWSCLIVersion();
    // Filled before the pending result is drained, so that result finds the fixture's version in
    // place and must leave it alone.
    queued.fillUITestFixture("aws-cli/2.15.0 (fixture)",
                             {AWSProfile{"fixture-sso", AWSProfileType::sso, std::nullopt, "config", true}});
    EXPECT_EQ(drain(1), 1u);
    EXPECT_EQ(queued.awsCLIVersion(), "aws-cli/2.15.0 (fixture)");
    ASSERT_EQ(queued.awsProfiles().size(), 1u);
    EXPECT_EQ(queued.awsProfiles()[0].name, "fixture-sso");
    queued.updateAWSCLIVersion();
    EXPECT_EQ(drain(1), 1u);
    EXPECT_EQ(queued.awsCLIVersion(), "aws-cli/2.9.19 slow");
    // One run from the first half, one overtaken by the fixture and one after it.
    EXPECT_EQ(slow.calls().size(), 3u);

    // A blank path clears the version within the call itself, so nothing has to be drained.
    queued.setAWSCLIBinaryPath("  ");
    queued.updateAWSCLIVersion();
    EXPECT_FALSE(queued.awsCLIVersion());
}

} // namespace
} // namespace pallinor
