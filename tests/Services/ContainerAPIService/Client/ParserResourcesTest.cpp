// Sizes, resources, architectures and platforms from option texts and from CONTAINER_DEFAULT_PLATFORM, with the
// warning the environment's platform leaves in a captured log.
#include "ParserTestSupport.h"

#include "Services/ContainerAPIService/Client/Arch.h"
#include "Services/ContainerAPIService/Client/DefaultPlatform.h"
#include "Services/ContainerAPIService/Client/ParserResources.h"

#include "support/CapturedContainerLog.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ContainerAPIClient::test {
namespace {

using Cofferly::OCIPlatform;
using ContainerPersistence::Measurement;
using ContainerPersistence::MemorySize;
using Environment = DefaultPlatform::Environment;

// Both readers take the same texts, but one rounds down to whole mebibytes and the other to whole
// bytes. "1536k" is 1.5 MiB, so it gives 1 in mebibytes and the full 1,572,864 in bytes; "512k"
// gives 0 in mebibytes without being an error.
TEST(ParserSizesTest, CutsToWholeMebibytesAndBytes) {
    struct Row {
        const char* text;
        std::int64_t mebibytes;
        std::uint64_t bytes;
    };
    // Units are binary with or without the i: "64mb" and "64mib" are both 64 * 1,048,576 =
    // 67,108,864 bytes. A number without a unit counts bytes, blanks around the text are ignored,
    // and "15p" is 15 * 2^50 bytes or 15 * 2^30 MiB.
    const std::vector<Row> rows = {
        {"2g", 2048, 2'147'483'648}, {"1.5G", 1536, 1'610'612'736}, {"64mb", 64, 67'108'864},
        {"64mib", 64, 67'108'864},   {"1536k", 1, 1'572'864},       {"512k", 0, 524'288},
        {"1024", 0, 1024},           {" 1.9999b ", 0, 1},           {"15p", 15LL << 30, 15ULL << 50},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Parser::memoryStringAsMiB(row.text), row.mebibytes) << row.text;
        EXPECT_EQ(Parser::memoryStringAsBytes(row.text), row.bytes) << row.text;
    }
}

TEST(ParserSizesTest, PassesTheSizeGrammarsErrorOn) {
    struct Row {
        const char* text;
        Measurement::ParseError::Case error;
    };
    // "16384p" is 2^14 * 2^50 = 2^64 bytes, one more than 64 bits hold, and is refused by both
    // readers rather than wrapped to 0. "1e3" fails for its symbol, so exponents are not read.
    for (const Row& row : std::vector<Row>{{"abc", Measurement::ParseError::Case::invalidSize},
                                           {"1e3", Measurement::ParseError::Case::invalidSymbol},
                                           {"16384p", Measurement::ParseError::Case::invalidSize},
                                           {"", Measurement::ParseError::Case::invalidSize}}) {
        for (const bool inBytes : {false, true}) {
            try {
                // The casts drop the results, as only the error matters here, and give both
                // branches of the conditional the same type.
                inBytes ? (void)Parser::memoryStringAsBytes(row.text) : (void)Parser::memoryStringAsMiB(row.text);
                // Reached only when the reader returned without throwing. ADD_FAILURE does not
                // leave the function, so the remaining rows still run.
                ADD_FAILURE() << row.text << " read";
            } catch (const Measurement::ParseError& error) {
                EXPECT_EQ(error.errorCase(), row.error) << row.text;
            }
        }
    }
}

TEST(ParserResourcesTest, TakesTheOptionsElseTheDefaults) {
    // With neither option given, both values come from the defaults: 4 processors, and "1g" as
    // 1024 * 1,048,576 bytes. Storage stays unset and the processor overhead is 1, although no
    // argument names them.
    const auto defaults = Parser::resources(std::nullopt, std::nullopt, 4, MemorySize("1g"));
    EXPECT_EQ(defaults.cpus, 4);
    EXPECT_EQ(defaults.memoryInBytes, 1'073'741'824U);
    EXPECT_FALSE(defaults.storage);
    EXPECT_EQ(defaults.cpuOverhead, 1);

    const auto given = Parser::resources(2, "512m", 4, MemorySize("1g"));
    EXPECT_EQ(given.cpus, 2);
    EXPECT_EQ(given.memoryInBytes, 536'870'912U);
    // "1536k" is 1,572,864 bytes, and the cut to whole mebibytes leaves 1 * 1,048,576.
    EXPECT_EQ(Parser::resources(std::nullopt, std::nullopt, 1, MemorySize("1536k")).memoryInBytes, 1'048'576U)
        << "the default is cut to whole mebibytes too";
    // A bad memory option throws the size grammar's own error and does not fall back to the
    // default.
    EXPECT_THROW(Parser::resources(std::nullopt, "lots", 4, MemorySize("1g")), Measurement::ParseError);
}

TEST(ParserPlatformTest, ReadsTheTextOrTakesTheTwoTextsAsTheyAre) {
    EXPECT_EQ(Parser::platform("linux/arm64/v8").text(), "linux/arm64/v8");
    EXPECT_EQ(invalidArgumentMessage([] { Parser::platform("linux"); }), "invalid platform: linux");
    // The form with two texts neither checks nor normalizes: "Linux" keeps its capital and
    // "x86_64" does not become amd64. Even two empty texts are taken, which leaves just the
    // joining slash as the text.
    const OCIPlatform exact = Parser::platform("Linux", "x86_64");
    EXPECT_EQ(exact.os, "Linux");
    EXPECT_EQ(exact.architecture, "x86_64");
    EXPECT_FALSE(exact.variant);
    EXPECT_FALSE(exact.osVersion);
    EXPECT_FALSE(exact.osFeatures);
    EXPECT_EQ(Parser::platform("", "").text(), "/");
}

TEST(ArchTest, ReadsTheNamesAndAliasesInAnyCase) {
    // Case is ignored, but blanks are not trimmed and a name has to match as a whole, so " arm64"
    // and "arm" give nothing.
    const std::vector<std::pair<const char*, std::optional<Arch::Case>>> rows = {
        {"arm64", Arch::Case::arm64},
        {"AArch64", Arch::Case::arm64},
        {"amd64", Arch::Case::amd64},
        {"X86_64", Arch::Case::amd64},
        {"x86-64", Arch::Case::amd64},
        {"i386", std::nullopt},
        {"", std::nullopt},
        {" arm64", std::nullopt},
        {"arm", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        const std::optional<Arch> arch = Arch::fromRawValue(text);
        // Both sides are optionals, so a name that is not known compares equal to nullopt and
        // value() is called only where there is an architecture.
        EXPECT_EQ(arch ? std::optional<Arch::Case>(arch->value()) : std::nullopt, expected) << text;
    }
    EXPECT_EQ(Arch(Arch::Case::arm64).rawValue(), "arm64");
    EXPECT_EQ(Arch(Arch::Case::amd64).rawValue(), "amd64");
    // The alias has to compare and hash like the name it stands for, so three entries leave two in
    // the set.
    const std::unordered_set<Arch> both = {Arch(Arch::Case::arm64), *Arch::fromRawValue("aarch64"),
                                           Arch(Arch::Case::amd64)};
    EXPECT_EQ(both.size(), 2U);
}

TEST(ArchTest, TheHostIsTheBuildsArchitectureUnlessATestSetsIt) {
#if defined(__x86_64__)
    const Arch built(Arch::Case::amd64);
#else
    const Arch built(Arch::Case::arm64);
#endif
    // Has to come before the overrides below, since it checks the value that holds while none is
    // in force.
    EXPECT_EQ(Arch::hostArchitecture(), built);
    {
        // An override lasts as long as its object, and overrides nest: each puts back what it
        // found. The end of the inner one gives arm64 again, not the build's architecture, and
        // only the end of the outer one gives that.
        const Arch::ScopedHostArchitecture arm(Arch(Arch::Case::arm64));
        EXPECT_EQ(Arch::hostArchitecture(), Arch(Arch::Case::arm64));
        {
            const Arch::ScopedHostArchitecture amd(Arch(Arch::Case::amd64));
            EXPECT_EQ(Arch::hostArchitecture(), Arch(Arch::Case::amd64));
        }
        EXPECT_EQ(Arch::hostArchitecture(), Arch(Arch::Case::arm64));
    }
    EXPECT_EQ(Arch::hostArchitecture(), built);
}

// PATH is there as an entry the lookup has to pass over. With an empty value the variable is
// present but blank, which is a different case from a map that lacks it.
const Environment platformVariable(const std::string& value) {
    return Environment{{"PATH", "/usr/bin"}, {DefaultPlatform::environmentVariable, value}};
}

TEST(DefaultPlatformTest, TakesTheVariableAndLogsOneWarning) {
    pallinor::test::CapturedContainerLog log;
    const std::optional<OCIPlatform> platform =
        DefaultPlatform::fromEnvironment(platformVariable("linux/amd64"), &log.logger());
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->text(), "linux/amd64");
    const std::vector<ContainerLog::LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].level, ContainerLog::LogLevel::warning);
    EXPECT_EQ(entries[0].message, "using platform from environment variable");
    // Both maps are rendered by the same function, so the comparison does not depend on how
    // metadata is written as text.
    EXPECT_EQ(ContainerLog::metadataMapText(entries[0].metadata),
              ContainerLog::metadataMapText(
                  {{"platform", std::string("linux/amd64")}, {"variable", std::string("CONTAINER_DEFAULT_PLATFORM")}}));

