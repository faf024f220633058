/*
 * Checks the settings of a virtual machine: their defaults, their JSON form, changes given as
 * texts, and the validation of a kernel path. GivenHost replaces the real host's facts where a
 * result depends on them, so those tests give the same answer everywhere; other tests compare with
 * whatever the real host yields. Refusals mostly go through invalidArgumentMessage, which checks
 * the error's code and hands back its message. Malformed sizes are caught separately, because they
 * keep their own exception type.
 */
#include "ContainerPersistence/MachineConfig.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "app/base/JsonWriter.h"
#include "support/TemporaryDirectory.h"

#include "ContainerPersistence/JsonRecordDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace ContainerPersistence {
namespace {

using Cofferly::ContainerRuntimeError;
using pallinor::test::TemporaryDirectoryTest;

constexpr std::uint64_t gib = 1073741824;

// A host with fixed facts. Paths are readable unless listed, even when no such file exists, and
// are matched as exact strings, so a test must list the same spelling that the code under test
// will ask about.
class GivenHost : public HostFacts {
public:
    GivenHost(std::int64_t cores, std::uint64_t memory, std::set<std::string> unreadable = {})
        : cores_(cores)
        , memory_(memory)
        , unreadable_(std::move(unreadable)) {}

    std::int64_t processorCount() const override { return cores_; }
    std::uint64_t physicalMemory() const override { return memory_; }
    bool isReadable(const std::string& path) const override { return !unreadable_.contains(path); }

private:
    std::int64_t cores_;
    std::uint64_t memory_;
    std::set<std::string> unreadable_;
};

// The message of the ContainerRuntimeError that `call` throws, which must be invalidArgument.
std::string invalidArgumentMessage(const std::function<void()>& call) {
    // Only ContainerRuntimeError is caught; another exception type escapes and fails the calling
    // test.
    try {
        call();
    } catch (const ContainerRuntimeError& error) {
        EXPECT_TRUE(error.isCode(ContainerRuntimeError::Code::invalidArgument)) << error.description();
        // The refusal must be an error of its own and not a wrapper around another one.
        EXPECT_EQ(error.cause(), nullptr);
        return error.message();
    }
    // A non-fatal failure, since FAIL cannot be used in a function returning a value. The empty
    // string returned next then fails the caller's comparison too.
    ADD_FAILURE() << "no ContainerRuntimeError";
    return {};
}

TEST(MachineConfigTest, DerivesDefaultsFromTheHost) {
    // Defaults are half the cores and half the memory, with at least 1gb: 18 GiB gives 9gb, 3 GiB
    // gives 1.5 GiB and shows as 1gb, and half a GiB would give a quarter but is raised to 1gb.
    const struct {
        std::int64_t cores;
        std::uint64_t memory;
        std::int64_t cpus;
        std::string defaultMemory;
    } rows[] = {
        {8, 16 * gib, 4, "8gb"},
        {10, 18 * gib, 5, "9gb"},
        {12, 3 * gib, 6, "1gb"},
        {16, gib / 2, 8, "1gb"},
    };
    for (const auto& row : rows) {
        const GivenHost host(row.cores, row.memory);
        EXPECT_EQ(MachineConfig::defaultCPUs(host), row.cpus) << row.cores;
        EXPECT_EQ(MachineConfig::defaultMemory(host).formatted(), row.defaultMemory) << row.memory;
    }
}

TEST(MachineConfigTest, TheRealHostsDefaultsAreValid) {
    const MachineConfig& config = MachineConfig::defaultConfig();
    EXPECT_EQ(config.cpus(), MachineConfig::defaultCPUs());
    EXPECT_EQ(config.memory(), MachineConfig::defaultMemory());
    // These lower bounds must hold on whatever host runs the test, so a host with fewer than eight
    // cores still gets four CPUs.
    EXPECT_GE(config.cpus(), 4);
    EXPECT_GE(config.memory().toUInt64(InformationUnit::bytes), gib);
    // Compares addresses: repeated calls return a reference to the same object, not a newly
    // computed config.
    EXPECT_EQ(&config, &MachineConfig::defaultConfig());
}

TEST(MachineConfigTest, DecodesAnEmptyObjectToTheHostDefaults) {
    const auto config = decodeJsonRecord<MachineConfig>("{}");
    EXPECT_EQ(config.cpus(), MachineConfig::defaultCPUs());
    EXPECT_EQ(config.memory(), MachineConfig::defaultMemory());
    EXPECT_EQ(config.homeMount(), HomeMountOption::rw);
    EXPECT_FALSE(config.virtualization());
    EXPECT_FALSE(config.kernelPath());
    const pallinor::Json encoded = config.toJSON();
    // An unset kernel path is left out of the JSON altogether, not written as null.
    EXPECT_FALSE(encoded.contains("kernelPath"));
    EXPECT_EQ(encoded["homeMount"], "rw");
    EXPECT_EQ(encoded["memory"], MachineConfig::defaultMemory().formatted());
}

TEST(MachineConfigTest, DecodesAndEncodesEveryKey) {
    const auto config = decodeJsonRecord<MachineConfig>(
        R"({"cpus": 6, "memory": "1g", "homeMount": "none", "virtualization": true, "kernelPath": "/k/vmlinux",
            "other": 1})");
    // The exact text fixes the key order, shows "1g" normalised to "1gb" and proves that the
    // unknown key "other" is dropped.
    EXPECT_EQ(pallinor::encodeJson(config),
              R"({"cpus":6,"memory":"1gb","homeMount":"none","virtualization":true,"kernelPath":"/k/vmlinux"})");
}

