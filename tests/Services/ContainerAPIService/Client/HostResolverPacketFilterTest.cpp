/*
 * Checks two editors of host configuration inside a temporary folder: HostDNSResolver, which keeps
 * one file per domain, and PacketFilter, which keeps redirect rules in an anchor file and hooks
 * that file into a configuration. Results are compared as whole files, and refusals by code and
 * message through thrownBy. Scripts written by fakeTool take the place of killall and pfctl, so
 * the reinitialize tests can check both the arguments passed and the handling of each exit status.
 */
#include "CaseName.h"
#include "TemporaryDirectory.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Services/ContainerAPIService/Client/HostDNSResolver.h"
#include "Services/ContainerAPIService/Client/PacketFilter.h"

#include <filesystem>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ContainerAPIClient {
namespace {

namespace fs = std::filesystem;
using Cofferly::ContainerRuntimeError;
using Cofferly::IPAddr;
using DNSServer::DNSName;
using pallinor::FilePath;
using pallinor::test::readFile;
using pallinor::test::writeFile;

IPAddr address(const char* text) {
    return IPAddr::parse(text).value();
}

// Keeps the order of the names, so comparing the texts also checks the sorting.
std::vector<std::string> domainTexts(const std::vector<DNSName>& names) {
    std::vector<std::string> texts;
    for (const DNSName& name : names) {
        texts.push_back(name.pqdn());
    }
    return texts;
}

// Hands back a copy of the error so that its code and message can be checked outside the handler.
// When nothing is thrown it records a failure and returns a placeholder, letting the caller's
// checks run on; an exception of another type passes through and fails the test.
template<class Call>
ContainerRuntimeError thrownBy(Call call) {
    try {
        call();
    } catch (const ContainerRuntimeError& error) {
        return error;
    }
    ADD_FAILURE() << "nothing thrown";
    return ContainerRuntimeError(ContainerRuntimeError::Code::unknown, "");
}

// A stand-in for killall or pfctl: appends its arguments as one line to `argv` beside it and exits with the status
// given for a check run (-n first) or for any other run.
fs::path fakeTool(const fs::path& folder, const std::string& name, int checkStatus, int otherStatus) {
    const fs::path tool = folder / name;
    // "$*" joins the arguments with spaces, so each run leaves one line, and >> keeps earlier
    // runs, which lets a test check their order. The single quotes keep a folder name with spaces
    // in one piece.
    writeFile(tool, "#!/bin/sh\necho \"$*\" >> '" + (folder / (name + ".argv")).string() + "'\n" +
                        "[ \"$1\" = -n ] && exit " + std::to_string(checkStatus) + "\nexit " +
                        std::to_string(otherStatus) + "\n");
    // The script is started as a program of its own, which needs the execute permission.
    fs::permissions(tool, fs::perms::owner_all);
    return tool;
}

using HostDNSResolverTest = pallinor::test::TemporaryDirectoryTest;

// The folder etc/resolver does not exist at first, so createDomain has to make it. Without an
// address the file names port 2053 and ends in a newline; with one it names port 1053 and ends in
// an options line without a newline.
TEST_F(HostDNSResolverTest, FilesByteForByteAndTheAddressBack) {
    const FilePath folder((tempPath() / "etc/resolver").string());
    const HostDNSResolver resolver(folder);
    resolver.createDomain(DNSName("test"), std::nullopt);
    resolver.createDomain(DNSName("local.test"), address("127.0.0.2"));
    resolver.createDomain(DNSName("six"), address("::2"));
    EXPECT_EQ(readFile(tempPath() / "etc/resolver/cofferly.test"),
              "domain test\nsearch test\nnameserver 127.0.0.1\nport 2053\n");
    EXPECT_EQ(readFile(tempPath() / "etc/resolver/cofferly.local.test"),
              "domain local.test\nsearch local.test\nnameserver 127.0.0.1\nport 1053\noptions localhost:127.0.0.2");
    // The text is "localhost:" followed by "::2", so reading it back must cut after that prefix
    // and not at the last colon.
    EXPECT_EQ(readFile(tempPath() / "etc/resolver/cofferly.six"),
              "domain six\nsearch six\nnameserver 127.0.0.1\nport 1053\noptions localhost:::2");
    EXPECT_EQ(fs::status(tempPath() / "etc/resolver/cofferly.test").permissions() & fs::perms::all, fs::perms(0644));

    // deleteDomain returns the address held in the file it removes, or nothing for a domain
    // created without one.
    EXPECT_EQ(resolver.deleteDomain(DNSName("local.test")), address("127.0.0.2"));
    // The address written is read back whatever its family.
    EXPECT_EQ(resolver.deleteDomain(DNSName("six")), address("::2"));
    EXPECT_EQ(resolver.deleteDomain(DNSName("test")), std::nullopt);
    EXPECT_TRUE(fs::is_empty(tempPath() / "etc/resolver"));
}

// Each refusal has its own code. The second createDomain gives a different address, yet the name
// alone decides, and the first file keeps its content.
TEST_F(HostDNSResolverTest, RefusalsLeaveFilesAlone) {
    const HostDNSResolver resolver(FilePath(tempPath().string()));
    resolver.createDomain(DNSName("test"), std::nullopt);
    const ContainerRuntimeError twice = thrownBy([&] { resolver.createDomain(DNSName("test"), address("127.0.0.9")); });
    EXPECT_EQ(twice.code(), ContainerRuntimeError::Code::exists);
    EXPECT_EQ(twice.message(), "domain test already exists");
    EXPECT_EQ(readFile(tempPath() / "cofferly.test"), "domain test\nsearch test\nnameserver 127.0.0.1\nport 2053\n");

    const ContainerRuntimeError missing = thrownBy([&] { resolver.deleteDomain(DNSName("other")); });
    EXPECT_EQ(missing.code(), ContainerRuntimeError::Code::notFound);
    EXPECT_EQ(missing.message(), "domain other at " + (tempPath() / "cofferly.other").string() + " not found");

    // An ordinary file where the resolver folder should be is reported and not replaced.
    writeFile(tempPath() / "plain", "");
    const ContainerRuntimeError file = thrownBy(
        [&] { HostDNSResolver(FilePath((tempPath() / "plain").string())).createDomain(DNSName("x"), std::nullopt); });
    EXPECT_EQ(file.code(), ContainerRuntimeError::Code::invalidState);
    EXPECT_EQ(file.message(), "expected " + (tempPath() / "plain").string() + " to be a directory, but found a file");

    // A slash would turn the file name into a path, with b inside a folder cofferly.a, so the name
    // is refused.
    const ContainerRuntimeError slash =
        thrownBy([&] { resolver.createDomain(DNSName::fromMessageText("a/b"), std::nullopt); });
    EXPECT_EQ(slash.code(), ContainerRuntimeError::Code::invalidState);
    EXPECT_EQ(slash.message(), "invalid resolver filename cofferly.a/b");
}

TEST_F(HostDNSResolverTest, ListDomainsReadsTheNameInsideOurFilesSorted) {
    // In cofferly.three the line with two names is passed over and the one with a tab and outer
    // spaces counts. In cofferly.invalid the bad name is not made up for by the good one after it.
    // The last two files lack the exact prefix, whose case matters.
    const std::vector<std::pair<std::string, std::string>> files{
        {"cofferly.zeta", "domain zeta\n"},
        {"cofferly.renamed", "nameserver 127.0.0.1\ndomain alpha\n"},
        {"cofferly.three", "domain one two\n  domain\tmiddle  \n"},
        {"cofferly.invalid", "domain -bad-\ndomain good\n"},
        {"cofferly.none", "search x\nport 2053\n"},
        {"cofferly.binary", "domain \xff\xfe\n"},
        {"other.test", "domain other\n"},
        {"Cofferly.case", "domain upper\n"},
    };
    for (const auto& [name, content] : files) {
        writeFile(tempPath() / name, content);
    }
    // A folder with the right prefix must be passed over, not read as a file.
    fs::create_directory(tempPath() / "cofferly.folder");
    EXPECT_EQ(domainTexts(HostDNSResolver(FilePath(tempPath().string())).listDomains()),
              (std::vector<std::string>{"alpha", "middle", "zeta"}));
}

TEST_F(HostDNSResolverTest, ReinitializeRunsKillallAndReportsItsStatus) {
    HostDNSResolver::reinitialize(fakeTool(tempPath(), "killall", 0, 0).string());
    EXPECT_EQ(readFile(tempPath() / "killall.argv"), "-HUP mDNSResponder\n");

    // The first argument is -HUP and not -n, so the second status is the one the script returns.
    const fs::path failing = fakeTool(tempPath(), "killall-failing", 1, 1);
    const ContainerRuntimeError error = thrownBy([&] { HostDNSResolver::reinitialize(failing.string()); });
    EXPECT_EQ(error.code(), ContainerRuntimeError::Code::internalError);
    EXPECT_EQ(error.message(), "mDNSResponder restart failed with status 1");
}

// Gives each test an empty anchors folder but no pf.conf, so a test that does not write one starts
// without any configuration.
class PacketFilterTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    void SetUp() override { fs::create_directory(tempPath() / "anchors"); }

