/*
 * Checks how a set of run options becomes a list of command-line words. An option gives words only
 * when it is switched on, blank values are left out, and the words follow the order of the option
 * table, whatever order the fields were set in. Most table rows switch everything off and turn on
 * just what they test, while the last test turns on the whole table and compares one long list.
 * Both ways go through containerRunOptionFields(), whose member pointers reach the switches and
 * values without naming each option.
 */
#include "app/ui/runforms/model/ContainerRunOptions.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>

namespace pallinor {
namespace {

using Words = std::vector<std::string>;

// The arguments are the complete expected output, so an extra word fails a row just as a missing
// one does.
struct ArgumentsCase {
    const char* name;
    std::function<void(ContainerRunOptions&)> edit;
    Words arguments;
};

// Needed because detach is on by default and would otherwise add its flag to the result. It clears
// the switches but leaves the values alone, which the row on the default arch relies on. An edit
// has to call it first, or it would undo the switches the edit has set.
void allOff(ContainerRunOptions& options) {
    for (const ContainerRunOptionField& field : containerRunOptionFields()) {
        // The dot binds tighter than .*, so this reads field.enabled first and then applies that
        // member pointer to options.
        options.*field.enabled = false;
    }
}

class MakeArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(MakeArgumentsTest, SelectsTrimsAndOrders) {
    ContainerRunOptions options;
    GetParam().edit(options);
    EXPECT_EQ(options.makeArguments(), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MakeArgumentsTest,
    ::testing::Values(ArgumentsCase{"defaults give detach alone", [](ContainerRunOptions&) {}, {"--detach"}},
                      ArgumentsCase{"all off gives nothing whatever the values",
                                    [](ContainerRunOptions& o) {
                                        // Covers a single value, a repeatable one and the network
                                        // text: without its switch, a filled value gives no words.
                                        allOff(o);
                                        o.userValue = "root";
                                        o.envValues = {"A=1"};
                                        o.networkValue = "n";
                                    },
                                    {}},
                      ArgumentsCase{"blank single value gives no flag",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        o.userEnabled = true;
                                        // The flag must go together with its blank value. A lone
                                        // "--user" could take the next word as its value.
                                        o.userValue = "  ";
                                    },
                                    {}},
                      ArgumentsCase{"repeatable trims and drops blanks",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        o.envEnabled = true;
                                        // The flag is repeated for each value that remains: " A=1
                                        // " is trimmed, the empty entry is dropped and "B=2"
                                        // stays, which makes four words.
                                        o.envValues = {" A=1 ", "", "B=2"};
                                    },
                                    {"--env", "A=1", "--env", "B=2"}},
                      ArgumentsCase{"repeatable off gives nothing",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        // With the switch on, these two entries would give four
                                        // words.
                                        o.envValues = {"A=1", "B=2"};
                                    },
                                    {}},
                      ArgumentsCase{"repeatable of blanks gives nothing",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        o.tmpfsEnabled = true;
                                        // Tabs and newlines count as blank as well. Once no entry
                                        // is left, the flag disappears too.
                                        o.tmpfsValues = {" ", "\t\n"};
                                    },
                                    {}},
                      ArgumentsCase{"table order not switching order",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        // Volume is set before env here, yet env comes first in
                                        // the result because the table decides.
                                        o.volumeEnabled = true;
                                        o.volumeValues = {"data:/x"};
                                        o.envEnabled = true;
                                        // Equal entries are both kept, so nothing on the way may
                                        // remove repeats.
                                        o.envValues = {"A=1", "A=1"};
                                    },
                                    {"--env", "A=1", "--env", "A=1", "--volume", "data:/x"}},
                      ArgumentsCase{"network with mtu",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        o.networkEnabled = true;
                                        // The network parts are joined by commas into one word.
                                        // The name is trimmed to "backend", the blank MAC leaves
                                        // out its whole "mac=" part, and the result is
                                        // "backend,mtu=1400".
                                        o.networkValue = " backend ";
                                        o.networkMacValue = " ";
                                        o.networkMTUValue = "1400";
                                    },
                                    {"--network", "backend,mtu=1400"}},
                      ArgumentsCase{"network with mac and mtu",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        o.networkEnabled = true;
                                        o.networkValue = "backend";
                                        // With both modifiers present, mac= comes before mtu=.
                                        o.networkMacValue = "02:42:ac:11:00:02";
                                        o.networkMTUValue = "1400";
                                    },
                                    {"--network", "backend,mac=02:42:ac:11:00:02,mtu=1400"}},
                      ArgumentsCase{"network off ignores its values",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        o.networkValue = "backend";
                                        o.networkMacValue = "02:42:ac:11:00:02";
                                        o.networkMTUValue = "1400";
                                    },
                                    {}},
                      ArgumentsCase{"bare flags",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        // These options give a flag and no value word. They are
                                        // set here in the reverse of their table order, which the
                                        // result does not follow.
                                        o.removeEnabled = true;
                                        o.readOnlyEnabled = true;
                                        o.noDnsEnabled = true;
                                    },
                                    {"--no-dns", "--read-only", "--rm"}},
                      ArgumentsCase{"arch default used only when on",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        // No value is set, so "arm64" comes from the default. That
                                        // default stays out of the output until the switch is on,
                                        // as the first row shows.
                                        o.archEnabled = true;
                                    },
                                    {"--arch", "arm64"}},
                      ArgumentsCase{"inner spaces stay one word",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        o.entrypointEnabled = true;
                                        // The value stays a single element of the list, so its
                                        // inner space neither splits it nor calls for quotes.
                                        o.entrypointValue = "/bin/sh -c";
                                    },
                                    {"--entrypoint", "/bin/sh -c"}},
                      ArgumentsCase{"ssh comes before shm-size",
                                    [](ContainerRunOptions& o) {
                                        allOff(o);
                                        // Alphabetical order would put shm-size before ssh. The
                                        // table has them the other way round, so sorting it by
                                        // name would break this row.
                                        o.shmSizeEnabled = true;
                                        o.shmSizeValue = "64M";
                                        o.sshEnabled = true;
                                    },
                                    {"--ssh", "--shm-size", "64M"}}),
    test::CaseName());

