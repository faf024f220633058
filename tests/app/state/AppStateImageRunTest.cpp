// Running an image: the argument words as a table, and runs on the fake `container` with their reveal, the
// saved environment, the log lines of failures and skips, and redacted environment values.
#include "FakeContainerStateTest.h"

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

class AppStateImageRunTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        state->setImages({ImageRow{.id = "id-alpine",
                                   .name = "docker.io/library/alpine:3.20",
                                   .creatorCommand = ObjectCreatorCommand::container}});
        state->selectImageIDs({"id-alpine"});
        state->setShowImageRunPanel(true);
        state->setSelectedMenu(SidebarItem::images);
    }

    void run(Words extras, std::optional<UUID> environment = std::nullopt, bool detached = true) {
        QCoro::waitFor(state->runSelectedImage(std::move(extras), environment, AWSContainerLaunchOptions{}, detached));
        drain(*state);
    }
};

TEST_F(AppStateImageRunTest, ARunRecordsAndRevealsTheNewContainer) {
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
    const std::string printed = printedDuring([&] { run({"--env", "FORM=s3cret"}, id); });
    EXPECT_THAT(callsOf("run"), ElementsAre(ElementsAre("run", "--env", "TOKEN=s3cret", "--env", "FORM=s3cret",
                                                        "--detach", "docker.io/library/alpine:3.20")));
    EXPECT_THAT(printed, HasSubstr("TOKEN=<redacted>"));
    EXPECT_THAT(printed, HasSubstr("FORM=<redacted>"));
    EXPECT_THAT(printed, Not(HasSubstr("s3cret")));
}

TEST_F(AppStateImageRunTest, AMissingEnvironmentSkipsTheRun) {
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
    EXPECT_EQ(changes[AppStateField::isImageRunActionRunning], 2);
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{"id-alpine"});
}

TEST_F(AppStateImageRunTest, NothingSelectedRunsNothing) {
    state->selectImageIDs({});
    run({});
    EXPECT_TRUE(callsOf("run").empty());
    EXPECT_EQ(changes[AppStateField::isImageRunActionRunning], 0);
}

} // namespace
} // namespace pallinor::test