    // The default path names no program, so tests that use it show that adding and removing rules
    // does not depend on running pfctl.
    PacketFilter filter(const std::string& pfctl = "/nonexistent/pfctl") const {
        return PacketFilter(FilePath(config().string()), FilePath((tempPath() / "anchors").string()), pfctl);
    }
    fs::path config() const { return tempPath() / "pf.conf"; }
    fs::path anchorFile() const { return tempPath() / "anchors/div.azeva.ririzurud"; }
    std::string loadLine() const {
        return "load anchor \"div.azeva.ririzurud\" from \"" + anchorFile().string() + "\"";
    }
    // The five hooks in the order in which pf expects its sections: normalization, translation,
    // dummynet, then filtering.
    std::string hooks() const {
        return "scrub-anchor \"div.azeva.ririzurud\"\nnat-anchor \"div.azeva.ririzurud\"\n"
               "rdr-anchor \"div.azeva.ririzurud\"\ndummynet-anchor \"div.azeva.ririzurud\"\n"
               "anchor \"div.azeva.ririzurud\"\n";
    }
};

// The comment at the end carries the domain and is part of what identifies a rule, as the test
// with test.example shows.
const std::string testRule = "rdr inet from any to 192.168.64.1 -> 127.0.0.1 # test";

// The configuration is hooked with the first rule and is not hooked again for later ones. Removing
// the last rule deletes the anchor file but leaves the configuration in place, here empty.
TEST_F(PacketFilterTest, FirstRuleHooksTheAnchorAndTheLastUnhooksIt) {
    const PacketFilter pf = filter();
    pf.createRedirectRule(address("192.168.64.1"), address("127.0.0.1"), DNSName("test"));
    EXPECT_EQ(readFile(anchorFile()), testRule + "\n");
    EXPECT_EQ(readFile(config()), hooks() + loadLine() + "\n");

    // The same rule again must not add a second line.
    pf.createRedirectRule(address("192.168.64.1"), address("127.0.0.1"), DNSName("test"));
    // The family word follows the address being redirected: inet6 for fd00::5, although the target
    // is IPv4.
    pf.createRedirectRule(address("fd00::5"), address("127.0.0.1"), DNSName("six.test"));
    const std::string sixRule = "rdr inet6 from any to fd00::5 -> 127.0.0.1 # six.test";
    EXPECT_EQ(readFile(anchorFile()), testRule + "\n" + sixRule + "\n");
    EXPECT_EQ(readFile(config()), hooks() + loadLine() + "\n");

    pf.removeRedirectRule(address("192.168.64.1"), address("127.0.0.1"), DNSName("test"));
    EXPECT_EQ(readFile(anchorFile()), sixRule + "\n");
    pf.removeRedirectRule(address("fd00::5"), address("127.0.0.1"), DNSName("six.test"));
    EXPECT_FALSE(fs::exists(anchorFile()));
    EXPECT_EQ(readFile(config()), "");
    // Nothing left to remove.
    pf.removeRedirectRule(address("fd00::5"), address("127.0.0.1"), DNSName("six.test"));
    EXPECT_EQ(readFile(config()), "");
}

