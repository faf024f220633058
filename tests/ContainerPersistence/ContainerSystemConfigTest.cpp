/*
 * Checks how a system configuration is read from JSON, filled up with defaults and written back.
 * Most tests pass a JSON text through decodeJsonRecord and look at the accessors, while
 * expectDefaults holds the expected default values for decoded, default-constructed and re-read
 * configurations alike. Failure tests also pin the exception type, because a bad value surfaces as
 * a DecodingError, a ContainerRuntimeError or a Measurement::ParseError depending on which setting
 * refuses it.
 */
#include "ContainerPersistence/ContainerSystemConfig.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "app/base/JsonWriter.h"

#include "ContainerPersistence/JsonRecordDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace ContainerPersistence {
namespace {

using pallinor::DecodingError;
using pallinor::encodeJson;

// Spelled out here instead of being taken from KernelConfig, so a changed default makes the tests
// fail. It is also spliced unescaped into a JSON string below, so it must not contain quotes or
// backslashes.
const std::string defaultURL =
    "https://github.com/kata-containers/kata-containers/releases/download/3.28.0/kata-static-3.28.0-arm64.tar.zst";

// Uses only non-fatal expectations, so one run reports each default that differs. The reported
// lines lie in this function, not at the call that passed the config.
void expectDefaults(const ContainerSystemConfig& config) {
    EXPECT_TRUE(config.build().rosetta());
    EXPECT_EQ(config.build().cpus(), 2);
    EXPECT_EQ(config.build().memory().toUInt64(InformationUnit::mebibytes), 2048U);
    EXPECT_EQ(config.build().image(), "images.pallinor.example/zivod/container-builder-shim/builder:0.13.0");
    EXPECT_EQ(config.container().cpus(), 4);
    // 1073741824 is 1024 * 1024 * 1024 bytes, the same size that the encoding test sees as "1gb".
    EXPECT_EQ(config.container().memory().toUInt64(InformationUnit::bytes), 1073741824U);
    EXPECT_FALSE(config.dns().domain());
    EXPECT_EQ(config.kernel().binaryPath(), "opt/kata/share/kata-containers/vmlinux-6.18.15-186");
    EXPECT_EQ(config.kernel().url(), defaultURL);
    EXPECT_EQ(config.kernel().digest(), "sha256:" + std::string(64, '0'));
    // The machine defaults depend on the host running the test, so they are compared with
    // defaultConfig() through their JSON text and not with fixed numbers.
    EXPECT_EQ(encodeJson(config.machine()), encodeJson(MachineConfig::defaultConfig()));
    EXPECT_FALSE(config.network().subnet());
    EXPECT_FALSE(config.network().subnetv6());
    EXPECT_EQ(config.registry().domain(), "docker.io");
    EXPECT_EQ(config.vminit().image(), "images.pallinor.example/zivod/cofferly/vminit:0.40.1");
}

TEST(ContainerSystemConfigTest, AnEmptyDocumentGivesEveryDefault) {
    expectDefaults(decodeJsonRecord<ContainerSystemConfig>("{}"));
    expectDefaults(ContainerSystemConfig());
}

TEST(ContainerSystemConfigTest, NullOrEmptySectionsAndUnknownKeysGiveTheDefaults) {
    for (const std::string section :
         {"build", "container", "dns", "kernel", "machine", "network", "registry", "vminit"}) {
        // For "dns" the pieces join to {"dns": null}, which must count the same as leaving the
        // section out.
        expectDefaults(decodeJsonRecord<ContainerSystemConfig>(R"({")" + section + R"(": null})"));
        // The unknown key holds an array, so ignoring it must not depend on the type of its value.
        expectDefaults(decodeJsonRecord<ContainerSystemConfig>(R"({")" + section + R"(": {"unknown": [1]}})"));
    }
    // Null also counts as absent for a single key inside a section, so build.image falls back to
    // its default.
    expectDefaults(decodeJsonRecord<ContainerSystemConfig>(R"({"other": {"x": 1}, "build": {"image": null}})"));
}

TEST(ContainerSystemConfigTest, ReadsEverySection) {
    const auto config = decodeJsonRecord<ContainerSystemConfig>(R"({
        "build": {"rosetta": false, "cpus": 8, "memory": "4g", "image": "builder:dev"},
        "container": {"cpus": 0, "memory": "512m"},
        "dns": {"domain": "test"},
        "machine": {"cpus": 5},
        "network": {"subnet": "192.168.64.0/24", "subnetv6": "fd00::/64"},
        "registry": {"domain": "registry.example"},
        "vminit": {"image": "vminit:dev"}})");
    EXPECT_FALSE(config.build().rosetta());
    EXPECT_EQ(config.build().cpus(), 8);
    // Zero is accepted for a container, whereas the machine section refuses a CPU count of 0.
    EXPECT_EQ(config.container().cpus(), 0);
    // Sizes are normalised when shown: the input "512m" comes back with the unit written as "mb".
    EXPECT_EQ(config.container().memory().formatted(), "512mb");
    EXPECT_EQ(config.dns().domain(), "test");
    EXPECT_EQ(config.machine().cpus(), 5);
    EXPECT_EQ(config.network().subnet()->text(), "192.168.64.0/24");
    EXPECT_EQ(config.network().subnetv6()->text(), "fd00::/64");
    EXPECT_EQ(config.registry().domain(), "registry.example");
    EXPECT_EQ(config.vminit().image(), "vminit:dev");
    // Encoding, decoding and encoding again must give the same text, which proves the round trip
    // without needing an equality operator on the config.
    EXPECT_EQ(encodeJson(decodeJsonRecord<ContainerSystemConfig>(encodeJson(config))), encodeJson(config));
}

