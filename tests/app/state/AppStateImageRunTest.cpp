// Running an image: the argument words as a table, and runs on the fake `container` with their reveal, the
// saved environment, the log lines of failures and skips, redacted environment values, api mode, and runs with
// AWS credentials whose server is bound, stopped or left pending as the run ends.
#include "FakeContainerStateTest.h"

#include "support/FakeAWSCommand.h"

#include "app/state/ImageRunArguments.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Words = std::vector<std::string>;

// Rows fill these members by position, so their order is part of the table. variables, aws and
// extras stand in the order in which their words must appear in expected.
struct ArgumentsCase {
    const char* name;
    std::vector<EnvVarItemData> variables;
    Words aws;
    Words extras;
    bool detached;
    Words expected;
};

class ImageRunArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ImageRunArgumentsTest, OrdersTheWordsOfARun) {
    const ArgumentsCase& row = GetParam();
    EXPECT_EQ(imageRunArguments(row.variables, row.aws, row.extras, row.detached, "img"), row.expected);
}

// With detached set, --detach is added right before the image unless it is already there: {"--rm"}
// gives run --rm --detach img, while {"--detach", "--rm"} keeps its order. A --detach among the
// aws words counts as well, as the last row shows. A variable becomes --env K=v, or just --env A
// when its flag is true or its value is "<KeyOnly>". Keys are trimmed, so " B " gives B and a
// blank one gives no words.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageRunArgumentsTest,
    ::testing::Values(
        ArgumentsCase{
            "detach kept at the form's place", {}, {}, {"--detach", "--rm"}, true, {"run", "--detach", "--rm", "img"}},
        ArgumentsCase{"detach added before the image", {}, {}, {"--rm"}, true, {"run", "--rm", "--detach", "img"}},
        ArgumentsCase{"no detach unless asked", {}, {}, {"--rm"}, false, {"run", "--rm", "img"}},
        ArgumentsCase{"two extras alone give five words",
                      {},
                      {},
                      {"--name", "web"},
                      true,
                      {"run", "--name", "web", "--detach", "img"}},
        ArgumentsCase{"a blank key adds nothing", {{" ", "v", false}}, {}, {}, false, {"run", "img"}},
        ArgumentsCase{"key only variables",
                      {{"A", "x", true}, {" B ", "<KeyOnly>", false}},
                      {},
                      {},
                      false,
                      {"run", "--env", "A", "--env", "B", "img"}},
        ArgumentsCase{"environment then aws then extras",
                      {{"K", "v", false}},
                      {"--env", "AWS_REGION=eu-west-1", "--detach"},
                      {"--label", "a=b"},
                      true,
                      {"run", "--env", "K=v", "--env", "AWS_REGION=eu-west-1", "--detach", "--label", "a=b", "img"}}),
    CaseName());

// Starts each test with one image selected and its run panel open on the images page. A successful
// run changes all three, so a run that left them alone can be told apart.
class AppStateImageRunTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        selectTheImage();
    }

    // Kept apart from SetUp() because a fixture that replaces the state has to select the image
    // again.
    void selectTheImage() {
        state->setImages({ImageRow{.id = "id-alpine",
                                   .name = "docker.io/library/alpine:3.20",
                                   .creatorCommand = ObjectCreatorCommand::container}});
        state->selectImageIDs({"id-alpine"});
        // Has to follow selectImageIDs(), which closes the run panel.
        state->setShowImageRunPanel(true);
        state->setSelectedMenu(SidebarItem::images);
    }

    // detached is true by default, which is why the expected words hold --detach even when a test
    // doesn't pass it.
    void run(Words extras, std::optional<UUID> environment = std::nullopt, bool detached = true,
             std::optional<AWSContainerLaunchOptions> aws = std::nullopt) {
        QCoro::waitFor(state->runSelectedImage(std::move(extras), environment, aws, detached));
        // The run's coroutine may end with background work still going; draining lets the checks
        // see the settled state.
        drain(*state);
    }
};

