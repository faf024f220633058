/*
 * Checks how the resolver turns a profile or a set of static keys into an AWS command line, and
 * the command's result into credentials, an identity or an error. Most tests queue results in a
 * fake runner, call the resolver, then read the recorded arguments and environment back from that
 * runner. A non-zero exit status must end as an `AWSProxyError`, and output that cannot be read as
 * a `DecodingError`. The last fixture runs the real command line against configuration files in a
 * temporary home, so it changes the environment of the whole process and has to put it back.
 */
#include "app/aws/AWSCLIResolver.h"
#include "app/aws/AWSProxyError.h"
#include "app/base/DecodingError.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/CaseName.h"
#include "support/FakeCLIProcessRunner.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Compared as a whole vector, so order counts too. The profile is the "dev" that the tests pass
// in.
const std::vector<std::string> exportArguments{"configure", "export-credentials", "--profile",
                                               "dev",       "--format",           "process"};

// One failing run: the exit code and standard error that go in, and the error text that must come
// out.
struct FailureCase {
    std::string name;
    int exitCode;
    std::string standardError;
    std::string message;
};

class ResolverFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ResolverFailureTest, ExitStatusBecomesCommandFailed) {
    auto runner = std::make_shared<test::FakeCLIProcessRunner>();
    // The output is valid JSON without keys. Decoding it would fail in another way, so the exit
    // code has to be looked at first for the expected error to appear.
    runner->enqueue(CLICommandResult{"{}", GetParam().standardError, GetParam().exitCode});
    const AWSCLIResolver resolver{"/x/aws", runner};
    try {
        resolver.resolveCredentials("dev");
        // FAIL returns from the test at once, so the checks after the try block run only when the
        // expected error was caught.
        FAIL() << "no error";
    } catch (const AWSProxyError& error) {
        EXPECT_EQ(error.errorCase(), AWSProxyError::Case::commandFailed);
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
    EXPECT_EQ(runner->calls().at(0).arguments, exportArguments);
    // Resolving by profile passes no environment of its own, unlike the static keys further down,
    // which need one.
    EXPECT_FALSE(runner->calls().at(0).environment);
}

// Standard error is trimmed before use: blanks and line ends alone count as no message and give
// the fallback text, while "Unable to locate\n" loses just its line end.
INSTANTIATE_TEST_SUITE_P(Table, ResolverFailureTest,
                         ::testing::Values(FailureCase{"empty_stderr", 1, "", "AWS CLI failed."},
                                           FailureCase{"blank_stderr", 1, "  \n\t\n", "AWS CLI failed."},
                                           FailureCase{"message_kept", 255, "Unable to locate\n", "Unable to locate"}),
                         test::CaseName());

// One successful run: the text the command prints, and whether it must decode.
struct OutputCase {
    std::string name;
    std::string output;
    bool decodes;
};

class ResolverOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ResolverOutputTest, DecodesCredentialOutput) {
    auto runner = std::make_shared<test::FakeCLIProcessRunner>();
    runner->enqueue(CLICommandResult{GetParam().output, "", 0});
    const AWSCLIResolver resolver{"/x/aws", runner};
    if (GetParam().decodes) {
        EXPECT_NO_THROW(resolver.resolveCredentials("dev"));
    } else {
        EXPECT_THROW(resolver.resolveCredentials("dev"), DecodingError);
    }
}

// The expiry may be left out, but once present it must parse: a fraction of a second and a numeric
// offset are accepted, a word is not. A missing secret key and plain text fail in the same way as
// a bad date.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolverOutputTest,
    ::testing::Values(
        OutputCase{"keys_only", R"({"AccessKeyId":"a","SecretAccessKey":"s"})", true},
        OutputCase{"fraction", R"({"AccessKeyId":"a","SecretAccessKey":"s","Expiration":"2025-03-04T05:06:07.5Z"})",
                   true},
        OutputCase{"offset", R"({"AccessKeyId":"a","SecretAccessKey":"s","Expiration":"2025-03-04T05:06:07+00:00"})",
                   true},
        OutputCase{"bad_date", R"({"AccessKeyId":"a","SecretAccessKey":"s","Expiration":"tomorrow"})", false},
        OutputCase{"no_secret", R"({"AccessKeyId":"a"})", false}, OutputCase{"not_json", "Version 1", false}),
    test::CaseName());