    EXPECT_EQ(DefaultPlatform::fromEnvironment(platformVariable("linux/arm64"))->text(), "linux/arm64")
        << "without a logger nothing is logged and the platform still comes";
}

TEST(DefaultPlatformTest, LogsNothingAboveWarningLevelOrWithoutAValue) {
    pallinor::test::CapturedContainerLog log;
    ContainerLog::Logger quiet = log.logger();
    quiet.setLogLevel(ContainerLog::LogLevel::error);
    // The logger's level is above warning, so the message is dropped, but the platform is still
    // returned.
    EXPECT_TRUE(DefaultPlatform::fromEnvironment(platformVariable("linux/amd64"), &quiet));
    // A blank variable counts as no platform, just like a missing one, and is not refused as a bad
    // text.
    EXPECT_FALSE(DefaultPlatform::fromEnvironment(platformVariable(""), &log.logger()));
    EXPECT_FALSE(DefaultPlatform::fromEnvironment(Environment{{"PATH", "/usr/bin"}}, &log.logger()));
    EXPECT_TRUE(log.entries().empty());
}

TEST(DefaultPlatformTest, RefusesABadValueWithItsCause) {
    pallinor::test::CapturedContainerLog log;
    try {
        DefaultPlatform::fromEnvironment(platformVariable("amd64"), &log.logger());
        FAIL() << "a bad platform read";
    } catch (const Cofferly::ContainerRuntimeError& error) {
        EXPECT_TRUE(error.isCode(Cofferly::ContainerRuntimeError::Code::invalidArgument));
        EXPECT_EQ(error.message(), "invalid platform \"amd64\" in CONTAINER_DEFAULT_PLATFORM environment variable");
        // The outer error names the variable the bad text came from, and the cause keeps the
        // platform reader's own refusal.
        ASSERT_TRUE(error.cause());
        EXPECT_EQ(Cofferly::errorDescription(error.cause()), "invalidArgument: \"invalid platform: amd64\"");
    }
    // The warning is for a platform that was read, so a refused value leaves no entry.
    EXPECT_TRUE(log.entries().empty());
}

