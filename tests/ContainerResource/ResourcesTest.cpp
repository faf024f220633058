/*
 * Checks the rules that resources share, for labels and identifiers, and then the network, image,
 * volume and registry resources that rest on them. Most cases decode JSON and compare either the
 * text written back or the error raised. The label rules return with different results: a network
 * configuration rejects an invalid label, whereas image and volume resources show an empty label
 * set instead.
 */
#include "ContainerResource/Common/ManagedResource.h"
#include "ContainerResource/Common/ResourceLabels.h"
#include "ContainerResource/Image/ImageResource.h"
#include "ContainerResource/Network/NetworkConfiguration.h"
#include "ContainerResource/Registry/RegistryResource.h"
#include "ContainerResource/Volume/VolumeConfiguration.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "app/base/JsonWriter.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace ContainerResource {
namespace {

using pallinor::decodeJson;
using pallinor::DecodingError;
using pallinor::dumpJson;

// Joins count copies of text. The std::string constructor that repeats takes a single char, while
// the grapheme cases need a sequence of several bytes repeated.
std::string repeated(const std::string& text, std::size_t count) {
    std::string result;
    for (std::size_t index = 0; index < count; ++index) {
        result += text;
    }
    return result;
}

struct LabelRow {
    const char* name;
    std::string key;
    std::string value;
    std::string expected; // "ok" or the error's what()
};

class LabelTest : public ::testing::TestWithParam<LabelRow> {};
// The order of the checks shows in the key of 129 characters: it also holds forbidden ones, yet
// its length is what gets reported.
TEST_P(LabelTest, ValidatesKeyLengthThenContentThenLabelLength) {
    std::string result = "ok";
    try {
        ResourceLabels::validateLabel(GetParam().key, GetParam().value);
    } catch (const ResourceLabels::LabelError& error) {
        result = error.what();
    }
    EXPECT_EQ(result, GetParam().expected);
}
// A key may have 128 characters. The label limit counts the key, the equals sign and the value
// together, in graphemes: "k=" takes two, so 4094 in the value make 4096 and pass, while 4095 make
// 4097 and fail. Each of these graphemes is three bytes long, so the passing value has 12282 bytes
// and a limit counted in bytes would refuse it.
INSTANTIATE_TEST_SUITE_P(
    Table, LabelTest,
    ::testing::Values(LabelRow{"role key", "div.azeva.ririzurud.resource.role", "builtin", "ok"},
                      LabelRow{"components", "example.com/app/tier.one-a", "", "ok"},
                      LabelRow{"single digit", "7", "", "ok"}, LabelRow{"key of 128", std::string(128, 'k'), "", "ok"},
                      LabelRow{"key of 129 with bad characters", std::string(128, 'K') + "_", "",
                               "invalid_label_key_length (key=" + std::string(128, 'K') + "_, maxLength=128)"},
                      LabelRow{"upper case", "Bad", "", "invalid_label_key_content (key=Bad)"},
                      LabelRow{"two dots", "a..b", "", "invalid_label_key_content (key=a..b)"},
                      LabelRow{"trailing slash", "a/", "", "invalid_label_key_content (key=a/)"},
                      LabelRow{"leading hyphen", "-a", "", "invalid_label_key_content (key=-a)"},
                      LabelRow{"empty key", "", "", "invalid_label_key_content (key=)"},
                      // "é" as e and a combining mark: two code points, one grapheme each.
                      LabelRow{"label of 4096 graphemes", "k", repeated("e\u0301", 4094), "ok"},
                      LabelRow{"label of 4097 graphemes", "k", repeated("e\u0301", 4095),
                               "invalid_label_length (label=k=" + repeated("e\u0301", 4095) + ", maxLength=4096)"}),
    pallinor::test::CaseName());

TEST(ResourceLabelsTest, JSONEqualityAndBuiltin) {
    // An invalid key comes through decodeJson as a LabelError, while a value of the wrong type is
    // a DecodingError, so code that decodes labels has to expect both types.
    EXPECT_THROW((void)decodeJson<ResourceLabels>(R"({"Upper":"x"})"), ResourceLabels::LabelError);
    EXPECT_THROW((void)decodeJson<ResourceLabels>(R"({"a":1})"), DecodingError);
    EXPECT_TRUE(decodeJson<ResourceLabels>("{}").isEmpty());
    EXPECT_EQ(dumpJson(ResourceLabels().toJSON()), "{}");
    // Being built in takes both the role key and the exact value "builtin"; a different case or
    // another key does not count.
    EXPECT_TRUE(ResourceLabels(ResourceLabels::Map{{ResourceLabelKeys::role, "builtin"}}).isBuiltin());
    EXPECT_FALSE(ResourceLabels(ResourceLabels::Map{{ResourceLabelKeys::role, "Builtin"}}).isBuiltin());
    EXPECT_FALSE(ResourceLabels(ResourceLabels::Map{{"other", "builtin"}}).isBuiltin());
    EXPECT_EQ(decodeJson<ResourceLabels>(R"({"a":"1","b":"2"})"), decodeJson<ResourceLabels>(R"({"b":"2","a":"1"})"));
    try {
        // Two of the three keys are invalid. The error names "A" although "B" is listed before it,
        // so the key reported does not follow the order in which they were given.
        ResourceLabels(ResourceLabels::Map{{"z", "1"}, {"B", "1"}, {"A", "1"}});
        FAIL();
    } catch (const ResourceLabels::LabelError& error) {
        EXPECT_EQ(error.code(), AppErrorCode::invalidLabelKeyContent);
        EXPECT_EQ(error.metadata(), (ErrorMetadata{{"key", "A"}}));
        EXPECT_EQ(error.underlyingError(), nullptr);
    }
    // A code made from its text equals the named constant, so codes can be compared whichever way
    // they were made.
    EXPECT_EQ(AppErrorCode{"invalid_argument"}, AppErrorCode::invalidArgument);
}

TEST(ManagedResourceTest, DefaultIdentifierIsSixtyFourHexDigits) {
    const std::string first = VolumeResource::generateId();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The identifiers must also differ between calls, here made through two resource types.
    EXPECT_NE(first, NetworkResource::generateId());
}

struct NetworkRow {
    const char* name;
    std::string json;
    std::string expected;
};

class NetworkConfigurationTest : public ::testing::TestWithParam<NetworkRow> {};
// The row's fragment follows the mode, so it starts with a comma or is empty. The closing brace is
// added here.
TEST_P(NetworkConfigurationTest, ReadsCurrentAndLegacyLayouts) {
    std::string result;
    try {
        result = dumpJson(decodeJson<NetworkConfiguration>(R"({"mode":"nat")" + GetParam().json + "}").toJSON());
    } catch (const DecodingError& error) {
        // Handlers are tried in order, so this one stands before the general one to keep the key
        // path in the text. Name and label errors take the other branch and show their bare
        // message.
        result = error.path() + ": " + error.description();
    } catch (const std::exception& error) {
        result = error.what();
    }
    EXPECT_EQ(result, GetParam().expected);
}
// Builds the expected output for input without a creation date, which reads as the Unix epoch.
// middle goes between the mode and the labels, where the subnet is written, and must start with a
// comma or be empty.
std::string network(const std::string& name, const std::string& middle, const std::string& plugin,
                    const std::string& options) {
    return R"({"name":")" + name + R"(","creationDate":-978307200.0,"mode":"nat")" + middle +
           R"(,"labels":{},"plugin":")" + plugin + R"(","options":)" + options + "}";
}
// A name wins over the legacy id, and a null name counts as missing. An unreadable ipv4Subnet is
// an error even beside a good legacy subnet. The source of the plugin decides the options: with
// plugin they are kept, with pluginInfo alone they are replaced by its variant, and with neither
// the default plugin is used and they are dropped. A name may have 63 characters but not 64.
INSTANTIATE_TEST_SUITE_P(
    Table, NetworkConfigurationTest,
    ::testing::Values(
        NetworkRow{"legacy id", R"(,"id":"default")", network("default", "", "container-network-vmnet", "{}")},
        NetworkRow{"name wins", R"(,"name":"a","id":"b")", network("a", "", "container-network-vmnet", "{}")},
        NetworkRow{"null name takes id", R"(,"name":null,"id":"b")", network("b", "", "container-network-vmnet", "{}")},
        NetworkRow{"neither", "", "id: the key is missing"},
        NetworkRow{"legacy subnet", R"(,"name":"n","subnet":"10.0.0.0/24")",
                   network("n", R"(,"ipv4Subnet":"10.0.0.0/24")", "container-network-vmnet", "{}")},
        NetworkRow{"bad subnet no fallback", R"(,"name":"n","ipv4Subnet":"x","subnet":"10.0.0.0/24")",
                   "ipv4Subnet: invalid IPv4 CIDR: x"},
        NetworkRow{"plugin info", R"(,"name":"n","pluginInfo":{"plugin":"p","variant":"v"},"options":{"a":"b"})",
                   network("n", "", "p", R"({"variant":"v"})")},
        NetworkRow{"default plugin ignores options", R"(,"name":"n","options":{"a":"b"})",
                   network("n", "", "container-network-vmnet", "{}")},
        NetworkRow{"plugin wins", R"(,"name":"n","plugin":"q","pluginInfo":{"plugin":"p"},"options":{"a":"b"})",
                   network("n", "", "q", R"({"a":"b"})")},
        NetworkRow{"name of 63", R"(,"name":")" + std::string(63, 'n') + "\"",
                   network(std::string(63, 'n'), "", "container-network-vmnet", "{}")},
        NetworkRow{"name of 64", R"(,"name":")" + std::string(64, 'n') + "\"",
                   "invalid network name: " + std::string(64, 'n')},
        NetworkRow{"name ending in dot", R"(,"name":"a.")", "invalid network name: a."},
        NetworkRow{"bad labels", R"(,"name":"n","labels":{"A":"x"})", "invalid_label_key_content (key=A)"}),
    pallinor::test::CaseName());

