/*
 * Pins down what a machine definition accepts, derives and writes. Names run through a table that
 * builds each one twice, by the constructor and from JSON, and expects the same verdict both
 * times. The other tests start from the shared sample definition and check the values derived from
 * it, its JSON round trip, the account filled in when none is given, and the range of the account
 * ids. JSON input is made by editing a valid definition, so that a refusal has one cause.
 */
#include "Services/MachineAPIService/Client/MachineConfiguration.h"

#include "MachineFixtures.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "support/CaseName.h"
#include "support/ShellOutput.h"

#include "app/base/DecodingError.h"
#include "app/base/JsonWriter.h"

#include <sstream>

#include <gtest/gtest.h>

namespace MachineAPIClient {
namespace {

using Cofferly::ContainerRuntimeError;
using pallinor::Json;

std::string patternMessage(const std::string& name) {
    return "machine name '" + name +
           "' must start and end with a lowercase letter or digit, and contain only lowercase letters, digits, and "
           "hyphens";
}

// Repeats a multi-byte piece, which the std::string fill constructor cannot do because it repeats
// a single char. A count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += piece;
    }
    return text;
}

// The definition is first built with the valid name "a", and the id is replaced only in the JSON.
// A bad name therefore reaches the reader instead of throwing here.
Json definitionJSON(const std::string& id) {
    Json json = test::sampleConfiguration("a").toJSON();
    json["id"] = id;
    return json;
}

// One row of the name table. The test body reads id and failure; name only labels the row.
struct NameCase {
    std::string name;
    std::string id;
    std::string failure; // empty when the name is accepted
};

class MachineNameRuleTest : public ::testing::TestWithParam<NameCase> {};

// The constructor and a JSON read judge a name alike.
TEST_P(MachineNameRuleTest, JudgesTheNameWhereverADefinitionIsMade) {
    const NameCase& row = GetParam();
    const Json json = definitionJSON(row.id);
    for (const bool fromJSON : {false, true}) {
        // Both outcomes are checked. A name accepted against the table fails on the non-empty
        // failure text, and a name refused against it fails on the message comparison. A different
        // exception type is not caught here and fails the test.
        try {
            const MachineConfiguration machine =
                fromJSON ? pallinor::readJson<MachineConfiguration>(json) : test::sampleConfiguration(row.id);
            EXPECT_TRUE(row.failure.empty()) << "accepted " << row.id;
            EXPECT_EQ(machine.id(), row.id);
        } catch (const ContainerRuntimeError& error) {
            EXPECT_EQ(error.code(), ContainerRuntimeError::Code::invalidArgument);
            EXPECT_EQ(error.message(), row.failure) << (fromJSON ? "from JSON" : "constructed");
            EXPECT_EQ(error.cause(), nullptr);
        }
    }
}

// The message gives the limit but not the offending name, so the overlong rows can share it.
const std::string tooLong = "machine name cannot be longer than 57";

// Length is judged before the pattern: 58 underscores break both rules, yet only the length is
// reported. The limit sits between 57 and 58 characters, so 57 accented letters, 114 bytes, still
// get as far as the pattern message.
INSTANTIATE_TEST_SUITE_P(
    Table, MachineNameRuleTest,
    ::testing::Values(
        NameCase{"fifty_seven", std::string(57, 'a'), ""}, NameCase{"fifty_eight", std::string(58, 'a'), tooLong},
        NameCase{"fifty_eight_malformed_reports_only_length", std::string(58, '_'), tooLong},
        // Two bytes each: characters are counted, not bytes, so these reach the pattern.
        NameCase{"fifty_seven_accented_characters", repeated("\xC3\xA9", 57), patternMessage(repeated("\xC3\xA9", 57))},
        NameCase{"fifty_eight_accented_characters", repeated("\xC3\xA9", 58), tooLong},
        NameCase{"single_letter", "a", ""}, NameCase{"letter_digit", "a1", ""}, NameCase{"digit_first", "0x", ""},
        NameCase{"double_inner_hyphen", "a--b", ""}, NameCase{"capitals", "Dev-Box", ""},
        NameCase{"leading_hyphen", "-box", patternMessage("-box")},
        NameCase{"trailing_hyphen", "Box-", patternMessage("Box-")},
        NameCase{"underscore", "dev_box", patternMessage("dev_box")},
        NameCase{"dot", "dev.box", patternMessage("dev.box")}, NameCase{"blank", "dev box", patternMessage("dev box")},
        NameCase{"empty", "",
                 "machine name '' must start and end with a lowercase letter or digit, and contain "
                 "only lowercase letters, digits, and hyphens"}),
    pallinor::test::CaseName());