TEST(MachineConfigTest, DecodingValidates) {
    EXPECT_EQ(invalidArgumentMessage([] { (void)decodeJsonRecord<MachineConfig>(R"({"cpus": 0})"); }),
              "invalid CPU count '0'. Must be a positive integer (e.g., 4).");
    // 1023 MiB is one mebibyte below the limit; exactly 1g is accepted, as the test above shows.
    EXPECT_EQ(invalidArgumentMessage([] { (void)decodeJsonRecord<MachineConfig>(R"({"memory": "1023MiB"})"); }),
              "invalid memory value '1023mb'. Must be greater than 1gb.");
    // Option names are case-sensitive. The exception type tells the failures apart: DecodingError
    // for an unknown option, ParseError for a malformed size, and ContainerRuntimeError for a
    // well-formed value out of range.
    EXPECT_THROW((void)decodeJsonRecord<MachineConfig>(R"({"homeMount": "RO"})"), pallinor::DecodingError);
    EXPECT_THROW((void)decodeJsonRecord<MachineConfig>(R"({"memory": "lots"})"), Measurement::ParseError);
}

TEST(MachineConfigTest, WithChangesNamedSettingsFromTexts) {
    const MachineConfig base(4, MemorySize("2g"), HomeMountOption::rw, false, pallinor::FilePath("/k/vmlinux"));

    // An empty map changes nothing, and the optional kernel path is carried over as well.
    const MachineConfig same = base.with({});
    EXPECT_EQ(pallinor::encodeJson(same), pallinor::encodeJson(base));

    // Keys here are the setting names "home-mount" and "kernel", not the JSON names "homeMount"
    // and "kernelPath". A leading plus sign is accepted for a number, "T" reads as true, and an
    // empty kernel text clears the path.
    const MachineConfig changed =
        base.with({{"cpus", "+8"}, {"memory", "1g"}, {"home-mount", "ro"}, {"virtualization", "T"}, {"kernel", ""}});
    EXPECT_EQ(changed.cpus(), 8);
    EXPECT_EQ(changed.memory().formatted(), "1gb");
    EXPECT_EQ(changed.homeMount(), HomeMountOption::ro);
    EXPECT_TRUE(changed.virtualization());
    EXPECT_FALSE(changed.kernelPath());
    // with() returns a new config and leaves the one it is called on untouched.
    EXPECT_EQ(base.cpus(), 4);

    // The path is stored as given: it is neither made absolute nor checked for existence here,
    // unlike in validateKernelPath.
    EXPECT_EQ(base.with({{"kernel", "relative/vmlinux"}}).kernelPath()->string(), "relative/vmlinux");
}

