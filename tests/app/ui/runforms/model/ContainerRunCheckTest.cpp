/*
 * Checks two results of judging a set of run options: the messages shown for each option, and
 * whether the run is held back. The two need not agree, as some messages leave the run allowed and
 * an incomplete AWS choice blocks it with no message. Each table row edits a default set of
 * options, runs the check once, then compares the messages of a single flag and the overall
 * verdict.
 */
#include "app/ui/runforms/model/ContainerRunCheck.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>

namespace pallinor {
namespace {

// The flag picks whose messages are compared, while blocksRun is the verdict on the whole set, so
// an edit should bring in no other fault than the one under test.
struct CheckCase {
    const char* name;
    std::function<void(ContainerRunOptions&)> edit;
    const char* flag;
    // Holds one slot per entry for repeatable options. The network option has three fixed slots
    // instead: name, MAC and MTU.
    ValidationMessages messages;
    bool blocksRun;
};

class ContainerRunCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ContainerRunCheckTest, MessagesAndWhetherTheyBlock) {
    ContainerRunOptions options;
    GetParam().edit(options);
    // Passing true blocks even untouched options, which would spoil the rows that expect a run to
    // be allowed.
    const ContainerRunCheck check = checkContainerRun(options, false);
    // optionIndex throws for a flag it does not know, so a misspelt flag in a row fails the test
    // instead of reading another option's messages.
    EXPECT_EQ(check.messages[optionIndex(GetParam().flag)], GetParam().messages);
    EXPECT_EQ(check.blocksRun, GetParam().blocksRun);
}

// Member pointers let one helper serve any option that has a text and a switch. It sets both,
// because the text is not judged while the option is off. The lambda copies its captures, as it
// outlives this call.
std::function<void(ContainerRunOptions&)> single(std::string ContainerRunOptions::*value,
                                                 bool ContainerRunOptions::*enabled, std::string text) {
    return [=](ContainerRunOptions& options) {
        options.*enabled = true;
        options.*value = text;
    };
}

using O = ContainerRunOptions;
// Stands for an entry with nothing wrong, so {noMessage} is a list of one slot and not an empty
// list.
const ValidationMessage noMessage;

// Digit rules differ by option, so one shared digit test would break rows here: U+4E09 passes in a
// gid but fails in a shared memory size, and U+FF12 fails as a CPU count although U+FF11 passes in
// a memory size. Blank entries differ too: for env and tmpfs the message is shown and the run goes
// on, while for dns it blocks.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerRunCheckTest,
    ::testing::Values(
        CheckCase{"defaults are clean", [](O&) {}, "--name", {noMessage}, false},
        CheckCase{"blank name required", single(&O::nameValue, &O::nameEnabled, " "), "--name", {"Value required"}, true},
        CheckCase{"name accepted", single(&O::nameValue, &O::nameEnabled, "web-dev"), "--name", {noMessage}, false},
        CheckCase{"name leading hyphen", single(&O::nameValue, &O::nameEnabled, "-web"), "--name",
                  {"Use letters, numbers, dots, underscores, or hyphens."}, true},
        CheckCase{"user name", single(&O::userValue, &O::userEnabled, "_svc"), "--user", {noMessage}, false},
        CheckCase{"user uid and gid", single(&O::userValue, &O::userEnabled, "1000:1000"), "--user", {noMessage}, false},
        CheckCase{"user gid must be numeric", single(&O::userValue, &O::userEnabled, "1000:staff"), "--user",
                  {"Use name or uid, optionally followed by :gid."}, true},
        CheckCase{"user digits then letter", single(&O::userValue, &O::userEnabled, "1a"), "--user",
                  {"Use name or uid, optionally followed by :gid."}, true},
        CheckCase{"user trailing colon", single(&O::userValue, &O::userEnabled, "root:"), "--user",
                  {"Use name or uid, optionally followed by :gid."}, true},
        CheckCase{"gid numeric", single(&O::gidValue, &O::gidEnabled, "1000"), "--gid", {noMessage}, false},
        CheckCase{"gid fullwidth and cjk pass", single(&O::gidValue, &O::gidEnabled, "\uFF11\u4E09"), "--gid", {noMessage},
                  false},
        CheckCase{"gid letters", single(&O::gidValue, &O::gidEnabled, "10a"), "--gid", {"GID must be numeric."}, true},
        CheckCase{"gid blank", single(&O::gidValue, &O::gidEnabled, ""), "--gid", {"Value required"}, true},
        CheckCase{"cpus fullwidth fails", single(&O::cpusValue, &O::cpusEnabled, "\uFF12"), "--cpus",
                  {"CPU count must be a positive whole number."}, true},
        CheckCase{"memory fullwidth passes", single(&O::memoryValue, &O::memoryEnabled, "\uFF11G"), "--memory", {noMessage},
                  false},
        CheckCase{"shm size checked", single(&O::shmSizeValue, &O::shmSizeEnabled, "\u4E09G"), "--shm-size",
                  {"Use a number with an optional K, M, G, T, or P suffix."}, true},
        CheckCase{"unchecked single never blocks", single(&O::workdirValue, &O::workdirEnabled, ""), "--workdir",
                  {noMessage}, false},
        CheckCase{"network with a name and blank modifiers",
                  [](O& o) {
                      // Only the name is required. Blank MAC and MTU texts are allowed, yet they
                      // keep their slots.
                      o.networkEnabled = true;
                      o.networkValue = "default";
                  },
                  "--network", {noMessage, noMessage, noMessage}, false},
        CheckCase{"network mac accepted",
                  [](O& o) {
                      o.networkEnabled = true;
                      o.networkValue = "default";
                      o.networkMacValue = "aa:bb:cc:dd:ee:ff";
                  },
                  "--network", {noMessage, noMessage, noMessage}, false},
        CheckCase{"network mac with hyphens",
                  [](O& o) {
                      // The MAC has six good pairs but the wrong separator, and zero is a number
                      // but not a positive one. Both faults are reported together, so the first
                      // must not stop the second check.
                      o.networkEnabled = true;
                      o.networkValue = "default";
                      o.networkMacValue = "aa-bb-cc-dd-ee-ff";
                      o.networkMTUValue = "0";
                  },
                  "--network", {noMessage, "MAC must use XX:XX:XX:XX:XX:XX.", "MTU must be a positive number."}, true},
        CheckCase{"network modifiers not judged while off",
                  [](O& o) {
                      // Both texts would fail if the option were on. While it is off the three
                      // slots remain, all empty.
                      o.networkMacValue = "x";
                      o.networkMTUValue = "y";
                  },
                  "--network", {noMessage, noMessage, noMessage}, false},
        CheckCase{"network on without a name", [](O& o) { o.networkEnabled = true; }, "--network",
                  {"Value required", noMessage, noMessage}, true},
        CheckCase{"blank env shows but does not block", [](O& o) { o.envEnabled = true; }, "--env", {"Value required"},
                  false},
        CheckCase{"blank tmpfs shows but does not block", [](O& o) { o.tmpfsEnabled = true; }, "--tmpfs",
                  {"Value required"}, false},
        CheckCase{"blank dns blocks", [](O& o) { o.dnsEnabled = true; }, "--dns", {"Value required"}, true},
        CheckCase{"volume entries checked",
                  [](O& o) {
                      o.volumeEnabled = true;
                      // Slots line up with entries: the first passes, and the second fails because
                      // nothing stands before its first colon.
                      o.volumeValues = {"data:/mnt:ro", ":/x"};
                  },
                  "--volume", {noMessage, "Volume name is required."}, true},
        CheckCase{"switched off keeps no messages",
                  [](O& o) { o.labelValues = {"nokey"}; }, "--label", {noMessage}, false}),
    test::CaseName());

TEST(ContainerRunAWSTest, AnIncompleteAWSChoiceBlocksWithoutAMessage) {
    // Default options do not block by themselves, as the first table row shows, so the verdict
    // here comes from the second argument alone.
    const ContainerRunCheck check = checkContainerRun(ContainerRunOptions{}, true);
    EXPECT_TRUE(check.blocksRun);
    for (const ValidationMessages& messages : check.messages) {
        EXPECT_FALSE(holdsMessage(messages));
    }
}

TEST(ContainerRunAWSTest, UnknownFlagIsAnError) {
    EXPECT_THROW(optionIndex("--nope"), std::out_of_range);
}

} // namespace
} // namespace pallinor