TEST(AWSCLIResolverTest, IdentityDecodesOptionalUserIdAndRequiresAccount) {
    auto runner = std::make_shared<test::FakeCLIProcessRunner>();
    // The fake hands its results out in the order they were queued: the first lacks the user id
    // and is accepted, the second lacks the account and is refused.
    runner->enqueue(CLICommandResult{R"({"Account":"123","Arn":"arn:aws:iam::123:user/x"})", "", 0});
    runner->enqueue(CLICommandResult{R"({"Arn":"arn"})", "", 0});
    const AWSCLIResolver resolver{"/x/aws", runner};
    const AWSIdentity identity = resolver.identity("dev");
    EXPECT_EQ(identity, (AWSIdentity{"123", "arn:aws:iam::123:user/x", std::nullopt}));
    EXPECT_THROW(resolver.identity("dev"), DecodingError);
    EXPECT_EQ(runner->calls().at(0).arguments,
              (std::vector<std::string>{"sts", "get-caller-identity", "--profile", "dev", "--output", "json"}));
}

TEST(AWSCLIResolverTest, StaticKeysTravelOnlyInTheirOwnEnvironment) {
    using Environment = std::map<std::string, std::string>;
    // The inherited session token and profile belong to other credentials. Left in place, they
    // would be mixed with the static keys, so the built environment must drop both and still keep
    // PATH.
    const Environment inherited{{"AWS_SESSION_TOKEN", "old"}, {"AWS_PROFILE", "p"}, {"PATH", "/bin"}};
    // An empty session token adds no variable, so the expected map has no session token entry at
    // all.
    const Environment built = AWSCLIResolver::staticKeyEnvironment(inherited, "AKIA", "secret", std::string());
    EXPECT_EQ(built, (Environment{{"AWS_ACCESS_KEY_ID", "AKIA"},
                                  {"AWS_DEFAULT_REGION", "us-east-1"},
                                  {"AWS_SECRET_ACCESS_KEY", "secret"},
                                  {"PATH", "/bin"}}));
    // Without an inherited default region, AWS_REGION supplies it. With neither, as in the call
    // above, the built-in region is used.
    EXPECT_EQ(
        AWSCLIResolver::staticKeyEnvironment({{"AWS_REGION", "eu-west-1"}}, "k", "s", "t").at("AWS_DEFAULT_REGION"),
        "eu-west-1");
    // A default region already present in the inherited map wins over AWS_REGION.
    EXPECT_EQ(AWSCLIResolver::staticKeyEnvironment({{"AWS_REGION", "a"}, {"AWS_DEFAULT_REGION", ""}}, "k", "s", "t")
                  .at("AWS_DEFAULT_REGION"),
              "");

    auto runner = std::make_shared<test::FakeCLIProcessRunner>();
    runner->enqueue(CLICommandResult{R"({"Account":"1","Arn":"a","UserId":"u"})", "", 0});
    const AWSCLIResolver resolver{"/x/aws", runner};
    EXPECT_EQ(resolver.identity("AKIA", "secret", "tok").userId, "u");
    const test::FakeCLIProcessRunner::Call call = runner->calls().at(0);
    // No profile argument here: the keys reach the command through its environment and do not show
    // up in its arguments.
    EXPECT_EQ(call.arguments, (std::vector<std::string>{"sts", "get-caller-identity", "--output", "json"}));
    // Stops the test before the dereferences below if no environment was recorded.
    ASSERT_TRUE(call.environment);
    EXPECT_EQ(call.environment->at("AWS_SESSION_TOKEN"), "tok");
    EXPECT_FALSE(call.environment->contains("AWS_PROFILE"));
}

TEST(AWSCLIResolverTest, VersionOfAMissingExecutableIsNothing) {
    // A program that cannot be started gives an empty version instead of an exception, so callers
    // can use this call to probe for the command.
    const AWSCLIResolver resolver{"/no/such/aws", std::make_shared<RealCLIProcessRunner>()};
    EXPECT_FALSE(resolver.version());
}