// Each hook is placed directly before the existing line of its own kind, while the load line goes
// at the end.
TEST_F(PacketFilterTest, HooksGoBeforeTheSectionsTheyBelongToAndUserLinesSurviveUnhooking) {
    // The last line mentions the anchor's name in a comment. It must survive, so unhooking may
    // remove only lines that match in full and not every line containing the name.
    const std::string user = "scrub-anchor \"com.apple/*\"\nnat-anchor \"com.apple/*\"\nrdr-anchor \"com.apple/*\"\n"
                             "dummynet-anchor \"com.apple/*\"\nanchor \"com.apple/*\"\n"
                             "load anchor \"com.apple\" from \"/etc/pf.anchors/com.apple\"\n"
                             "# keep: table <div.azeva.ririzurud> persist\n";
    writeFile(config(), user);
    ::chmod(config().c_str(), 0640);
    const PacketFilter pf = filter();
    pf.createRedirectRule(address("192.168.64.1"), address("127.0.0.1"), DNSName("test"));
    EXPECT_EQ(readFile(config()), "scrub-anchor \"div.azeva.ririzurud\"\nscrub-anchor \"com.apple/*\"\n"
                                  "nat-anchor \"div.azeva.ririzurud\"\nnat-anchor \"com.apple/*\"\n"
                                  "rdr-anchor \"div.azeva.ririzurud\"\nrdr-anchor \"com.apple/*\"\n"
                                  "dummynet-anchor \"div.azeva.ririzurud\"\ndummynet-anchor \"com.apple/*\"\n"
                                  "anchor \"div.azeva.ririzurud\"\nanchor \"com.apple/*\"\n"
                                  "load anchor \"com.apple\" from \"/etc/pf.anchors/com.apple\"\n"
                                  "# keep: table <div.azeva.ririzurud> persist\n" +
                                      loadLine() + "\n");
    // The mode set above differs from the usual 0644, so this shows that rewriting the file keeps
    // its permissions.
    EXPECT_EQ(fs::status(config()).permissions() & fs::perms::all, fs::perms(0640));
    pf.removeRedirectRule(address("192.168.64.1"), address("127.0.0.1"), DNSName("test"));
    // Adding and then removing a rule must give back the user's text byte for byte.
    EXPECT_EQ(readFile(config()), user);
}