TEST_F(AppStateImageRunTest, ARunRecordsAndRevealsTheNewContainer) {
    // The extras already hold --detach, so it keeps its place and isn't added again. The id
    // revealed below is the name given here.
    run({"--detach", "--name", "fresh"});
    EXPECT_THAT(callsOf("run"),
                ElementsAre(ElementsAre("run", "--detach", "--name", "fresh", "docker.io/library/alpine:3.20")));
    EXPECT_EQ(state->selectedMenu(), SidebarItem::containers);
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{"fresh"});
    EXPECT_TRUE(state->selectedImageIDs().empty());
    EXPECT_FALSE(state->showImageRunPanel());
    const auto& rows = state->containers();
    const auto fresh =
        std::find_if(rows.begin(), rows.end(), [](const ContainerRow& row) { return row.id == "fresh"; });
    ASSERT_NE(fresh, rows.end());
    EXPECT_EQ(fresh->creatorCommand, ObjectCreatorCommand::container);
    EXPECT_FALSE(state->isImageRunActionRunning());
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateImageRunTest, EnvironmentValuesReachTheRunButNeverTheLog) {
    const UUID id = UUID::random();
    state->setEnvironments({Environment{id, "secrets", {{"TOKEN", "s3cret", false}}}});
    // The same secret goes in both ways, through the saved environment and through the form's
    // words, since each has to be redacted. Only the value is replaced: TOKEN=s3cret prints as
    // TOKEN=<redacted>.
    const std::string printed = printedDuring([&] { run({"--env", "FORM=s3cret"}, id); });
    EXPECT_THAT(callsOf("run"), ElementsAre(ElementsAre("run", "--env", "TOKEN=s3cret", "--env", "FORM=s3cret",
                                                        "--detach", "docker.io/library/alpine:3.20")));
    EXPECT_THAT(printed, HasSubstr("TOKEN=<redacted>"));
    EXPECT_THAT(printed, HasSubstr("FORM=<redacted>"));
    // Checked over everything printed, so that a further line showing the value would fail the
    // test too.
    EXPECT_THAT(printed, Not(HasSubstr("s3cret")));
}

TEST_F(AppStateImageRunTest, AMissingEnvironmentSkipsTheRun) {
    // A fresh random id matches no saved environment. Running anyway would start a container
    // without its variables, so the run is dropped before its flag is raised.
    const std::string printed = printedDuring([&] { run({}, UUID::random()); });
    EXPECT_THAT(printed, HasSubstr("[AppState] Run image skipped: selected environment could not be found."));
    EXPECT_TRUE(callsOf("run").empty());
    EXPECT_EQ(changes[AppStateField::isImageRunActionRunning], 0);
}

TEST_F(AppStateImageRunTest, AFailedRunIsOnlyLogged) {
    setFaults(Json::array({fault({"run"}, 2, "Error: no space left\n")}));
    const std::string printed = printedDuring([&] { run({}); });
    EXPECT_THAT(printed, HasSubstr("[AppState] Run image failed: "));
    EXPECT_THAT(printed, HasSubstr("no space left"));
    EXPECT_FALSE(state->activeError());
    EXPECT_FALSE(state->isImageRunActionRunning());
    // Two changes: raised when the run begins, lowered when it fails.
    EXPECT_EQ(changes[AppStateField::isImageRunActionRunning], 2);
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{"id-alpine"});
}

TEST_F(AppStateImageRunTest, NothingSelectedRunsNothing) {
    state->selectImageIDs({});
    run({});
    EXPECT_TRUE(callsOf("run").empty());
    EXPECT_EQ(changes[AppStateField::isImageRunActionRunning], 0);
}

TEST_F(AppStateImageRunTest, ApiModeStillRunsThroughTheCommandLine) {
    // The qualified name picks the setter of AppStateFields even if AppState declares one of the
    // same name.
    state->AppStateFields::setContainerBackendMode(ContainerBackendMode::api);
    run({"--name", "fresh"});
    EXPECT_THAT(callsOf("run"),
                ElementsAre(ElementsAre("run", "--name", "fresh", "--detach", "docker.io/library/alpine:3.20")));
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{"fresh"});
}

// The credential proxy on, the `aws` command line a fake that answers the identity call (the real one would
// reach STS), and a profile with its region in the home the state is given.
class AppStateImageRunAWSTest : public AppStateImageRunTest {
protected:
    void SetUp() override {
        AppStateImageRunTest::SetUp();
        aws.reply({"--version"}, "aws-cli/2.15.0 Python/3.11.6 Linux/6.1 exe/x86_64\n");
        aws.reply({"sts", "get-caller-identity"},
                  R"({"UserId":"U","Account":"123456789012","Arn":"arn:aws:iam::123456789012:user/dev"})");
        std::filesystem::create_directories(folder.path() / "home" / ".aws");
        // This region is the one expected in the record and in both region variables of the run.
        writeFile(folder.path() / "home" / ".aws" / "config", "[profile dev]\nregion = eu-west-1\n");
        // The settings are written before remakeState(), so that the new state starts out with
        // them; the one made by the base fixture came too early. The new state has no image
        // selected, hence the second selectTheImage().
        defaults->setBool("awsCredentialProxyEnabled", true);
        defaults->setString("awsResolverMode", "cli");
        defaults->setString("awsCLIBinaryPath", aws.path());
        remakeState(makeDependencies());
        selectTheImage();
    }