// The real AWS command line, offline, with its own files in a temporary home.
class AWSCLIResolverRealTest : public test::TemporaryDirectoryTest {
protected:
    // Writes the files first and then points the variables at them. The commands find them because
    // they run with this process's environment.
    void SetUp() override {
        std::filesystem::create_directories(tempPath() / ".aws");
        test::writeFile(tempPath() / ".aws" / "credentials",
                        "[static]\naws_access_key_id = AKIASTATIC\naws_secret_access_key = s/ecret\n"
                        "[session]\naws_access_key_id = ASIA1\naws_secret_access_key = s2\naws_session_token = t/1\n");
        test::writeFile(tempPath() / "process.sh",
                        "#!/bin/sh\necho '{\"Version\":1,\"AccessKeyId\":\"ASIAPROC\",\"SecretAccessKey\":\"s3\","
                        "\"SessionToken\":\"t3\",\"Expiration\":\"2030-01-02T03:04:05Z\"}'\n");
        // The command line runs the script as a program, so it needs the execute permission that a
        // newly written file lacks.
        std::filesystem::permissions(tempPath() / "process.sh", std::filesystem::perms::owner_all);
        test::writeFile(tempPath() / ".aws" / "config",
                        "[profile process]\ncredential_process = " + (tempPath() / "process.sh").string() + "\n");
        // Taken before the first setenv; any later and TearDown would restore the temporary paths.
        saved_ = AWSCLIResolver::processEnvironment();
        setenv("HOME", tempPath().c_str(), 1);
        setenv("AWS_CONFIG_FILE", (tempPath() / ".aws" / "config").c_str(), 1);
        setenv("AWS_SHARED_CREDENTIALS_FILE", (tempPath() / ".aws" / "credentials").c_str(), 1);
    }
    // A variable that was not set before is removed again, because an empty value is not the same
    // as an absent one to the programs that read it.
    void TearDown() override {
        for (const char* name : {"HOME", "AWS_CONFIG_FILE", "AWS_SHARED_CREDENTIALS_FILE"}) {
            if (const auto value = saved_.find(name); value != saved_.end()) {
                setenv(name, value->second.c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }
    // Builds a new resolver on each call, so nothing carries over from one profile to the next.
    AWSCLIResolver resolver() const {
        return AWSCLIResolver{test::awsCLIPath, std::make_shared<RealCLIProcessRunner>()};
    }

private:
    std::map<std::string, std::string> saved_;
};

TEST_F(AWSCLIResolverRealTest, ExportsStaticSessionAndProcessCredentials) {
    const AWSCredentialSet plain = resolver().resolveCredentials("static");
    EXPECT_EQ(plain.accessKeyId, "AKIASTATIC");
    EXPECT_EQ(plain.secretAccessKey, "s/ecret");
    EXPECT_FALSE(plain.sessionToken);
    EXPECT_FALSE(plain.expiration);

    // The stop source is a temporary and is gone after this line. Its token stays valid but can
    // never signal a stop, so the call runs to its end.
    const AWSCredentialSet session = resolver().resolveCredentials("session", std::stop_source().get_token());
    EXPECT_EQ(session.sessionToken, "t/1");

    const AWSCredentialSet process = resolver().resolveCredentials("process");
    EXPECT_EQ(process.accessKeyId, "ASIAPROC");
    ASSERT_TRUE(process.expiration);
    // Formatted without a fraction, which gives back the exact text the script printed.
    EXPECT_EQ(process.expiration->iso8601(Iso8601Fraction::none), "2030-01-02T03:04:05Z");
}

// The wording belongs to the installed command line and may change, so the test looks just for the
// profile name in it.
TEST_F(AWSCLIResolverRealTest, MissingProfileCarriesTheCommandLinesOwnText) {
    try {
        resolver().resolveCredentials("absent");
        FAIL() << "no error";
    } catch (const AWSProxyError& error) {
        EXPECT_EQ(error.errorCase(), AWSProxyError::Case::commandFailed);
        EXPECT_NE(std::string(error.what()).find("absent"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(resolver().version().value_or("").starts_with("aws-cli/2."));
}

} // namespace
} // namespace pallinor
