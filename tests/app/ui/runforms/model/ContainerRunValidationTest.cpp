/*
 * Checks the rules for single option values, the function that applies such a rule to a list of
 * entries, and the function that builds a list of choices. A validator gets one text and returns
 * either nothing or a fixed sentence. validateList sits on top: it looks at the switch, trims the
 * entries and deals with blanks, so validators are tested here on raw text and lists on what
 * surrounds that call. Messages are compared word for word.
 */
#include "app/ui/runforms/model/ContainerRunValidation.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

namespace V = ContainerRunValidation;

// One message serves the whole failing list, so a validator with several messages has several
// rows. Either list may be empty, as when a row looks only at a second message of a validator
// whose good values stand elsewhere.
struct ValueCase {
    const char* name;
    ValueValidator validator;
    std::vector<std::string> passing;
    std::vector<std::string> failing;
    std::string message;
};

class ValueValidatorTest : public ::testing::TestWithParam<ValueCase> {};

// One test runs through many values, so the value is streamed into each check to show which one
// failed.
TEST_P(ValueValidatorTest, PassesOrGivesItsMessage) {
    for (const std::string& value : GetParam().passing) {
        EXPECT_EQ(GetParam().validator(value), std::nullopt) << value;
    }
    for (const std::string& value : GetParam().failing) {
        EXPECT_EQ(GetParam().validator(value), GetParam().message) << value;
    }
}

// The rows also fix which fault is named first. "nofile=1:2:3" has too many parts and gets the
// format message, while "nofile=1:" has the right shape and fails on its empty hard limit.
// "99999999999999999999" is all digits, but it does not fit in 64 bits and so fails as a CPU
// count. Keys and modes are case-sensitive: "Type=bind", "MTU=1500" and "RO" are refused. Sizes
// are not, as both "1g" and "1GiB" pass.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueValidatorTest,
    ::testing::Values(
        ValueCase{"ulimit format",
                  V::validateUlimit,
                  {"nofile=1024:2048", "nofile=1024", "nofile=\uFF11\uFF10", "nofile=\u4E09"},
                  {"nofile", "nofile=1:2:3", "=5", "2nofile=1"},
                  "Use <type>=<soft>[:<hard>]."},
        ValueCase{"ulimit numbers",
                  V::validateUlimit,
                  {},
                  {"nofile=", "nofile=1:", "nofile=unlimited", "nofile=-1"},
                  "Soft and hard limits must be numeric."},
        ValueCase{"cpus ascii whole numbers only",
                  V::validateCPUs,
                  {"2", "+2"},
                  {"0", "-1", "1.5", "two", "\uFF12", "\u4E8C", "99999999999999999999"},
                  "CPU count must be a positive whole number."},
        ValueCase{"size",
                  V::validateSize,
                  {"512", "1g", "1gb", "1GiB", "2tib", "\uFF11G", "\u0661m"},
                  {"1b", "1.5G", "1 G", "G", "\u4E09G", ""},
                  "Use a number with an optional K, M, G, T, or P suffix."},
        ValueCase{"ip address",
                  V::validateIPAddress,
                  {"8.8.8.8", "fe80::1", "x:y", "+1.2.3.4"},
                  {"256.1.1.1", "1.2.3", "1.2.3.4.5", "1..2.3", "fe80 ::1", "\uFF11.2.3.4"},
                  "DNS value must be an IP address."},
        ValueCase{"label", V::validateLabel, {"app=web", "app="}, {"=web", "app"}, "Use key=value."},
        ValueCase{"mount format",
                  V::validateMount,
                  {"type=bind,source=/a,target=/b", "type=bind,source=/a,target=/b,readonly"},
                  {"type=bind,source=/a,target=/b,ro", "type=bind,,source=/a,target=/b", "type=,source=/a,target=/b"},
                  "Use type=<>,source=<>,target=<>,readonly."},
        ValueCase{"mount keys",
                  V::validateMount,
                  {},
                  {"type=bind,source=/a", "Type=bind,source=/a,target=/b"},
                  "Mounts require type, source, and target."},
        ValueCase{"network name",
                  V::validateNetwork,
                  {"default", "default,mac=02:42:ac:11:00:02,mtu=1500", "default,mtu=\uFF11\uFF15"},
                  {",mtu=1500", ""},
                  "Network name is required."},
        ValueCase{
            "network mac", V::validateNetwork, {}, {"default,mac=0242ac110002"}, "mac= must use XX:XX:XX:XX:XX:XX."},
        ValueCase{"network mtu", V::validateNetwork, {}, {"default,mtu=", "default,mtu=15x"}, "mtu= must be numeric."},
        ValueCase{"network modifiers",
                  V::validateNetwork,
                  {},
                  {"default,MTU=1500", "default,foo", "default,"},
                  "Only mac= and mtu= modifiers are supported in validation."},
        ValueCase{"mtu", V::validateMTU, {"1500"}, {"0", "abc", "\uFF11"}, "MTU must be a positive number."},
        ValueCase{"volume name",
                  V::validateVolume,
                  {"data", "data:/var/lib/data", "data:/var/lib/data:ro", "d:x:rw"},
                  {":/x"},
                  "Volume name is required."},
        ValueCase{"volume path", V::validateVolume, {}, {"data:", "data::ro"}, "Container path is required after ':'."},
        ValueCase{"volume mode", V::validateVolume, {}, {"data:/x:RO"}, "Volume mode must be ro or rw."},
        ValueCase{"volume format", V::validateVolume, {}, {"a:b:c:d"}, "Use volume[:/container/path[:ro|rw]]."},
        ValueCase{"publish protocol",
                  V::validatePublish,
                  {"8080:80", "127.0.0.1:8080:80/udp", ":8080:80", "99999:80", "\uFF18\uFF10:80/tcp"},
                  {"8080:80/sctp", "8080:80/TCP", "8080:80/"},
                  "Protocol must be tcp or udp."},
        ValueCase{"publish format",
                  V::validatePublish,
                  {},
                  {"80", "1:2:3:4"},
                  "Use [host-ip:]host-port:container-port[/protocol]."},
        ValueCase{
            "publish ports", V::validatePublish, {}, {":80", "web:80"}, "Host and container ports must be numeric."},
        ValueCase{"publish socket",
                  V::validatePublishSocket,
                  {"/tmp/host.sock:/tmp/c.sock", "a:b:c"},
                  {"a", ":b", "a:"},
                  "Use host_path:container_path."}),
    test::CaseName());