TEST(MachineConfigTest, WithRefusesBadTexts) {
    const MachineConfig base(4, MemorySize("2g"), std::nullopt, std::nullopt, std::nullopt);
    // The first row also has a bad CPU text, yet only the unknown names are reported, in sorted
    // order, so names are checked before values. " 4" fails to parse because blanks are not
    // trimmed, whereas "-2" parses and is then refused by the range check.
    const struct {
        std::map<std::string, std::string> changes;
        std::string message;
    } rows[] = {
        {{{"cpu", "4"}, {"cpus", "x"}, {"a", ""}},
         "unknown fields 'a, cpu'. Valid: cpus, memory, home-mount, virtualization, kernel"},
        {{{"cpus", "four"}}, "failed to parse four for cpus"},
        {{{"cpus", " 4"}}, "failed to parse  4 for cpus"},
        {{{"cpus", "-2"}}, "invalid CPU count '-2'. Must be a positive integer (e.g., 4)."},
        {{{"memory", "1023m"}}, "invalid memory value '1023mb'. Must be greater than 1gb."},
        {{{"home-mount", "RO"}}, "invalid home mount option 'RO'. Valid options: ro, rw, none"},
        {{{"virtualization", "yes"}}, "invalid value 'yes' for virtualization. Expected 'true' or 'false'."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(invalidArgumentMessage([&] { (void)base.with(row.changes); }), row.message);
    }
    // A unit without a number is refused by the size parser, whose exception passes through with()
    // unconverted, so this case cannot be a row in the table.
    try {
        (void)base.with({{"memory", "gb"}});
        FAIL() << "accepted";
    } catch (const Measurement::ParseError& error) {
        EXPECT_EQ(std::string(error.what()), "invalid size");
    }
}

TEST(MachineConfigTest, HelpTextAlignsTheDescriptions) {
    const std::string help = MachineConfig::helpText();
    // Descriptions start after 24 characters: "cpus=<number>" has 13 and needs 11 blanks,
    // "home-mount=<string>" has 19 and needs 5, and "virtualization=<bool>" has 21 and needs 3.
    EXPECT_EQ(help.substr(0, help.find('\n')), "cpus=<number>" + std::string(11, ' ') + "Number of virtual CPUs");
    EXPECT_NE(help.find("\nhome-mount=<string>" + std::string(5, ' ') + "User home"), std::string::npos);
    EXPECT_NE(help.find("\nvirtualization=<bool>" + std::string(3, ' ') + "Enable nested"), std::string::npos);
    EXPECT_NE(help.back(), '\n');
    // Four line breaks and none at the end make five lines, as many as there are valid setting
    // names.
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 4);
}

class KernelPathTest : public TemporaryDirectoryTest {
protected:
    std::string path(const std::string& name) const { return (tempPath() / name).string(); }
};

TEST_F(KernelPathTest, AcceptsAReadableFileGivenRelatively) {
    pallinor::test::writeFile(tempPath() / "vmlinux", "kernel");
    // The working directory belongs to the whole process, so it is put back before the results are
    // compared and later tests do not start in this folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tempPath());
    const pallinor::FilePath accepted = MachineConfig::validateKernelPath("./vmlinux");
    const std::string missing = invalidArgumentMessage([] { (void)MachineConfig::validateKernelPath("gone"); });
    std::filesystem::current_path(previous);
    // The relative "./vmlinux" comes back as a full path without the dot component. The error for
    // a missing file names the full path too.
    EXPECT_EQ(accepted.string(), path("vmlinux"));
    EXPECT_EQ(missing, "kernel binary not found at '" + path("gone") + "'");
}

TEST_F(KernelPathTest, RefusesWhatCannotBeAKernel) {
    pallinor::test::writeFile(tempPath() / "empty", "");
    pallinor::test::writeFile(tempPath() / "locked", "kernel");
    std::filesystem::create_directory(tempPath() / "folder");
    // The locked file is reported as unreadable by the fake host instead of through file
    // permissions, which would not stop a test run as root. It has content, so readability is the
    // only thing wrong with it.
    const GivenHost host(8, 16 * gib, {path("locked")});
    EXPECT_EQ(invalidArgumentMessage([&] { (void)MachineConfig::validateKernelPath(path("empty"), host); }),
              "kernel binary at '" + path("empty") + "' is empty");
    EXPECT_EQ(invalidArgumentMessage([&] { (void)MachineConfig::validateKernelPath(path("folder"), host); }),
              "kernel path '" + path("folder") + "' is a directory, expected a file");
    EXPECT_EQ(invalidArgumentMessage([&] { (void)MachineConfig::validateKernelPath(path("missing"), host); }),
              "kernel binary not found at '" + path("missing") + "'");
    EXPECT_EQ(invalidArgumentMessage([&] { (void)MachineConfig::validateKernelPath(path("locked"), host); }),
              "kernel binary at '" + path("locked") + "' is not readable");
}

} // namespace
} // namespace ContainerPersistence
