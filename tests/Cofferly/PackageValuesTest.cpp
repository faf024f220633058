/*
 * Checks the small value types that cross the program's borders as text or JSON: addresses,
 * networks, platforms, image records, the guest kernel and file URLs. Most tests parse a text,
 * write it back and compare, so one expectation covers both reading and the canonical written
 * form. The address types share one row type and one helper, in which a blank expected text means
 * refusal. The JSON tests also check which keys are required, which are ignored and how errors are
 * worded.
 */
#include "Cofferly/CIDR.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/FileURL.h"
#include "Cofferly/GuestKernel.h"
#include "Cofferly/IPAddress.h"
#include "Cofferly/MACAddr.h"
#include "Cofferly/MemorySize.h"
#include "Cofferly/OCIDescriptor.h"
#include "Cofferly/OCIImageConfig.h"
#include "Cofferly/OCIPlatform.h"

#include "app/base/JsonWriter.h"

#include "support/CaseName.h"

#include <sys/utsname.h>

#include <gtest/gtest.h>

namespace Cofferly {
namespace {

using pallinor::decodeJson;
using pallinor::DecodingError;
using pallinor::dumpJson;

struct AddressRow {
    const char* name;
    std::string text;
    std::string written; // the text written back, or "" when the text is refused
};

// Turns a refused parse into the empty string, so accepted and refused rows go through the same
// comparison. It works for any type with a static parse that returns an optional, and a text().
template<class Address>
std::string roundTrip(const std::string& text) {
    const std::optional<Address> address = Address::parse(text);
    return address ? address->text() : "";
}

class IPv4Test : public ::testing::TestWithParam<AddressRow> {};
TEST_P(IPv4Test, RoundTrips) {
    EXPECT_EQ(roundTrip<IPv4Addr>(GetParam().text), GetParam().written);
}
// The last row has 10 bytes: a valid address, a nul and an x. The explicit length keeps the nul in
// the string; a parser that stopped there, as C string functions do, would wrongly accept it.
INSTANTIATE_TEST_SUITE_P(Table, IPv4Test,
                         ::testing::Values(AddressRow{"dotted quad", "192.168.64.1", "192.168.64.1"},
                                           AddressRow{"zeros", "0.0.0.0", "0.0.0.0"},
                                           AddressRow{"leading zero refused", "192.168.064.1", ""},
                                           AddressRow{"octet above 255", "256.1.1.1", ""},
                                           AddressRow{"three octets", "10.0.1", ""},
                                           AddressRow{"blank", " 10.0.0.1", ""},
                                           AddressRow{"embedded nul", std::string("10.0.0.1\0x", 10), ""}),
                         pallinor::test::CaseName());

class IPv6Test : public ::testing::TestWithParam<AddressRow> {};
TEST_P(IPv6Test, RoundTripsInRFC5952Form) {
    EXPECT_EQ(roundTrip<IPv6Addr>(GetParam().text), GetParam().written);
}
// The longest run of zero groups is shortened: 2001:0:0:1:0:0:0:1 has runs of two and three, and
// the run of three becomes the double colon. A single zero group stays written out.
INSTANTIATE_TEST_SUITE_P(
    Table, IPv6Test,
    ::testing::Values(AddressRow{"loopback", "::1", "::1"},
                      AddressRow{"upper case and zeros shortened", "FD00:0:0:0:0:0:0:2", "fd00::2"},
                      AddressRow{"single zero group not compressed", "2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
                      AddressRow{"longest run compressed", "2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},
                      AddressRow{"ipv4 text refused", "10.0.0.1", ""}, AddressRow{"zone refused", "fe80::1%eth0", ""}),
    pallinor::test::CaseName());

class CIDRTest : public ::testing::TestWithParam<AddressRow> {};
TEST_P(CIDRTest, KeepsTheAddressAsWrittenAndChecksThePrefix) {
    // The text itself picks the family: a colon occurs in IPv6 but not in IPv4, so one table
    // serves both types.
    const std::string& text = GetParam().text;
    const std::string written =
        text.find(':') == std::string::npos ? roundTrip<IPv4CIDR>(text) : roundTrip<IPv6CIDR>(text);
    EXPECT_EQ(written, GetParam().written);
}
INSTANTIATE_TEST_SUITE_P(Table, CIDRTest,
                         ::testing::Values(AddressRow{"host address kept", "192.168.64.3/24", "192.168.64.3/24"},
                                           AddressRow{"prefix 0", "0.0.0.0/0", "0.0.0.0/0"},
                                           AddressRow{"prefix 32", "10.0.0.1/32", "10.0.0.1/32"},
                                           AddressRow{"prefix 33", "10.0.0.1/33", ""},
                                           AddressRow{"leading zero prefix", "10.0.0.1/08", ""},
                                           AddressRow{"no prefix", "10.0.0.1", ""},
                                           AddressRow{"empty prefix", "10.0.0.1/", ""},
                                           AddressRow{"ipv6 prefix 128", "fd00::2/128", "fd00::2/128"},
                                           AddressRow{"ipv6 prefix 129", "fd00::2/129", ""},
                                           AddressRow{"ipv6 written short", "FD00:0:0::2/64", "fd00::2/64"}),
                         pallinor::test::CaseName());

class MACTest : public ::testing::TestWithParam<AddressRow> {};
TEST_P(MACTest, ReadsEitherSeparatorAndCaseAndWritesLowerCaseColons) {
    EXPECT_EQ(roundTrip<MACAddr>(GetParam().text), GetParam().written);
}
// The row with a single-digit pair ends in a colon, which brings it to 17 characters, the same
// length as a valid address, so a check of length alone would let it through. Either separator is
// fine, but not both in one text.
INSTANTIATE_TEST_SUITE_P(Table, MACTest,
                         ::testing::Values(AddressRow{"colons", "02:42:ac:11:00:02", "02:42:ac:11:00:02"},
                                           AddressRow{"hyphens upper case", "02-42-AC-11-00-02", "02:42:ac:11:00:02"},
                                           AddressRow{"mixed separators", "02:42-ac:11:00:02", ""},
                                           AddressRow{"five pairs", "02:42:ac:11:00", ""},
                                           AddressRow{"single digit pair", "2:42:ac:11:00:02:", ""},
                                           AddressRow{"not hex", "02:42:ag:11:00:02", ""}),
                         pallinor::test::CaseName());

TEST(AddressJSONTest, ReadsTextAndFailsAsCorruptedDataNamingTheText) {
    // IPAddr takes either family, and the text decides which.
    EXPECT_EQ(decodeJson<IPAddr>(R"("::1")").text(), "::1");
    EXPECT_TRUE(decodeJson<IPAddr>(R"("127.0.0.1")").isIPv4());
    EXPECT_EQ(dumpJson(pallinor::writeJson(*IPv4CIDR::parse("10.0.0.2/8"))), R"("10.0.0.2/8")");
    // Valid JSON with an invalid value must still come out as a decoding error whose description
    // names the refused text.
    try {
        (void)decodeJson<IPv4CIDR>(R"("10.0.0.2")");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.description(), "invalid IPv4 CIDR: 10.0.0.2");
    }
    // A JSON number is refused as well: an address has to be a string.
    EXPECT_THROW((void)decodeJson<MACAddr>("17"), DecodingError);
    // The first octet is the most significant byte: 192, 168, 64 and 1 are C0, A8, 40 and 01 in
    // hex.
    EXPECT_EQ(IPv4Addr::parse("192.168.64.1")->value(), 0xC0A84001u);
    // 1024 times 1048576 bytes.
    EXPECT_EQ(mibToBytes(1024), 1'073'741'824u);
}

// A missing variant equals v8 on arm64 and v7 on arm. amd64 has no such default, so
// \"linux/amd64\" differs from \"linux/amd64/v2\".
TEST(OCIPlatformTest, EqualityTakesAnAbsentVariantAsTheArchitecturesDefault) {
    EXPECT_EQ(OCIPlatform::parse("linux/arm64"), OCIPlatform::parse("linux/arm64/v8"));
    EXPECT_EQ(OCIPlatform::parse("linux/arm"), OCIPlatform::parse("linux/arm/v7"));
    EXPECT_NE(OCIPlatform::parse("linux/arm64"), OCIPlatform::parse("linux/arm64/v9"));
    EXPECT_NE(OCIPlatform::parse("linux/arm"), OCIPlatform::parse("linux/arm/v6"));
    EXPECT_NE(OCIPlatform::parse("linux/amd64"), OCIPlatform::parse("linux/amd64/v2"));
    EXPECT_NE(OCIPlatform::parse("linux/amd64"), OCIPlatform::parse("darwin/amd64"));
    EXPECT_EQ(OCIPlatform::parse("linux/arm64/v8").text(), "linux/arm64/v8");
    // Two or three parts are allowed, and neither the system nor the architecture may be blank.
    for (const char* bad : {"linux", "linux/", "/amd64", "linux/amd64/v8/x", ""}) {
        EXPECT_THROW((void)OCIPlatform::parse(bad), ContainerRuntimeError) << bad;
    }
}

TEST(OCIPlatformTest, CurrentIsLinuxOnTheHostsArchitecture) {
    utsname host{};
    ASSERT_EQ(uname(&host), 0);
    const std::string machine = host.machine;
    // The kernel says x86_64 and aarch64 where image platforms say amd64 and arm64; other machine
    // names are expected unchanged.
    const std::string expected = machine == "x86_64" ? "amd64" : machine == "aarch64" ? "arm64" : machine;
    EXPECT_EQ(OCIPlatform::current().text(), "linux/" + expected);
}

TEST(OCIRecordsTest, ReadKnownKeysIgnoreOthersAndWriteThemBack) {
    const std::string descriptor =
        R"({"mediaType":"application/vnd.oci.image.index.v1+json","digest":"sha256:1","size":512,)"
        R"("annotations":{"dev.idedo.cofferly.image.name":"alpine"},"platform":{"architecture":"arm64","os":"linux",)"
        R"("variant":"v8"}})";
    // Dropping the descriptor's opening brace and putting a new one with an extra key in front
    // gives valid JSON with one unknown key. The output must equal the original text, so that key
    // is not carried along and the known ones keep their order.
    const OCIDescriptor read = decodeJson<OCIDescriptor>(R"({"extra":1,)" + descriptor.substr(1));
    EXPECT_EQ(read.annotations->at(OCIAnnotationKeys::imageName), "alpine");
    EXPECT_EQ(dumpJson(read.toJSON()), descriptor);

    const std::string config =
        R"({"created":"2024-05-01T10:00:00.123456789+02:00","architecture":"amd64","os":"linux",)"
        R"("config":{"User":"app","ExposedPorts":{"80/tcp":{}},"Env":["PATH=/bin"],)"
        R"("Cmd":["sh"],"WorkingDir":"/srv"},"rootfs":{"type":"layers","diff_ids":["sha256:2"]},)"
        R"("history":[{"created_by":"ADD","empty_layer":true}]})";
    const OCIImageConfig image = decodeJson<OCIImageConfig>(config);
    // The time stays text: its nine decimals and the +02:00 offset have to come back unchanged,
    // which a conversion to a coarser date would lose.
    EXPECT_EQ(image.created, "2024-05-01T10:00:00.123456789+02:00");
    // In JSON the ports are the keys of an object with empty values. In memory they are a plain
    // list, and writing has to rebuild the object for the comparison below to hold.
    EXPECT_EQ(image.config->exposedPorts, std::vector<std::string>{"80/tcp"});
    EXPECT_EQ(dumpJson(image.toJSON()), config);

    const std::string index = R"({"schemaVersion":2,"manifests":[)" + descriptor + "]}";
    EXPECT_EQ(dumpJson(decodeJson<OCIIndex>(index).toJSON()), index);
    // This manifest has layers but no config, and that must fail rather than leave a blank
    // descriptor.
    EXPECT_THROW((void)decodeJson<OCIManifest>(R"({"schemaVersion":2,"layers":[]})"), DecodingError);
}

TEST(GuestKernelTest, EveryKeyIsRequiredAndThePathMayBeAFileURL) {
    const std::string text = R"({"path":"file:///data/c1/kernel%20a.bin","platform":{"os":"linux",)"
                             R"("architecture":"arm64"},"commandLine":{"kernelArgs":["console=hvc0"],"initArgs":[]}})";
    // The path field keeps the URL as it was read, which is why the JSON written below matches the
    // input. Only filePath() takes off the scheme and turns %20 into a blank.
    const GuestKernel kernel = decodeJson<GuestKernel>(text);
    EXPECT_EQ(kernel.filePath(), "/data/c1/kernel a.bin");
    EXPECT_EQ(dumpJson(kernel.toJSON()), text);
    // A path that is no URL comes back as it is.
    EXPECT_EQ((GuestKernel{.path = "/boot/vmlinux"}).filePath(), "/boot/vmlinux");
    // The command line is missing here, and it has no default.
    EXPECT_THROW((void)decodeJson<GuestKernel>(R"({"path":"/k","platform":{"os":"linux","architecture":"arm64"}})"),
                 DecodingError);
    // Being a string is not enough for the system name: \"windows\" is refused.
    EXPECT_THROW((void)decodeJson<GuestPlatform>(R"({"os":"windows","architecture":"arm64"})"), DecodingError);
}

struct FileURLRow {
    const char* name;
    std::string url;
    std::string path; // or the error text
};

class FileURLTest : public ::testing::TestWithParam<FileURLRow> {};
TEST_P(FileURLTest, ReadsThePathOfAFileURL) {
    // The path or the error's message lands in one string, so a row expecting a failure also fixes
    // its exact wording.
    std::string outcome;
    try {
        outcome = filePathFromURL(GetParam().url);
    } catch (const FileURLError& error) {
        outcome = error.what();
    }
    EXPECT_EQ(outcome, GetParam().path);
}
// An empty host, localhost and no authority at all each mean the local machine; another host gets
// its own message. An escape needs two hex digits, so \"%2\" at the end is malformed, and so is an
// unescaped blank.
INSTANTIATE_TEST_SUITE_P(Table, FileURLTest,
                         ::testing::Values(FileURLRow{"empty host", "file:///run/app.sock", "/run/app.sock"},
                                           FileURLRow{"localhost and escapes", "file://localhost/tmp/a%20b.sock",
                                                      "/tmp/a b.sock"},
                                           FileURLRow{"no authority", "file:/run/x", "/run/x"},
                                           FileURLRow{"other host", "file://server/tmp/x.sock",
                                                      "file URL host must be empty or 'localhost'"},
                                           FileURLRow{"bad escape", "file:///a%2", "malformed file URL"},
                                           FileURLRow{"blank", "file:///a b", "malformed file URL"},
                                           FileURLRow{"other scheme", "http://x/a", "malformed file URL"}),
                         pallinor::test::CaseName());

TEST(FileURLTest, WritingEscapesWhatAURLCannotHoldAndReadsBack) {
    // The percent sign must be escaped along with the blank, or the reader would take it for the
    // start of an escape: \"100%\" becomes \"100%25\".
    EXPECT_EQ(fileURL("/data/c 1/100%/kernel.bin"), "file:///data/c%201/100%25/kernel.bin");
    // Here only the round trip is fixed for the non-ASCII letter, not how it looks inside the URL.
    EXPECT_EQ(filePathFromURL(fileURL("/data/c 1/100%/ü")), "/data/c 1/100%/ü");
}

} // namespace
} // namespace Cofferly