TEST(NetworkResourceTest, IdComesFromTheConfigurationAndBuiltinFromTheRole) {
    // The top-level id deliberately disagrees with the configuration's name, to show that the name
    // is what counts, both in id() and in the JSON written back.
    const std::string json = R"({"id":"other","configuration":{"name":"default","mode":"hostOnly","labels":)"
                             R"({"div.azeva.ririzurud.resource.role":"builtin"}},"status":{"ipv4Subnet":)"
                             R"("192.168.64.0/24","ipv4Gateway":"192.168.64.1"}})";
    const NetworkResource resource = decodeJson<NetworkResource>(json);
    EXPECT_EQ(resource.id(), "default");
    EXPECT_TRUE(resource.isBuiltin());
    EXPECT_EQ(resource.toJSON()["id"], "default");
    // Reading a mode from text ignores case but needs the whole word, so "nats" is not taken for
    // nat. The raw value must match in case as well.
    EXPECT_EQ(networkModeFromText("HOSTONLY"), NetworkMode::hostOnly);
    EXPECT_EQ(networkModeFromText("nats"), std::nullopt);
    EXPECT_EQ(networkModeFromRawValue("NAT"), std::nullopt);
    // The constructor applies the name rule too, so an upper-case name fails without any JSON
    // involved.
    EXPECT_THROW(NetworkConfiguration("Bad", NetworkMode::nat, std::nullopt, std::nullopt, {}, "p", {}),
                 Cofferly::ContainerRuntimeError);
}

