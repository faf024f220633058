/*
 * Checks the functions that turn requests into container command lines, and the small text helpers
 * around them, without running a command. Two forms are covered: display strings, where words are
 * quoted for a shell, and argument lists, where each word stands by itself and needs no quotes.
 * The remaining tests pin down which values are trimmed, kept or dropped on the way. The path of
 * the runtime is shared by the display strings and outlives a test, so the fixture puts it back.
 */
#include "app/container/ContainerCLIArguments.h"

#include "app/container/ContainerCLI.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

using ::testing::ElementsAre;

class ContainerCLIArgumentsTest : public ::testing::Test {
protected:
    // The path is set through a static function and is not tied to a test object. Without this
    // reset a later test would see the path that DisplayStrings chose.
    void TearDown() override { ContainerCLI::setContainerRuntimePath("container"); }
};

TEST_F(ContainerCLIArgumentsTest, DisplayStrings) {
    // The command is inserted as typed, with its own quotes left alone. Only single words such as
    // the container's name get quotes when they need them.
    EXPECT_EQ(ContainerCLI::makeExecCommandString("web", "sh -c 'echo \"hi there\"'", true, true),
              "container exec --tty --interactive web sh -c 'echo \"hi there\"'");
    EXPECT_EQ(ContainerCLI::makeExecCommandString("web", "ls", false, true), "container exec --interactive web ls");
    EXPECT_EQ(ContainerCLI::makeInspectCommandString("my box"), "container inspect 'my box'");
    EXPECT_EQ(ContainerCLI::makeMachineInspectCommandString("dev"), "container machine inspect dev");

    ContainerCLI::setContainerRuntimePath("/opt/my tools/container");
    // An empty command still leaves the closing "--" in place.
    EXPECT_EQ(ContainerCLI::makeMachineRunCommandString("dev", "", false, false),
              "/opt/my tools/container machine run --name dev --");
    EXPECT_EQ(ContainerCLI::makeMachineRunCommandString("dev", "uname -a", true, false),
              "/opt/my tools/container machine run --name dev --tty -- uname -a");
    // The executable stays unquoted even with a blank; a tag with a blank is quoted.
    EXPECT_EQ(ContainerCLI::makeBuildCommandString("/ctx/Dockerfile", "/ctx", {"my app:1", ""}, {"A=it's"}),
              "/opt/my tools/container build --file /ctx/Dockerfile --tag 'my app:1' --tag '' --build-arg "
              "'A=it'\\''s' /ctx");
}

TEST_F(ContainerCLIArgumentsTest, BuildArgumentsKeepEveryWordInOrder) {
    EXPECT_THAT(ContainerCLI::makeBuildArguments("/c/Dockerfile", "/c", {"a:1", ""}, {}),
                ElementsAre("build", "--file", "/c/Dockerfile", "--tag", "a:1", "--tag", "", "/c"));
    // Blanks around a build argument survive, since nothing is trimmed here.
    EXPECT_THAT(ContainerCLI::makeBuildArguments("F", "C", {}, {" X=1 "}),
                ElementsAre("build", "--file", "F", "--build-arg", " X=1 ", "C"));
}

TEST_F(ContainerCLIArgumentsTest, MemorySettingUsesWholeGibibytesOnly) {
    // 2147483648 is 2 x 1073741824, so it becomes 2G. The other non-zero values are not whole
    // multiples, the last by a single byte, and stay plain byte counts. Zero divides evenly and
    // gives 0G.
    EXPECT_EQ(ContainerCLI::memorySetting(2147483648ULL), "2G");
    EXPECT_EQ(ContainerCLI::memorySetting(1500000000ULL), "1500000000");
    EXPECT_EQ(ContainerCLI::memorySetting(0), "0G");
    EXPECT_EQ(ContainerCLI::memorySetting(1073741825ULL), "1073741825");
}