// The validator may be null, which means that any text passes. Messages must be as many as the
// values, because a slot is matched to its entry by position.
struct ListCase {
    const char* name;
    bool enabled;
    std::vector<std::string> values;
    ValueValidator validator;
    ValidationMessages messages;
};

class ValidateListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ValidateListTest, OneMessagePerEntry) {
    EXPECT_EQ(V::validateList(GetParam().enabled, GetParam().values, GetParam().validator), GetParam().messages);
}

// An enabled list of blanks gets "Value required" in its first slot only. In {"", "x"} the blank
// stays silent because a real value stands beside it, and "x" fails for lack of "=". " a=1 "
// passes once trimmed. A list with no entries gives no slots, so there is nowhere to put "Value
// required", even when the option is on.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidateListTest,
    ::testing::Values(
        ListCase{"off gives absent messages",
                 false,
                 {"x", "", "=y"},
                 V::validateLabel,
                 {std::nullopt, std::nullopt, std::nullopt}},
        ListCase{"all blank gives value required first", true, {"", "  "}, nullptr, {"Value required", std::nullopt}},
        ListCase{"blank entries never reported beside a value",
                 true,
                 {"", "x"},
                 V::validateLabel,
                 {std::nullopt, "Use key=value."}},
        ListCase{"entries are trimmed first", true, {" a=1 "}, V::validateLabel, {std::nullopt}},
        ListCase{"without a validator values pass", true, {"anything"}, nullptr, {std::nullopt}},
        ListCase{"empty list", true, {}, V::validateLabel, {}}),
    test::CaseName());

// The two inputs are not equal in rank: options are sorted and come first, then the current values
// that are not among them follow in their own order.
struct OptionsCase {
    const char* name;
    std::vector<std::string> current;
    std::vector<std::string> options;
    std::vector<std::string> result;
};

class AvailableOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(AvailableOptionsTest, SortedOptionsThenCurrentValues) {
    EXPECT_EQ(V::availableOptions(GetParam().current, GetParam().options), GetParam().result);
}

// In the first row the options " b", "a", "" and "b" become "a", "b" after trimming, removing
// repeats and sorting. Of the current values, "c" is added, "a" is already there and the blank is
// dropped. Sorting goes by character code, so "B" comes before "a". An accented letter counts as
// equal in its composed and decomposed forms, yet the spelling met first is returned unchanged.
// That is the option's spelling, since options are taken before current values.
INSTANTIATE_TEST_SUITE_P(
    Table, AvailableOptionsTest,
    ::testing::Values(
        OptionsCase{"trims drops repeats and sorts", {"c", "a", " "}, {" b", "a", "", "b"}, {"a", "b", "c"}},
        OptionsCase{"current value alone", {"x"}, {}, {"x"}},
        OptionsCase{"capitals sort first", {}, {"b", "B", "a", "A"}, {"A", "B", "a", "b"}},
        OptionsCase{"current values keep their order", {"z", "y", "z"}, {}, {"z", "y"}},
        OptionsCase{
            "nfd and nfc e acute are one, first kept", {"caf\u00E9"}, {"cafe\u0301", "cafe"}, {"cafe", "cafe\u0301"}},
        OptionsCase{"nfc option kept as given", {"cafe\u0301"}, {"caf\u00E9"}, {"caf\u00E9"}}),
    test::CaseName());

} // namespace
} // namespace pallinor
