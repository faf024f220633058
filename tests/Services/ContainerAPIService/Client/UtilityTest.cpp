// Utility's pure routines as tables, the attachments made from network options, and the kernel and volume
// steps against the fake API server in process.
#include "APIServerClientTest.h"
#include "CommandLineGroups.h"

#include "support/CapturedContainerLog.h"
#include "support/TemporaryDirectory.h"

#include "Services/ContainerAPIService/Client/Utility.h"

#include "Cofferly/FileURL.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ContainerAPIClient::test {
namespace {

using Cofferly::OCIPlatform;
using ContainerResource::VolumeConfiguration;
using pallinor::test::CapturedContainerLog;

// The plain TEST cases call the static functions on literal input and compare the result, or the
// code and message that failureOf captures; they start no host. The UtilityServiceTest cases start
// one through their fixture, prepare its JSON model or script an error, call the same kind of
// static function, and then check the recorded requests and log entries as well as the returned
// value. A superfluous round trip therefore fails a test just as a wrong result does. The platform
// here is fixed, so the kernel cases do not depend on the machine that runs them.
const OCIPlatform arm64Machine{.os = "linux", .architecture = "arm64"};

TEST(UtilityTest, ContainerIdentifiers) {
    EXPECT_EQ(Utility::createContainerID("web"), "web");
    // An empty string counts as a given name and comes back unchanged; only nullopt leads to a
    // generated identifier.
    EXPECT_EQ(Utility::createContainerID(""), "");
    const std::string made = Utility::createContainerID(std::nullopt);
    // This has to be an ASSERT: the dash positions in the loop hold only for 36 characters in
    // groups of 8-4-4-4-12, which puts dashes at 8, 13, 18 and 23.
    ASSERT_EQ(made.size(), 36u);
    for (std::size_t index = 0; index < made.size(); ++index) {
        const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        EXPECT_EQ(made[index] == '-', dash) << made;
        // The cast matters because std::isxdigit is undefined for negative values, which a plain
        // char can hold.
        EXPECT_TRUE(dash || std::isxdigit(static_cast<unsigned char>(made[index])) != 0) << made;
        // isxdigit accepts capitals too, so lower case needs a check of its own.
        EXPECT_FALSE(std::isupper(static_cast<unsigned char>(made[index]))) << made;
    }
    EXPECT_NE(made, Utility::createContainerID(std::nullopt));
}

TEST(UtilityTest, InfraImagesAreTheBuilderAndTheInitImageExactly) {
    EXPECT_TRUE(Utility::isInfraImage("builder:1", "builder:1", "init:1"));
    EXPECT_TRUE(Utility::isInfraImage("init:1", "builder:1", "init:1"));
    // The comparison is on the whole text. "init:1" and its fully qualified form do not match, so
    // a caller has to pass all three references in the same form.
    EXPECT_FALSE(Utility::isInfraImage("docker.io/library/init:1", "builder:1", "init:1"));
}

TEST(UtilityTest, TrimDigest) {
    const std::string hex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // Everything up to the first colon goes, then at most 12 characters stay.
    // "a:b:cdefghijklmnopq" first becomes "b:cdefghijklmnopq"; its second colon survives and
    // counts towards the 12, giving "b:cdefghijkl". Shorter remainders are returned whole, without
    // padding or an error.
    const std::pair<std::string, std::string> rows[] = {{"sha256:" + hex, "0123456789ab"},
                                                        {hex, "0123456789ab"},
                                                        {"sha256:", ""},
                                                        {"sha256:abc", "abc"},
                                                        {"a:b:cdefghijklmnopq", "b:cdefghijkl"},
                                                        {"", ""}};
    for (const auto& [digest, expected] : rows) {
        EXPECT_EQ(Utility::trimDigest(digest), expected) << digest;
    }
}

TEST(UtilityTest, MACAddressCheck) {
    // Colons and dashes may be mixed within one address, and hex digits may be in either case.
    for (const std::string good : {"02:42:ac:11:00:02", "02-42-AC-11-00-02", "02:42-ac:11-00:02"}) {
        EXPECT_NO_THROW(Utility::validMACAddress(good)) << good;
    }
    // In order: five pairs, seven pairs, a single-digit pair, a foreign separator, a non-hex digit
    // and no text at all.
    for (const std::string bad :
         {"02:42:ac:11:00", "02:42:ac:11:00:02:03", "2:42:ac:11:00:02", "02.42.ac.11.00.02", "02:42:ac:11:00:0g", ""}) {
        const Failure failure = failureOf([&] { Utility::validMACAddress(bad); });
        EXPECT_EQ(failure.code, Code::invalidArgument) << bad;
        // The message quotes the input verbatim, so the empty text yields "format , expected".
        EXPECT_EQ(failure.message, "invalid MAC address format " + bad + ", expected format: XX:XX:XX:XX:XX:XX");
    }
}

TEST(UtilityTest, KeyValuePairs) {
    // A text splits at the first "=" that has a key before it and a value after it: "a=b=c" gives
    // a and "b=c", and "==a=b" drops its leading signs to give a and b. When either side would be
    // empty, the entire text becomes the key with an empty value, sign included, as with "a=" and
    // "=a". For a repeated key the last value wins.
    const struct {
        std::vector<std::string> texts;
        std::map<std::string, std::string> pairs;
    } rows[] = {
        {{"a=b"}, {{"a", "b"}}},   {{"a=b=c"}, {{"a", "b=c"}}}, {{"a"}, {{"a", ""}}},
        {{"a="}, {{"a=", ""}}},    {{"=a"}, {{"=a", ""}}},      {{"a==b"}, {{"a", "=b"}}},
        {{"==a=b"}, {{"a", "b"}}}, {{""}, {{"", ""}}},          {{"a=1", "a=2"}, {{"a", "2"}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Utility::parseKeyValuePairs(row.texts), row.pairs) << row.texts.front();
    }
}

// Flattens attachments into tuples that compare with == in one step. The MAC address is taken as
// its text form, so the expected rows also pin how it is spelled; an absent address stays nullopt
// rather than becoming an empty string.
std::vector<std::tuple<std::string, std::string, std::optional<std::string>, std::optional<std::uint32_t>>>
summary(const std::vector<ContainerResource::AttachmentConfiguration>& attachments) {
    std::vector<std::tuple<std::string, std::string, std::optional<std::string>, std::optional<std::uint32_t>>> rows;
    for (const auto& attachment : attachments) {
        rows.emplace_back(attachment.network, attachment.options.hostname,
                          attachment.options.macAddress ? std::optional(attachment.options.macAddress->text())
                                                        : std::nullopt,
                          attachment.options.mtu);
    }
    return rows;
}

TEST(UtilityTest, AttachmentHostNamesMACsAndMTUs) {
    using Network = Parser::ParsedNetwork;
    // The first network sets everything, with mixed separators and capitals in its MAC address;
    // the second has only a name. The rows below expect the address in lower case with colons, and
    // an MTU of 1280 where none was given.
    const std::vector<Network> two = {{"front", "02-42:AC-11:00-02", 9000}, {"back"}};
    using Rows = decltype(summary({}));
    // Only the first attachment gets the qualified host name: "web" plus the domain "test" becomes
    // "web.test." with a closing dot. Later attachments keep the bare "web". The builtin network
    // "default" is not added when networks are named.
    EXPECT_EQ(summary(Utility::getAttachmentConfigurations("web", "default", two, "test")),
              (Rows{{"front", "web.test.", "02:42:ac:11:00:02", 9000}, {"back", "web", std::nullopt, 1280}}));
    // A name that already contains a dot is taken as qualified: it gains the closing dot on the
    // first attachment, but not the domain.
    EXPECT_EQ(summary(Utility::getAttachmentConfigurations("web.local", std::nullopt, two, "test")),
              (Rows{{"front", "web.local.", "02:42:ac:11:00:02", 9000}, {"back", "web.local", std::nullopt, 1280}}));
    // Without a domain, a name with no dot stays as it is, even on the first attachment.
    EXPECT_EQ(summary(Utility::getAttachmentConfigurations("web", std::nullopt, two, std::nullopt)),
              (Rows{{"front", "web", "02:42:ac:11:00:02", 9000}, {"back", "web", std::nullopt, 1280}}));
    // With no networks named, the builtin one becomes the single attachment and is treated as the
    // first, so it gets the domain as well.
    EXPECT_EQ(summary(Utility::getAttachmentConfigurations("web", "default", {}, "test")),
              (Rows{{"default", "web.test.", std::nullopt, 1280}}));
    EXPECT_EQ(summary(Utility::getAttachmentConfigurations("web", "default", {}, std::nullopt)),
              (Rows{{"default", "web", std::nullopt, 1280}}));

    // An empty network list needs a builtin network to fall back on; having neither is an invalid
    // state, not a bad argument.
    const Failure noBuiltin = failureOf([] { Utility::getAttachmentConfigurations("web", std::nullopt, {}, "test"); });
    EXPECT_EQ(noBuiltin.code, Code::invalidState);
    EXPECT_EQ(noBuiltin.message, "builtin network is not present");
    // Every MAC text is checked before any attachment is made, whatever comes first.
    const Failure badMAC = failureOf([] {
        Utility::getAttachmentConfigurations("web", std::nullopt, {{"a"}, {"b", "02:42"}}, std::nullopt);
    });
    EXPECT_EQ(badMAC.code, Code::invalidArgument);
    EXPECT_EQ(badMAC.message, "invalid MAC address format 02:42, expected format: XX:XX:XX:XX:XX:XX");
}

class UtilityServiceTest : public APIServerClientTest {
protected:
    // Overriding SetUp replaces the base fixture's step, so it is called explicitly, and before
    // the host is started.
    void SetUp() override {
        APIServerClientTest::SetUp();
        startHost({"api"});
    }

    // Reads the names from the fake server's own state rather than through the client, so a test
    // sees what was really stored.
    std::vector<std::string> volumeNames() const {
        std::vector<std::string> names;
        const Json model = state();
        for (const Json& volume : model["volumes"]) {
            names.push_back(volume["name"]);
        }
        return names;
    }
};

TEST_F(UtilityServiceTest, AKernelFileNamedByARelativePathInTheWorkingDirectory) {
    pallinor::test::writeFile(tempPath() / "vmlinux", "kernel");
    // The relative "vmlinux" is resolved against the current directory, so the switch has to
    // happen before the options are parsed.
    const WorkingDirectory inTemp(tempPath());
    CommandLineGroups groups;
    groups.parse({"-k", "vmlinux", "--kernel-arg", "quiet", "--kernel-arg", "loglevel=3"});
    const Cofferly::GuestKernel kernel = Utility::getKernel(groups.management, arm64Machine);
    EXPECT_EQ(kernel.path, Cofferly::fileURL((tempPath() / "vmlinux").string()));
    EXPECT_EQ(kernel.platform.architecture, Cofferly::GuestPlatform::Architecture::arm64);
    // The expected arguments start from the library's standard command line instead of a copied
    // list. The values of --kernel-arg follow it in the order given.
    const Cofferly::KernelCommandLine standard = Cofferly::KernelCommandLine::standard(false, 0, {});
    std::vector<std::string> expected = standard.kernelArgs;
    expected.insert(expected.end(), {"quiet", "loglevel=3"});
    EXPECT_EQ(kernel.commandLine.kernelArgs, expected);
    EXPECT_TRUE(kernel.commandLine.initArgs.empty());
    // A kernel given by path must not cost a request for the default one.
    EXPECT_EQ(requestCount("getDefaultKernel"), 0u);

    // A directory passes the existence test; a missing file names the path as the option made it.
    CommandLineGroups directory;
    directory.parse({"-k", tempPath().string()});
    EXPECT_NO_THROW(Utility::getKernel(directory.management, arm64Machine));
    CommandLineGroups missing;
    missing.parse({"-k", "absent"});
    const Failure failure = failureOf([&] { Utility::getKernel(missing.management, arm64Machine); });
    EXPECT_EQ(failure.code, Code::notFound);
    EXPECT_EQ(failure.message, "kernel file not found at path " + (tempPath() / "absent").string());
}

TEST_F(UtilityServiceTest, WithoutAKernelOptionTheHostPlatformsDefaultKernelGetsTheArguments) {
    // The default kernel is stored under an "os/architecture" key, here "linux/arm64"; the lookup
    // below has to arrive at the same key from arm64Machine.
    changeState([](Json& model) {
        model["kernels"]["linux/arm64"] = {{"path", "/var/kernels/vmlinux"},
                                           {"platform", {{"os", "linux"}, {"architecture", "arm64"}}},
                                           {"commandLine", {{"kernelArgs", {"console=hvc0"}}, {"initArgs", {"-v"}}}}};
    });
    CommandLineGroups groups;
    groups.parse({"--kernel-arg", "quiet"});
    const Cofferly::GuestKernel kernel = Utility::getKernel(groups.management, arm64Machine);
    EXPECT_EQ(kernel.path, "/var/kernels/vmlinux");
    // The stored arguments come first and the option's value is appended. No standard arguments
    // are mixed in, unlike with a kernel file, and the stored initArgs are kept.
    EXPECT_EQ(kernel.commandLine.kernelArgs, (std::vector<std::string>{"console=hvc0", "quiet"}));
    EXPECT_EQ(kernel.commandLine.initArgs, (std::vector<std::string>{"-v"}));

    // The model was given no kernel for amd64, so the same options fail here; the message names
    // the requested architecture, not the one that is present.
    const Failure none =
        failureOf([&] { Utility::getKernel(groups.management, OCIPlatform{.os = "linux", .architecture = "amd64"}); });
    EXPECT_EQ(none.code, Code::notFound);
    EXPECT_EQ(none.message, "default kernel not configured for architecture amd64, please use the `container system "
                            "kernel set` command to configure it");
}

TEST_F(UtilityServiceTest, ANamedVolumeIsCreatedWithOneWarningAndReadWhenItAlreadyExists) {
    CapturedContainerLog log;
    // The last field marks the volume as anonymous; false takes the path that logs a warning.
    const VolumeConfiguration created = Utility::getOrCreateVolume({"data", "/data", {}, false}, log.logger());
    EXPECT_EQ(created.name, "data");
    EXPECT_EQ(created.driver, "local");
    EXPECT_TRUE(created.labels.empty());
    // ASSERT, because the next lines index the first entry.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, ContainerLog::LogLevel::warning);
    EXPECT_EQ(log.entries()[0].message, "named volume was automatically created");
    EXPECT_EQ(log.entries()[0].metadata.at("volume").description(), "data");

    // The service answers "already exists": the volume is read, and nothing more is logged.
    const VolumeConfiguration existing = Utility::getOrCreateVolume({"data", "/elsewhere", {}, false}, log.logger());
    // The second call asks for another mount path, yet the result equals the first: the path
    // belongs to the mount, not to the volume.
    EXPECT_EQ(existing, created);
    EXPECT_EQ(log.entries().size(), 1u);
    // The single read comes from the second call; a fresh creation uses the create reply and reads
    // nothing.
    EXPECT_EQ(requestCount("volumeInspect"), 1u);
    EXPECT_EQ(volumeNames(), (std::vector<std::string>{"data"}));
}

TEST_F(UtilityServiceTest, AnAnonymousVolumeCarriesTheLabelAndNoMessage) {
    CapturedContainerLog log;
    const VolumeConfiguration created = Utility::getOrCreateVolume({"a1b2", "/cache", {}, true}, log.logger());
    // The label's presence is what marks the volume; its value is empty.
    EXPECT_EQ(created.labels, (std::map<std::string, std::string>{{VolumeConfiguration::anonymousLabel, ""}}));
    EXPECT_TRUE(log.entries().empty());
    // Driver options are sent even when there are none, as the JSON text "{}".
    EXPECT_EQ(lastRequestKeys("volumeCreate")["volumeDriverOpts"]["value"], "{}");
}

TEST_F(UtilityServiceTest, OtherCreationFailuresPassOnWithoutARead) {
    CapturedContainerLog log;
    // Only the "already exists" answer may lead to a read. With any other error a read could hide
    // the real cause, so the scripted code and message must arrive unchanged.
    scriptError("volumeCreate", "internalError", "disk full");
    const Failure failure = failureOf([&] { Utility::getOrCreateVolume({"data", "/data", {}, false}, log.logger()); });
    EXPECT_EQ(failure.code, Code::internalError);
    EXPECT_EQ(failure.message, "disk full");
    EXPECT_EQ(requestCount("volumeInspect"), 0u);
    EXPECT_TRUE(log.entries().empty());
}

} // namespace
} // namespace ContainerAPIClient::test