TEST_F(ContainerCLIArgumentsTest, CreatedContainerIDIsTheLastLineWithText) {
    // Lines holding only white space are skipped from the end. The line that is left loses the
    // blanks around it.
    EXPECT_EQ(ContainerCLI::createdContainerID("Pulling...\r\n  abc123  \n\n \t\n"), "abc123");
    EXPECT_EQ(ContainerCLI::createdContainerID(""), std::nullopt);
    EXPECT_EQ(ContainerCLI::createdContainerID(" \n\n"), std::nullopt);
}

TEST_F(ContainerCLIArgumentsTest, MachineSetArguments) {
    // Blank cpus, memory and kernel are left out, but the home mount is sent even when it consists
    // of blanks, and virtualization is sent although it was not set.
    EXPECT_THAT(
        ContainerCLI::makeMachineSetArguments("dev", {.cpus = " \n", .memory = "", .homeMount = "  ", .kernel = " "}),
        ElementsAre("machine", "set", "--name", "dev", "home-mount=  ", "virtualization=false"));
    EXPECT_THAT(
        ContainerCLI::makeMachineSetArguments(
            "dev", {.cpus = " 4 ", .memory = "8G\n", .homeMount = "ro", .virtualization = true, .kernel = " /k "}),
        ElementsAre("machine", "set", "--name", "dev", "cpus=4", "memory=8G", "home-mount=ro", "virtualization=true",
                    "kernel=/k"));
    // An empty home mount is left out, unlike the blank one above.
    EXPECT_THAT(ContainerCLI::makeMachineSetArguments("dev", {}),
                ElementsAre("machine", "set", "--name", "dev", "virtualization=false"));
}

TEST_F(ContainerCLIArgumentsTest, EnvironmentArguments) {
    std::vector<std::string> words{"run"};
    // The key is trimmed and the value is not. Both the value "<KeyOnly>" and the keyOnly flag
    // reduce an entry to its name, even when a value is present. An entry with a blank key is
    // dropped.
    ContainerCLI::appendEnvironmentArguments({{.key = "  NAME ", .value = " spaced value "},
                                              {.key = "TOKEN", .value = "<KeyOnly>"},
                                              {.key = "HOME", .value = "ignored", .keyOnly = true},
                                              {.key = " \t", .value = "dropped"}},
                                             words);
    EXPECT_THAT(words, ElementsAre("run", "--env", "NAME= spaced value ", "--env", "TOKEN", "--env", "HOME"));
}

TEST_F(ContainerCLIArgumentsTest, SplitsCommandsAsAShellWould) {
    EXPECT_THAT(ContainerCLI::splitShellCommand("sh -c 'echo \"hi there\"'"),
                ElementsAre("sh", "-c", "echo \"hi there\""));
    // Quoted and unquoted pieces that touch form one word.
    EXPECT_THAT(ContainerCLI::splitShellCommand("a\"b c\"d"), ElementsAre("ab cd"));
    // A backslash with nothing after it stays in the word.
    EXPECT_THAT(ContainerCLI::splitShellCommand("end\\"), ElementsAre("end\\"));
    // Empty quotes make an empty word, whereas blanks alone make no word at all.
    EXPECT_THAT(ContainerCLI::splitShellCommand("''"), ElementsAre(""));
    EXPECT_THAT(ContainerCLI::splitShellCommand("  "), ::testing::IsEmpty());
}

TEST_F(ContainerCLIArgumentsTest, RedactsEveryEnvironmentValue) {
    // The text is cut at the first equals sign, so "A=b=c" shows nothing of its value. A name
    // without a value has nothing to hide, and the value of --label stays readable because it is
    // no environment option.
    EXPECT_THAT(ContainerCLI::redactedArguments({"run", "--env", "TOKEN=s3cret", "-e", "A=b=c", "--env=KEY=v", "-e",
                                                 "KEYONLY", "--label", "x=y", "img"}),
                ElementsAre("run", "--env", "TOKEN=<redacted>", "-e", "A=<redacted>", "--env=KEY=<redacted>", "-e",
                            "KEYONLY", "--label", "x=y", "img"));
}

} // namespace
} // namespace pallinor
