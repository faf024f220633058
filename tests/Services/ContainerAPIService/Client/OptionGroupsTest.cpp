/*
 * Checks how command-line option groups take their values: from a parse, from their value
 * constructors, or not at all. Command declares the container groups on one CLI11 app, and
 * parseCommandLine fills their fields from a list of arguments. A field stays unfilled until a
 * parse or a value constructor sets it, and reading it earlier throws, so defaults too appear only
 * after a parse. The rows cover spellings, repeats, refused input and the rule against mixing
 * --no-dns with other DNS settings. The last tests cover the machine group, kernel paths and the
 * help text.
 */
#include "Services/ContainerAPIService/Client/FlagDeclaring.h"
#include "Services/ContainerAPIService/Client/MachineManagementFlags.h"
#include "Services/ContainerAPIService/Client/ManagementFlags.h"
#include "Services/ContainerAPIService/Client/ProcessFlags.h"
#include "Services/ContainerAPIService/Client/SettingFlags.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ContainerAPIClient::Flags {
namespace {

using List = std::vector<std::string>;

// One command that embeds every group, as a container command embeds the ones it needs.
struct Command {
    CLI::App app{"A container command", "container"};
    Process process;
    Resource resource;
    Registry registry;
    ImageFetch fetch;
    Logging logging;
    Progress progress;
    Management management;