TEST(DefaultPlatformTest, ResolvesTheOptionsBeforeTheEnvironment) {
    const Environment none;
    const Environment amd = platformVariable("linux/amd64");
    struct Row {
        const char* name;
        std::optional<std::string> platform, os, arch;
        // A reference, so the two environments above have to live as long as the rows.
        const Environment& environment;
        std::optional<std::string> resolved;
    };
    // The platform text goes first, then the os and architecture options, then the environment,
    // which names amd64 in every row but the last to show when it is passed over. An architecture
    // alone gets linux as its os, and an os alone is completed too, so "linux" gives linux/arm64
    // and not the environment's linux/amd64.
    const std::vector<Row> rows = {
        {"platform text wins", "linux/arm64/v8", "freebsd", "amd64", amd, "linux/arm64/v8"},
        {"architecture alone", std::nullopt, std::nullopt, "amd64", amd, "linux/amd64"},
        {"os and architecture", std::nullopt, "freebsd", "riscv64", amd, "freebsd/riscv64"},
        {"os alone", std::nullopt, "linux", std::nullopt, amd, "linux/arm64"},
        {"the environment", std::nullopt, std::nullopt, std::nullopt, amd, "linux/amd64"},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, none, std::nullopt},
    };
    for (const Row& row : rows) {
        const std::optional<OCIPlatform> platform =
            DefaultPlatform::resolve(row.platform, row.os, row.arch, row.environment);
        EXPECT_EQ(platform ? std::optional<std::string>(platform->text()) : std::nullopt, row.resolved) << row.name;
    }
    // An empty architecture counts as given: it is joined with the filled-in linux, and the text
    // "linux/" is then refused.
    EXPECT_EQ(invalidArgumentMessage([] { DefaultPlatform::resolve(std::nullopt, std::nullopt, "", {}); }),
              "invalid platform: linux/");
}

TEST(DefaultPlatformTest, ResolvesWithDefaultsWhenNothingElseNamesOne) {
    // "x" and "y" are defaults that would show in the result if they were used while the platform
    // text or the variable names a platform.
    EXPECT_EQ(DefaultPlatform::resolveWithDefaults("linux/arm64", "x", "y", platformVariable("linux/amd64")).text(),
              "linux/arm64");
    EXPECT_EQ(DefaultPlatform::resolveWithDefaults(std::nullopt, "x", "y", platformVariable("linux/amd64")).text(),
              "linux/amd64");
    EXPECT_EQ(DefaultPlatform::resolveWithDefaults(std::nullopt, "linux", "arm64", platformVariable("")).text(),
              "linux/arm64");
    // A bad variable is refused even though usable defaults are at hand; only a blank or missing
    // one gives way to them.
    EXPECT_EQ(invalidArgumentMessage([] {
                  DefaultPlatform::resolveWithDefaults(std::nullopt, "linux", "arm64", platformVariable("bad"));
              }),
              "invalid platform \"bad\" in CONTAINER_DEFAULT_PLATFORM environment variable");
}

} // namespace
} // namespace ContainerAPIClient::test