TEST_F(PacketFilterTest, AConfigurationHookedAlreadyIsWrittenBackUnchanged) {
    // Only the four other hooks: the "anchor" hook is still missing, though every other hook line ends with it.
    const std::string partly = "scrub-anchor \"div.azeva.ririzurud\"\nnat-anchor \"div.azeva.ririzurud\"\n"
                               "rdr-anchor \"div.azeva.ririzurud\"\ndummynet-anchor \"div.azeva.ririzurud\"\n";
    writeFile(config(), partly);
    // Only the missing anchor hook and the load line are added; the four lines already there are
    // not doubled.
    filter().createRedirectRule(address("10.0.0.1"), address("127.0.0.1"), DNSName("a"));
    EXPECT_EQ(readFile(config()), hooks() + loadLine() + "\n");

    const std::string whole = hooks() + loadLine() + "\n";
    // With the anchor file gone the rule is new again, while the configuration already has every
    // line it needs.
    fs::remove(anchorFile());
    filter().createRedirectRule(address("10.0.0.1"), address("127.0.0.1"), DNSName("a"));
    EXPECT_EQ(readFile(config()), whole);
}

// The rule for test is the beginning of the one for test.example, so a search for the text alone
// would take it as present. Rules must be compared as whole lines, both when adding and when
// removing.
TEST_F(PacketFilterTest, ARuleThatBeginsAnotherIsStillAdded) {
    writeFile(anchorFile(), testRule + ".example\n");
    filter().createRedirectRule(address("192.168.64.1"), address("127.0.0.1"), DNSName("test"));
    EXPECT_EQ(readFile(anchorFile()), testRule + ".example\n" + testRule + "\n");
    filter().removeRedirectRule(address("192.168.64.1"), address("127.0.0.1"), DNSName("test.example"));
    EXPECT_EQ(readFile(anchorFile()), testRule + "\n");
}