    // CLI11 throws when an option name is added twice to one app, so building this object already
    // shows that no two of these groups claim the same name.
    Command() {
        process.declare(app);
        resource.declare(app);
        registry.declare(app);
        fetch.declare(app);
        logging.declare(app);
        progress.declare(app);
        management.declare(app);
    }
    void parse(const List& arguments) { parseCommandLine(app, arguments); }
};

TEST(OptionGroupsTest, AnEmptyCommandLineGivesEveryDefault) {
    Command command;
    command.parse({});
    EXPECT_EQ(*command.process.env, List{});
    EXPECT_EQ(*command.process.envFile, List{});
    EXPECT_EQ(*command.process.ulimits, List{});
    // The outer read would throw on an unfilled field. False here therefore means that the parse
    // ran and stored an empty optional, which is a different state from unfilled.
    EXPECT_FALSE(command.process.gid->has_value());
    EXPECT_FALSE(command.process.uid->has_value());
    EXPECT_FALSE(command.process.user->has_value());
    EXPECT_FALSE(command.process.cwd->has_value());
    EXPECT_FALSE(*command.process.interactive);
    EXPECT_FALSE(*command.process.tty);
    EXPECT_FALSE(command.resource.cpus->has_value());
    EXPECT_FALSE(command.resource.memory->has_value());
    EXPECT_EQ(*command.registry.scheme, "auto");
    EXPECT_EQ(*command.fetch.maxConcurrentDownloads, 3);
    EXPECT_FALSE(*command.logging.debug);
    EXPECT_EQ(command.progress.progress->text(), "auto");
    const Management& management = command.management;
    EXPECT_EQ(*management.arch, "arm64");
    EXPECT_EQ(*management.os, "linux");
    EXPECT_EQ(*management.cidfile, "");
    // The lists are walked through pointers to the fields themselves, and the declaration's field
    // name tells which one failed.
    for (const FlagOption<List>* list :
         {&management.capAdd, &management.capDrop, &management.kernelArgs, &management.labels, &management.mounts,
          &management.networks, &management.publishPorts, &management.publishSockets, &management.tmpFs,
          &management.volumes, &management.dns.nameservers, &management.dns.options, &management.dns.searchDomains}) {
        EXPECT_EQ(list->value(), List{}) << list->declaration().field;
    }
    for (const FlagOption<bool>* flag :
         {&management.detach, &management.useInit, &management.dnsDisabled, &management.readOnly, &management.remove,
          &management.rosetta, &management.ssh, &management.virtualization}) {
        EXPECT_FALSE(flag->value()) << flag->declaration().field;
    }
    for (const FlagOption<std::optional<std::string>>* optional :
         {&management.entrypoint, &management.initImage, &management.kernel, &management.name, &management.platform,
          &management.runtime, &management.shmSize, &management.dns.domain}) {
        EXPECT_FALSE(optional->value().has_value()) << optional->declaration().field;
    }
    // Without --no-dns and without DNS settings there is nothing to conflict, so a plain command
    // line passes the check.
    EXPECT_NO_THROW(management.validate());
}

TEST(OptionGroupsTest, FillsFieldsAsTyped) {
    Command command;
    // Mixes short and long names, separate and "=" values, joined flags and repeats in one line,
    // to show that none of them disturbs another.
    command.parse({"-e",
                   "A=1",
                   "--env",
                   "B",
                   "--ulimit",
                   "nofile=1024:2048",
                   "--ulimit",
                   "nproc=64",
                   "--gid",
                   "4294967295",
                   "--cpus",
                   "010",
                   "--memory",
                   "1.5G",
                   "--progress",
                   "plain",
                   "--dns",
                   "10.0.0.2",
                   "--dns",
                   "10.0.0.3,10.0.0.4",
                   "--dns-search",
                   "a",
                   "--dns-search",
                   "b",
                   "--dns-option",
                   "ndots:2",
                   "-l",
                   "a=1",
                   "--label",
                   "b=2",
                   "-l",
                   "a=3",
                   "--rm",
                   "-it",
                   "--scheme=http",
                   "--debug"});
    // Both spellings append to one list, in the order typed.
    EXPECT_EQ(*command.process.env, (List{"A=1", "B"}));
    EXPECT_EQ(*command.process.ulimits, (List{"nofile=1024:2048", "nproc=64"}));
    // 4294967295 is the largest unsigned 32-bit number; one more is refused in the table of bad
    // input further down.
    EXPECT_EQ(command.process.gid->value(), 4294967295U);
    // The leading zero does not make the number octal: "010" is ten, not eight.
    EXPECT_EQ(command.resource.cpus->value(), 10);
    EXPECT_EQ(command.resource.memory->value(), "1.5G");
    EXPECT_EQ(*command.progress.progress, Progress::ProgressType(Progress::ProgressType::Case::plain));
    // A comma does not split a value. Two uses of --dns give two items, and the second keeps both
    // addresses as one text.
    EXPECT_EQ(*command.management.dns.nameservers, (List{"10.0.0.2", "10.0.0.3,10.0.0.4"}));
    EXPECT_EQ(*command.management.dns.searchDomains, (List{"a", "b"}));
    EXPECT_EQ(*command.management.dns.options, List{"ndots:2"});
    // Labels are kept as typed, so a repeated key is not merged here: "a=1" and "a=3" both remain.
    EXPECT_EQ(*command.management.labels, (List{"a=1", "b=2", "a=3"}));
    EXPECT_TRUE(*command.management.remove);
    // "-it" sets both flags, since short flags without values may be joined.
    EXPECT_TRUE(*command.process.interactive);
    EXPECT_TRUE(*command.process.tty);
    EXPECT_EQ(*command.registry.scheme, "http");
    EXPECT_TRUE(*command.logging.debug);
}

TEST(OptionGroupsTest, NamesOfOneFieldFillTheSameValue) {
    // Each spelling gets a new Command, so a value left by the previous one cannot make the check
    // pass.
    for (const List& arguments : {List{"-w", "/srv"}, List{"--workdir", "/srv"}, List{"--cwd", "/srv"}}) {
        Command command;
        command.parse(arguments);
        EXPECT_EQ(command.process.cwd->value(), "/srv") << arguments.front();
    }
    for (const List& arguments : {List{"--rm"}, List{"--remove"}}) {
        Command command;
        command.parse(arguments);
        EXPECT_TRUE(*command.management.remove) << arguments.front();
    }
    for (const List& arguments : {List{"-v", "data:/data"}, List{"--volume", "data:/data"}}) {
        Command command;
        command.parse(arguments);
        EXPECT_EQ(*command.management.volumes, List{"data:/data"}) << arguments.front();
    }
    Command both;
    both.parse({"-v", "a:/a", "--volume", "b:/b", "-e", "A=1", "-e", "B=2"});
    EXPECT_EQ(*both.management.volumes, (List{"a:/a", "b:/b"}));
    EXPECT_EQ(*both.process.env, (List{"A=1", "B=2"}));
    // Zero is a value like any other: the optional is filled with 0 and not left empty.
    Command zero;
    zero.parse({"--cpus", "0"});
    EXPECT_EQ(zero.resource.cpus->value(), 0);
}

TEST(OptionGroupsTest, RefusesWhatTheParserMustNotTake) {
    // The rows stand for limits of the parser: 4294967296 is one too many for 32 bits; hexadecimal
    // and a leading blank are not numbers, though "010" is; names of progress types keep their
    // case; a value joined to a short option, which CLI11 alone would take, is refused, also
    // behind another flag as in "-dp8080"; a single-valued option may not be repeated or stand
    // without its value.
    for (const List& arguments : {
             List{"--gid", "4294967296"},
             List{"--uid", "abc"},
             List{"--cpus", "0x1f"},
             List{"--cpus", " 1"},
             List{"--progress", "PLAIN"},
             List{"--max-concurrent-downloads", "three"},
             List{"-p8080"},
             List{"-dp8080"},
             List{"--name", "a", "--name", "b"},
             List{"--gid"},
         }) {
        Command command;
        // ParseError is the base of CLI11's parsing errors, so a row passes whichever kind of
        // refusal it meets.
        EXPECT_THROW(command.parse(arguments), CLI::ParseError) << arguments.front();
    }
}

TEST(OptionGroupsTest, NoDNSRefusesEveryDNSSetting) {
    Command alone;
    EXPECT_NO_THROW(alone.parse({"--no-dns"}));
    // The empty --dns-domain counts as a setting, because the check asks whether the option was
    // given and not whether its text is empty.
    for (const List& setting :
         {List{"--dns", "1.1.1.1"}, List{"--dns-domain", ""}, List{"--dns-option", "x"}, List{"--dns-search", "y"}}) {
        Command command;
        List arguments = setting;
        arguments.push_back("--no-dns");
        try {
            // The conflict is reported by the parse itself; a command that goes through
            // parseCommandLine needs no separate call to validate.
            command.parse(arguments);
            FAIL() << setting.front();
        } catch (const CLI::ValidationError& error) {
            EXPECT_STREQ(error.what(), "`--no-dns` cannot be used with DNS configuration flags (`--dns`, "
                                       "`--dns-domain`, `--dns-option`, `--dns-search`)");
        }
    }
    Command withoutNoDNS;
    EXPECT_NO_THROW(withoutNoDNS.parse({"--dns-domain", ""}));
}

TEST(OptionGroupsTest, ValueConstructorsNeedNoParse) {
    // The value constructors fill the fields without an app, so they can be read at once.
    const Process process(std::nullopt, {}, {}, std::nullopt, false, false, std::nullopt, {}, std::nullopt);
    EXPECT_EQ(*process.env, List{});
    EXPECT_FALSE(*process.tty);
    EXPECT_EQ(*Registry("http").scheme, "http");
    // The constructor does not check the scheme, and likewise a download count of 0 is stored as
    // given.
    EXPECT_EQ(*Registry("ftp").scheme, "ftp");
    EXPECT_EQ(*ImageFetch(0).maxConcurrentDownloads, 0);
    EXPECT_EQ(Progress::ProgressType::fromText("color")->text(), "color");
    // Text that names no progress type gives an empty result and not an exception; the comparison
    // respects case.
    EXPECT_FALSE(Progress::ProgressType::fromText(""));
    EXPECT_FALSE(Progress::ProgressType::fromText("Auto"));

    // The arguments go by position. The DNS group carries a nameserver and the true right after it
    // disables DNS, which is the conflict validate refuses below.
    const Management management("arm64", {}, {}, "", false, DNS(std::nullopt, {"1.1.1.1"}, {}, {}), true, std::nullopt,
                                std::nullopt, "vmlinux", {}, {}, {}, std::nullopt, {}, "linux", std::nullopt, {}, {},
                                false, false, false, std::nullopt, false, std::nullopt, {}, false, false, {});
    // The path stays relative here, unlike one typed after -k, which the parse makes absolute.
    EXPECT_EQ(management.kernel->value(), "vmlinux");
    EXPECT_THROW(management.validate(), CLI::ValidationError);
}

TEST(OptionGroupsTest, AReadBeforeFillingIsAConfigurationError) {
    // Default construction fills nothing: even the download count, which is 3 after an empty
    // parse, throws when read now. Validate reads the same fields and therefore fails in the same
    // way.
    const Process process;
    const ImageFetch fetch;
    const Management management;
    EXPECT_THROW((void)process.env.value(), ConfigurationError);
    EXPECT_THROW((void)*fetch.maxConcurrentDownloads, ConfigurationError);
    EXPECT_THROW(management.validate(), ConfigurationError);
    try {
        (void)*process.tty;
    } catch (const CLI::Error& error) {
        EXPECT_NE(std::string(error.what()).find("'tty'"), std::string::npos);
    }
}

// The machine group shares its names with the container group, so it stands on a command of its own.
TEST(OptionGroupsTest, MachineManagementFillsFromAParseAndRefusesAnEarlyRead) {
    struct Row {
        List arguments;
        std::string arch;
        std::string os;
        std::optional<std::string> platform;
    };
    // Platform is stored beside architecture and system without overriding them: the third row
    // keeps "riscv64" although its platform says amd64.
    const std::vector<Row> rows = {
        {{}, "arm64", "linux", std::nullopt},
        {{"-a", "amd64", "--os", "freebsd"}, "amd64", "freebsd", std::nullopt},
        {{"--arch", "riscv64", "--platform", "linux/amd64"}, "riscv64", "linux", "linux/amd64"},
    };
    for (const Row& row : rows) {
        CLI::App app("machine create");
        MachineManagement machine;
        machine.declare(app);
        parseCommandLine(app, row.arguments);
        EXPECT_EQ(*machine.arch, row.arch);
        EXPECT_EQ(*machine.os, row.os);
        EXPECT_EQ(*machine.platform, row.platform);
    }
    const MachineManagement unfilled;
    EXPECT_THROW((void)*unfilled.arch, ConfigurationError);
    EXPECT_THROW((void)*unfilled.platform, ConfigurationError);
    // The declared default can be read from the declaration at any time, even while the value
    // itself still throws.
    EXPECT_EQ(unfilled.os.declaration().defaultValue, "linux");
}

class KernelOptionTest : public pallinor::test::TemporaryDirectoryTest {};

TEST_F(KernelOptionTest, MakesTheKernelPathAbsoluteLexically) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tempPath());
    // The folder is read back after the change because the system may spell it differently from
    // tempPath, for example when a link is resolved, and the expected paths must use that
    // spelling.
    const std::string folder = std::filesystem::current_path().string();
    // Only the text of the path counts, as this test creates none of these files. "~" is an
    // ordinary folder name, "./" disappears, a blank stays, and an absolute path is left as it is.
    std::vector<std::pair<std::string, std::string>> rows = {
        {"vmlinux", folder + "/vmlinux"},
        {"~/vmlinux", folder + "/~/vmlinux"},
        {"my kernel/./vmlinux", folder + "/my kernel/vmlinux"},
        {"/opt/k/vmlinux", "/opt/k/vmlinux"},
    };
    std::vector<std::string> stored;
    for (const auto& [text, expected] : rows) {
        Command command;
        command.parse({"-k", text});
        // An absent value becomes "" and shows up as a mismatch in the comparison instead of
        // throwing here.
        stored.push_back(command.management.kernel->value_or(""));
    }
    // The working folder belongs to the whole process, so it is put back before the results are
    // compared and before the temporary folder goes away.
    std::filesystem::current_path(previous);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(stored[index], rows[index].second) << rows[index].first;
    }
}

TEST(OptionGroupsHelpTest, MatchesTheGoldenFile) {
    Command command;
    // If the file cannot be opened, the expected text stays empty and the comparison fails, so a
    // lost golden file does not pass unnoticed.
    std::ifstream golden(std::string(PALLINOR_GOLDEN_DIR) + "/option-groups-help.txt");
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(command.app.help(), expected.str());
}

} // namespace
} // namespace ContainerAPIClient::Flags