// The id keeps its capitals, while the DNS name is lowercased: "Dev-Box" gives "dev-box.machine",
// and the hostname adds a closing dot. Home, user and environment follow from the sample account
// dev, 501, 20.
TEST(MachineConfigurationTest, DerivesNamesAccountAndEnvironment) {
    const MachineConfiguration machine = test::sampleConfiguration("Dev-Box");
    EXPECT_EQ(machine.id(), "Dev-Box");
    EXPECT_EQ(machine.dnsName(), "dev-box.machine");
    EXPECT_EQ(machine.dnsHostname(), "dev-box.machine.");
    EXPECT_EQ(machine.home(), "/home/dev");
    EXPECT_EQ(machine.user(), ContainerResource::ProcessConfiguration::User::id(501, 20));
    // The whole vector is compared, so an extra variable or a changed order fails too.
    EXPECT_EQ(machine.processEnvironment(),
              (std::vector<std::string>{"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                                        "CONTAINER_MACHINE_ID=Dev-Box", "CONTAINER_USER=dev",
                                        "CONTAINER_HOME=/home/dev", "CONTAINER_UID=501", "CONTAINER_GID=20"}));
}

TEST(MachineConfigurationTest, WritesEveryFieldAndReadsItBack) {
    const MachineConfiguration machine = test::sampleConfiguration("Dev-Box");
    const Json json = machine.toJSON();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    // Comparing lists rather than sets fixes the order of the keys as well. In the account below,
    // username comes before uid and gid, which is not alphabetical.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "image", "platform", "userSetup"}));
    EXPECT_EQ(pallinor::dumpJson(json["userSetup"]), R"({"username":"dev","uid":501,"gid":20})");

    // Goes through text, not just the Json value, so that parsing is covered as well.
    const auto read = pallinor::decodeJson<MachineConfiguration>(pallinor::dumpJson(json));
    EXPECT_EQ(read.id(), machine.id());
    EXPECT_EQ(pallinor::encodeJson(read.image()), pallinor::encodeJson(machine.image()));
    EXPECT_EQ(read.platform(), machine.platform());
    EXPECT_EQ(read.userSetup(), machine.userSetup());
}

// The account of a definition without one is this process's user as the user database knows it.
TEST(MachineConfigurationTest, WithoutAnAccountTakesTheReadingProcesssUser) {
    // A passwd entry has its fields separated by colons with the user name first, so reading up to
    // the first colon yields the name.
    std::istringstream entry(pallinor::test::shellOutput("getent passwd \"$(id -u)\""));
    std::string username;
    ASSERT_TRUE(std::getline(entry, username, ':')) << "no user database entry";
    // std::stoul stops at the first character that is not a digit, so a newline after the number
    // does no harm.
    const UserSetup expected{.username = username,
                             .uid = static_cast<std::uint32_t>(std::stoul(pallinor::test::shellOutput("id -u"))),
                             .gid = static_cast<std::uint32_t>(std::stoul(pallinor::test::shellOutput("id -g")))};
    EXPECT_EQ(UserSetup::current(), expected);

    // The sample account is removed, so the reader has to fall back to the current user.
    Json json = definitionJSON("dev");
    json.erase("userSetup");
    EXPECT_EQ(pallinor::readJson<MachineConfiguration>(json).userSetup(), expected);
}

TEST(MachineConfigurationTest, RefusesAccountIdsOutsideUnsigned32Bits) {
    // A null value means that the key is erased rather than set. 4294967296 is 2^32, the first
    // value that no longer fits.
    const std::vector<std::pair<std::string, Json>> faults = {
        {"gid missing", Json()},       {"gid negative", -1},          {"gid fractional", 20.5},
        {"gid too large", 4294967296}, {"uid too large", 4294967296}, {"uid negative", -501}};
    for (const auto& [name, value] : faults) {
        Json json = definitionJSON("dev");
        // The first three characters of the label name the key to change, as "gid" in "gid too
        // large". A new row must keep to that form.
        const std::string key = name.substr(0, 3);
        if (value.is_null()) {
            json["userSetup"].erase(key);
        } else {
            json["userSetup"][key] = value;
        }
        EXPECT_THROW(pallinor::readJson<MachineConfiguration>(json), pallinor::DecodingError) << name;
    }
    // The largest 32-bit value, 2^32 - 1, is still accepted, which puts the limit exactly between
    // it and the refused rows.
    Json largest = definitionJSON("dev");
    largest["userSetup"]["gid"] = 4294967295u;
    EXPECT_EQ(pallinor::readJson<MachineConfiguration>(largest).userSetup().gid, 4294967295u);
}

} // namespace
} // namespace MachineAPIClient