    void runWithAWS(Words extras) {
        run(std::move(extras), std::nullopt, true, AWSContainerLaunchOptions{true, "dev", ""});
    }
    const std::vector<AWSCredentialProxyRecord>& records() const { return state->awsProxyManager().records(); }

    FakeAWSCommand aws;
};

TEST_F(AppStateImageRunAWSTest, TheServerIsBoundToTheNewContainerAndItsPairsPrecedeTheExtras) {
    runWithAWS({"--name", "fresh"});
    ASSERT_EQ(records().size(), 1u);
    const AWSCredentialProxyRecord& record = records()[0];
    // The record carries the container's id here, in place of the "pending-" one it has when no
    // container can be identified.
    EXPECT_EQ(record.containerID, "fresh");
    EXPECT_EQ(record.region, "eu-west-1");
    // The AWS words depend on each other: the token folder is mounted read-only at
    // /run/aws-credential-proxy, and AWS_CONFIG_FILE points to the file config inside that mount,
    // so neither path can change alone. The added --detach still comes right before the image.
    EXPECT_THAT(callsOf("run"),
                ElementsAre(ElementsAre("run", "--env", "AWS_CONFIG_FILE=/run/aws-credential-proxy/config", "--env",
                                        "AWS_PROFILE=pallinor", "--env", "AWS_SDK_LOAD_CONFIG=1", "--env",
                                        "AWS_REGION=eu-west-1", "--env", "AWS_DEFAULT_REGION=eu-west-1", "--volume",
                                        record.tokenDirectory + ":/run/aws-credential-proxy:ro", "--name", "fresh",
                                        "--detach", "docker.io/library/alpine:3.20")));
    // The folder has to outlive the run command, since the container has it mounted.
    EXPECT_TRUE(std::filesystem::is_directory(record.tokenDirectory));
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{"fresh"});
}

TEST_F(AppStateImageRunAWSTest, AFailedRunLeavesNoServerAndNoTokenFolder) {
    setFaults(Json::array({fault({"run"}, 1, "Error: image not found\n")}));
    const std::string printed = printedDuring([&] { runWithAWS({}); });
    EXPECT_THAT(printed, HasSubstr("[AppState] Run image failed: "));
    EXPECT_TRUE(records().empty());
    const std::filesystem::path tokens = folder.path() / "tokens";
    // Passes if the folder was never made or was emptied. exists() has to be asked first:
    // is_empty() throws on a missing path.
    EXPECT_TRUE(!std::filesystem::exists(tokens) || std::filesystem::is_empty(tokens));
    EXPECT_FALSE(state->activeError());
    EXPECT_FALSE(state->isImageRunActionRunning());
}

TEST_F(AppStateImageRunAWSTest, AnUnidentifiedContainerLeavesTheServerPendingAndRevealsNothing) {
    // A run that ends well but prints no identifier and adds no container.
    setFaults(Json::array({fault({"run"}, 0)}));
    runWithAWS({});
    ASSERT_EQ(records().size(), 1u);
    // Exit 0 means that a container may be running and using the server, so unlike after a failed
    // run the record stays, under a provisional id.
    EXPECT_TRUE(records()[0].containerID.starts_with("pending-"));
    EXPECT_FALSE(state->isImageRunActionRunning());
    // With no container to show, the selection and the panel stay as they were before the run.
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{"id-alpine"});
    EXPECT_TRUE(state->showImageRunPanel());
}

TEST_F(AppStateImageRunAWSTest, AFailedPreparationRunsNothing) {
    const std::string printed = printedDuring([&] {
        // The config written in SetUp() has no profile of this name, so preparing the credentials
        // fails and `run` is never reached.
        run({}, std::nullopt, true, AWSContainerLaunchOptions{true, "missing", ""});
    });
    EXPECT_THAT(printed, HasSubstr("[AppState] Run image failed: "));
    EXPECT_TRUE(callsOf("run").empty());
    EXPECT_TRUE(records().empty());
    EXPECT_FALSE(state->isImageRunActionRunning());
}

} // namespace
} // namespace pallinor::test