TEST_F(PacketFilterTest, AnUnwritableConfigurationIsNamed) {
    // The parent folder does not exist, so the configuration cannot be created.
    const fs::path unwritable = tempPath() / "missing/pf.conf";
    const PacketFilter pf(FilePath(unwritable.string()), FilePath((tempPath() / "anchors").string()));
    const ContainerRuntimeError error =
        thrownBy([&] { pf.createRedirectRule(address("10.0.0.1"), address("127.0.0.1"), DNSName("a")); });
    EXPECT_EQ(error.code(), ContainerRuntimeError::Code::invalidState);
    EXPECT_EQ(error.message(), "failed to write \"" + unwritable.string() + "\"");
    // The hook is not made, so no anchor file waits for one.
    EXPECT_FALSE(fs::exists(anchorFile()));
}

// One run of reinitialize. The word CONFIG in argv and message stands for the configuration's
// path, which is known only once the test runs; an empty code means that no error is expected.
struct PfctlRow {
    std::string name;
    int checkStatus;
    int reloadStatus;
    std::string argv;
    std::optional<ContainerRuntimeError::Code> code;
    std::string message;
};

class PacketFilterReinitializeTest : public PacketFilterTest, public ::testing::WithParamInterface<PfctlRow> {};

TEST_P(PacketFilterReinitializeTest, ChecksThenReloads) {
    const PfctlRow& row = GetParam();
    const fs::path pfctl = fakeTool(tempPath(), "pfctl", row.checkStatus, row.reloadStatus);
    std::string expectedArgv = row.argv;
    // The path occurs twice when both runs are expected, so every CONFIG is replaced. Each search
    // starts from the beginning again, so the loop ends only if the path put in does not contain
    // that word itself.
    for (std::size_t at; (at = expectedArgv.find("CONFIG")) != std::string::npos;) {
        expectedArgv.replace(at, 6, config().string());
    }
    std::string expectedMessage = row.message;
    // One replacement is enough, since no message in the table names the path twice.
    if (const std::size_t at = expectedMessage.find("CONFIG"); at != std::string::npos) {
        expectedMessage.replace(at, 6, config().string());
    }
    if (row.code) {
        const ContainerRuntimeError error = thrownBy([&] { filter(pfctl.string()).reinitialize(); });
        EXPECT_EQ(error.code(), *row.code);
        EXPECT_EQ(error.message(), expectedMessage);
    } else {
        filter(pfctl.string()).reinitialize();
    }
    // Checked for failing rows too: the log shows that the check came first and that a refused
    // configuration was never loaded.
    EXPECT_EQ(readFile(tempPath() / "pfctl.argv"), expectedArgv);
}

// In the refused row the reload status of 0 is never reached, because the check ends with 1. The
// failing reload uses 4, so the message must carry the status of that run and not a fixed number.
INSTANTIATE_TEST_SUITE_P(
    Table, PacketFilterReinitializeTest,
    ::testing::Values(PfctlRow{"accepted", 0, 0, "-n -f CONFIG\n-f CONFIG\n", std::nullopt, ""},
                      PfctlRow{"refused, no reload", 1, 0, "-n -f CONFIG\n", ContainerRuntimeError::Code::internalError,
                               "invalid pf config \"CONFIG\""},
                      PfctlRow{"reload failing", 0, 4, "-n -f CONFIG\n-f CONFIG\n",
                               ContainerRuntimeError::Code::invalidState, "pfctl -f \"CONFIG\" failed with status 4"}),
    pallinor::test::CaseName());

// The rule check is the first command run, so it is the one named. Only the start of the message
// is compared, leaving the rest of its wording open.
TEST_F(PacketFilterTest, APfctlThatCannotStartIsNamed) {
    const ContainerRuntimeError error = thrownBy([&] { filter().reinitialize(); });
    EXPECT_EQ(error.code(), ContainerRuntimeError::Code::internalError);
    EXPECT_THAT(error.message(), ::testing::StartsWith("pfctl rule check exec failed: \""));
}

} // namespace
} // namespace ContainerAPIClient