TEST(ImageResourceTest, IdLabelsAndDisplayReference) {
    const std::string descriptor = R"({"mediaType":"m","digest":"sha256:)" + std::string(64, 'f') +
                                   R"(","size":1,"annotations":{"ok":"1","Bad":"2"}})";
    const std::string json = R"({"id":"wrong","configuration":{"creationDate":0,"name":"alpine:3","descriptor":)" +
                             descriptor + R"(},"variants":[]})";
    const ImageResource image = decodeJson<ImageResource>(json);
    // The id is the digest without its sha256: prefix, whatever id the JSON carries.
    EXPECT_EQ(image.id(), std::string(64, 'f'));
    EXPECT_EQ(image.toJSON()["id"], std::string(64, 'f'));
    // One invalid annotation key empties the whole label set, the valid "ok" included.
    EXPECT_TRUE(image.labels().isEmpty());
    EXPECT_EQ(image.displayReference(), "alpine:3");
    // A display reference given to the constructor is not kept in the JSON: after a round trip it
    // is the configuration's name again.
    const ImageResource shown(image.configuration(), {}, "alpine");
    EXPECT_EQ(decodeJson<ImageResource>(dumpJson(shown.toJSON())).displayReference(), "alpine:3");
    // This input has neither an id nor variants, and it does not decode.
    EXPECT_THROW((void)decodeJson<ImageResource>(R"({"configuration":{"creationDate":0,"name":"a","descriptor":)" +
                                                 descriptor + "}}"),
                 DecodingError);
    EXPECT_TRUE(ImageResource::nameValid("alpine:3"));
    EXPECT_FALSE(ImageResource::nameValid("Alpine"));
}