// Every option on, one repeatable option with two entries: the whole table in one golden list.
TEST(MakeArgumentsGoldenTest, EveryOptionOnInTableOrder) {
    // Starts from the defaults, but the loop overwrites every switch, so no default switch affects
    // the result.
    ContainerRunOptions options;
    for (const ContainerRunOptionField& field : containerRunOptionFields()) {
        options.*field.enabled = true;
        // Cuts off the two leading hyphens, so "--cap-add" gives the value "cap-add-v". As each
        // value carries the name of its flag, a table entry tied to the wrong member shows up in
        // the list.
        const std::string word = std::string(field.flag).substr(2);
        // A null member pointer means the option has no single text, and it must not be applied.
        // The same goes for the list pointer below. Where both are null, the option is a bare flag
        // such as --init.
        if (field.value != nullptr) {
            options.*field.value = word + "-v";
        }
        if (field.values != nullptr) {
            options.*field.values = {word + "-v"};
        }
    }
    // These lines must follow the loop, which would otherwise overwrite the labels with "label-v".
    options.labelValues = {"a=1", "b=2"};
    options.networkValue = "net";
    // The MAC and MTU have no flags of their own and end up inside the word for --network, so they
    // are filled in by hand.
    options.networkMacValue = "02:42:ac:11:00:02";
    options.networkMTUValue = "1500";
    // Seven options from --env to --memory lead the list, and the rest are alphabetical except
    // that --ssh precedes --shm-size. An option added to the table is switched on by the loop and
    // so needs its words here, at its table position. Both --dns and --no-dns appear, since
    // makeArguments does not weigh options against each other.
    const Words expected{"--env",
                         "env-v",
                         "--user",
                         "user-v",
                         "--gid",
                         "gid-v",
                         "--workdir",
                         "workdir-v",
                         "--ulimit",
                         "ulimit-v",
                         "--cpus",
                         "cpus-v",
                         "--memory",
                         "memory-v",
                         "--arch",
                         "arch-v",
                         "--cap-add",
                         "cap-add-v",
                         "--cap-drop",
                         "cap-drop-v",
                         "--cidfile",
                         "cidfile-v",
                         "--detach",
                         "--dns",
                         "dns-v",
                         "--dns-domain",
                         "dns-domain-v",
                         "--dns-option",
                         "dns-option-v",
                         "--dns-search",
                         "dns-search-v",
                         "--entrypoint",
                         "entrypoint-v",
                         "--init",
                         "--init-image",
                         "init-image-v",
                         "--kernel",
                         "kernel-v",
                         "--kernel-arg",
                         "kernel-arg-v",
                         "--label",
                         "a=1",
                         "--label",
                         "b=2",
                         "--mount",
                         "mount-v",
                         "--name",
                         "name-v",
                         "--network",
                         "net,mac=02:42:ac:11:00:02,mtu=1500",
                         "--no-dns",
                         "--os",
                         "os-v",
                         "--platform",
                         "platform-v",
                         "--publish",
                         "publish-v",
                         "--publish-socket",
                         "publish-socket-v",
                         "--read-only",
                         "--rm",
                         "--rosetta",
                         "--runtime",
                         "runtime-v",
                         "--ssh",
                         "--shm-size",
                         "shm-size-v",
                         "--tmpfs",
                         "tmpfs-v",
                         "--virtualization",
                         "--volume",
                         "volume-v"};
    EXPECT_EQ(options.makeArguments(), expected);
}

} // namespace
} // namespace pallinor