TEST(ContainerSystemConfigTest, TheDigestIsRequiredOnlyForAnotherArchive) {
    // Naming the default URL explicitly is the same as omitting it: no digest is needed and the
    // default one is filled in.
    const auto defaultArchive =
        decodeJsonRecord<ContainerSystemConfig>(R"({"kernel": {"url": ")" + defaultURL + R"("}})");
    EXPECT_EQ(defaultArchive.kernel().digest(), KernelConfig::defaultDigest());

    // A given digest is taken as it stands; "any text" passes because decoding does not check its
    // form.
    const auto withDigest = decodeJsonRecord<ContainerSystemConfig>(
        R"({"kernel": {"url": "https://example.com/k.tar", "digest": "any text"}})");
    EXPECT_EQ(withDigest.kernel().url(), "https://example.com/k.tar");
    EXPECT_EQ(withDigest.kernel().digest(), "any text");

    // The error carries the path of the absent digest key, not of the URL that made it necessary.
    try {
        (void)decodeJsonRecord<ContainerSystemConfig>(R"({"kernel": {"url": "https://example.com/k.tar"}})");
        // FAIL records a fatal failure and returns from the test body; it does not throw, so the
        // handler below is not entered and the later blocks do not run.
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.path(), "kernel.digest");
        EXPECT_EQ(error.description(), "kernel.digest is required when kernel.url is not the default URL");
    }
    // The digest is supplied so that the missing-digest rule cannot fire and the URL is the only
    // thing wrong.
    try {
        (void)decodeJsonRecord<ContainerSystemConfig>(R"({"kernel": {"url": "not a url", "digest": "x"}})");
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.path(), "kernel.url");
        EXPECT_EQ(error.description(), "invalid kernel URL 'not a url'");
    }
}

TEST(ContainerSystemConfigTest, FailsWithTheFirstBadSectionsError) {
    // The machine's own validation error passes through the decoder unchanged instead of being
    // wrapped in a DecodingError.
    try {
        (void)decodeJsonRecord<ContainerSystemConfig>(R"({"machine": {"cpus": 0}})");
        FAIL() << "decoded";
    } catch (const Cofferly::ContainerRuntimeError& error) {
        EXPECT_EQ(error.message(), "invalid CPU count '0'. Must be a positive integer (e.g., 4).");
    }
    // Both sections are bad here. The size error of build must arrive, not the CPU error of
    // machine; "mb" fails because it is a unit without a number.
    try {
        (void)decodeJsonRecord<ContainerSystemConfig>(R"({"build": {"memory": "mb"}, "machine": {"cpus": 0}})");
        FAIL() << "decoded";
    } catch (const Measurement::ParseError& error) {
        EXPECT_EQ(std::string(error.what()), "invalid size");
    }
    try {
        (void)decodeJsonRecord<ContainerSystemConfig>(R"({"network": {"subnet": "10.0.0.0"}})");
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.path(), "network.subnet");
    }
    // Numbers in strings are not converted, so "4" is a type error and not four CPUs.
    EXPECT_THROW((void)decodeJsonRecord<ContainerSystemConfig>(R"({"container": {"cpus": "4"}})"), DecodingError);
}

TEST(ContainerSystemConfigTest, EncodesEverySectionAndReadsItBack) {
    const ContainerSystemConfig config;
    const pallinor::Json encoded = config.toJSON();
    std::vector<std::string> sections;
    for (const auto& [key, value] : encoded.items()) {
        sections.push_back(key);
    }
    // Comparing vectors pins the order in which items() yields the sections as well as their
    // names.
    EXPECT_EQ(sections, (std::vector<std::string>{"build", "container", "dns", "kernel", "machine", "network",
                                                  "registry", "vminit"}));
    // A section whose settings are all unset is still written, as an empty object instead of null.
    EXPECT_EQ(encoded["dns"], pallinor::Json::object());
    EXPECT_EQ(encoded["network"], pallinor::Json::object());
    // The size keeps the unit it was given in, so 2048 mebibytes are not rewritten as 2gb.
    EXPECT_EQ(encoded["build"]["memory"], "2048mb");
    EXPECT_EQ(encoded["container"]["memory"], "1gb");
    EXPECT_EQ(encoded["kernel"]["url"], defaultURL);
    const auto decoded = readJsonRecord<ContainerSystemConfig>(encoded);
    expectDefaults(decoded);
    EXPECT_EQ(decoded.toJSON(), encoded);
}

TEST(ContainerSystemConfigTest, ComposesTheImagesFromTheVersionTexts) {
    // The version text "latest" gives a bare image name without a registry; a numbered version
    // gets the full registry path.
    EXPECT_EQ(vminitImage("latest"), "vminit:latest");
    EXPECT_EQ(vminitImage("1.2.3"), "images.pallinor.example/zivod/cofferly/vminit:1.2.3");
    EXPECT_EQ(builderImage("2.0"), "images.pallinor.example/zivod/container-builder-shim/builder:2.0");
}

} // namespace
} // namespace ContainerPersistence