TEST(VolumeTest, CreatedAtFallbackDefaultsAndLabels) {
    // The closing brace is left off so that each case can add its own keys. The text is also the
    // start of the expected output, so its keys must stay in the order in which they are written.
    const std::string base = R"({"name":"v","driver":"local","format":"ext4","source":"/s")";
    const VolumeConfiguration legacy = decodeJson<VolumeConfiguration>(base + R"(,"createdAt":5})");
    EXPECT_EQ(legacy.creationDate.timeIntervalSinceReferenceDate(), 5);
    // The legacy createdAt is read but written as creationDate, and the missing labels and options
    // come out as empty objects.
    EXPECT_EQ(dumpJson(legacy.toJSON()), base + R"(,"creationDate":5.0,"labels":{},"options":{}})");
    // With both keys present, creationDate wins: 7, not 5.
    EXPECT_EQ(decodeJson<VolumeConfiguration>(base + R"(,"creationDate":7,"createdAt":5})").creationDate,
              pallinor::Date::sinceReferenceDate(7));
    // The configuration keeps its labels unvalidated and still finds the anonymous one beside the
    // invalid "Upper"; the resource made from it shows no labels at all. The size is the largest
    // unsigned 64-bit number, which a detour through a double would not preserve.
    const VolumeConfiguration labelled = decodeJson<VolumeConfiguration>(
        base +
        R"(,"labels":{"Upper":"x","div.azeva.ririzurud.resource.anonymous":""},"sizeInBytes":18446744073709551615})");
    EXPECT_TRUE(labelled.isAnonymous());
    EXPECT_TRUE(VolumeResource{labelled}.labels().isEmpty());
    EXPECT_EQ(labelled.sizeInBytes, 18446744073709551615u);
    EXPECT_EQ(VolumeError(VolumeError::Kind::volumeNotFound, "").description(), "volume '' not found");
    EXPECT_EQ(VolumeError(VolumeError::Kind::storageError, "disk").description(), "storage error: disk");
    EXPECT_TRUE(VolumeStorage::isValidVolumeName(std::string(255, 'v')));
    EXPECT_FALSE(VolumeStorage::isValidVolumeName(std::string(256, 'v')));
    // Dot, underscore and hyphen are refused as the first character, though "a.b_c-d" below has
    // them further in. Spaces, slashes and colons are refused inside a name too.
    for (const char* bad : {"", ".v", "_v", "-v", "a b", "a/b", "a:b"}) {
        EXPECT_FALSE(VolumeStorage::isValidVolumeName(bad)) << bad;
    }
    EXPECT_TRUE(VolumeStorage::isValidVolumeName("a.b_c-d"));
    EXPECT_EQ(VolumeStorage::generateAnonymousVolumeName().size(), 36u);
}

TEST(RegistryResourceTest, NameRuleAndJSON) {
    // The port is optional, and an IPv6 address has to stand in brackets.
    for (const char* good : {"localhost", "ghcr.io", "my-registry.example.com:5000", "[::1]", "[fe80::1]:5000"}) {
        EXPECT_TRUE(RegistryResource::nameValid(good)) << good;
    }
    // A colon must be followed by a port made of digits. Hyphens may not begin or end a part
    // between dots, and no part may be empty. IPv6 with an embedded IPv4 address or a zone is
    // refused even in brackets.
    for (const char* bad : {"", "-a.io", "a-.io", "a_b.io", "a..b", ".a", "a.", "fe80::1", "a:", "a:5x",
                            "[::ffff:1.2.3.4]", "[fe80::1%en0]"}) {
        EXPECT_FALSE(RegistryResource::nameValid(bad)) << bad;
    }
    // The two dates differ so that a swap would show: the last member, 1, is the one that becomes
    // the creation date.
    const Cofferly::RegistryLoginInfo login{"ghcr.io", "octo", pallinor::Date::sinceReferenceDate(2),
                                            pallinor::Date::sinceReferenceDate(1)};
    const RegistryResource resource(login);
    EXPECT_EQ(resource.creationDate(), pallinor::Date::sinceReferenceDate(1));
    EXPECT_EQ(resource.id(), resource.name());
    // Read from JSON, the id and the name are kept apart, although they are equal for a resource
    // made from a login.
    const std::string json =
        R"({"id":"a","name":"b","username":"u","creationDate":1.0,"modificationDate":2.0,"labels":{}})";
    EXPECT_EQ(dumpJson(decodeJson<RegistryResource>(json).toJSON()), json);
    // The same fields without labels: a registry resource requires that key, unlike a volume
    // configuration, which defaults it.
    EXPECT_THROW((void)decodeJson<RegistryResource>(
                     R"({"id":"a","name":"b","username":"u","creationDate":1,"modificationDate":2})"),
                 DecodingError);
}

} // namespace
} // namespace ContainerResource
