// The readers of the process options: environment option values and files (real files in a temporary folder),
// the merge, the command and user rules, resource limits, labels and capabilities, each on the parsed option groups
// where it reads them.
#include "ParserTestSupport.h"

#include "Services/ContainerAPIService/Client/FlagDeclaring.h"
#include "Services/ContainerAPIService/Client/Parser.h"

#include "support/CaseName.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ContainerAPIClient::test {
namespace {

using ContainerResource::ProcessConfiguration;
using List = std::vector<std::string>;
using User = ProcessConfiguration::User;
using pallinor::test::CaseName;
using pallinor::test::EnvironmentChanges;
using pallinor::test::writeFile;

// What "unlimited", "-1" and the largest 64-bit number are all read as, so the three cannot be
// told apart afterwards.
constexpr std::uint64_t unlimited = UINT64_MAX;

// The process and management groups of one command line, parsed as the command line would.
struct ParsedOptions {
    CLI::App app{"run"};
    Flags::Process process;
    Flags::Management management;

    explicit ParsedOptions(const List& words) {
        // The options have to be declared on the app before the words are parsed, since CLI11
        // knows only what has been added to it.
        process.declare(app);
        management.declare(app);
        Flags::parseCommandLine(app, words);
    }
};

TEST(ParserEnvTest, TakesEntriesWithValuesAndLooksUpBareNames) {
    EnvironmentChanges environment;
    environment.set("HOME", "/home/tester");
    ::unsetenv("PALLINOR_NO_SUCH_VARIABLE");
    // An entry with an equals sign is kept as written, even "B=" without a value and "=c" without
    // a name. A bare name is looked up, so "HOME" becomes "HOME=/home/tester", and a name that is
    // not set is dropped without an error.
    EXPECT_EQ(Parser::env({"A=1", "HOME", "PALLINOR_NO_SUCH_VARIABLE", "B=", "=c"}),
              (List{"A=1", "HOME=/home/tester", "B=", "=c"}));
    // The explicit length of 6 keeps the NUL and the X, which a string made from the literal alone
    // would lose. A lookup that stopped at the NUL would find HOME, which is set above.
    EXPECT_EQ(Parser::env({std::string("HOME\0X", 6)}), List{}) << "a name with NUL names no variable";
}

// One file and what it must give. entries is compared only when refusal is empty, so the rows that
// are refused leave it empty.
struct EnvFileRow {
    const char* name;
    std::string contents;
    List entries;
    std::string refusal; // "" when the file reads
};

class ParserEnvFileTest : public ::testing::TestWithParam<EnvFileRow> {
protected:
    // GoogleTest builds a new fixture object for each row, so no row sees the file that another
    // one wrote.
    pallinor::test::TemporaryDirectory folder;
    EnvironmentChanges environment;
};

TEST_P(ParserEnvFileTest, ReadsTheFile) {
    // Rows with bare names rely on one variable that is set and one that is not, so both are fixed
    // here whatever environment the tests are started in.
    environment.set("PALLINOR_SET", "from host");
    ::unsetenv("PALLINOR_UNSET");
    const std::string path = (folder.path() / "vars.env").string();
    writeFile(path, GetParam().contents);
    if (GetParam().refusal.empty()) {
        EXPECT_EQ(Parser::envFile(path), GetParam().entries);
    } else {
        EXPECT_EQ(invalidArgumentMessage([&] { Parser::envFile(path); }), GetParam().refusal);
    }
}

// Whitespace before a name is skipped, but a value is literal: its trailing blank, its quotes and
// a # after it all stay. A bare name that is not set leaves no entry. Lines also end at a vertical
// tab and at Unicode line breaks, which is why the third row gives four entries. Whitespace inside
// a name is refused, with or without a value. The names after byte escapes are K to N because a
// hexadecimal digit there would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, ParserEnvFileTest,
    ::testing::Values(EnvFileRow{"comments_blanks_literal_values",
                                 "  # a comment\n\nX=a b \nPALLINOR_SET\nPALLINOR_UNSET\nZ=1=2\nQ=\"quoted\" # kept\n",
                                 {"X=a b ", "PALLINOR_SET=from host", "Z=1=2", "Q=\"quoted\" # kept"},
                                 ""},
                      EnvFileRow{"crlf_lines_leave_no_carriage_return", "A=1\r\nB=2\r\n\r\n", {"A=1", "B=2"}, ""},
                      EnvFileRow{"unicode_breaks_and_leading_space",
                                 "\t\xC2\xA0K=v\xE2\x80\xA8L=w\x0BM=x\xC2\x85N=y",
                                 {"K=v", "L=w", "M=x", "N=y"},
                                 ""},
                      EnvFileRow{"second_equals_sign_starts_the_value", "D==1\n", {"D==1"}, ""},
                      EnvFileRow{"empty_value", "E=\n", {"E="}, ""}, EnvFileRow{"empty_file", "", {}, ""},
                      EnvFileRow{"blank_inside_name", "   FOO BAR=1\n", {}, "variable 'FOO BAR' contains whitespaces"},
                      EnvFileRow{"tab_inside_bare_name", "FOO\tBAR\n", {}, "variable 'FOO\tBAR' contains whitespaces"},
                      EnvFileRow{"no_name", "  =1\n", {}, "no variable name on line '=1'"}),
    CaseName());

class ParserEnvFileErrorTest : public pallinor::test::TemporaryDirectoryTest {};

TEST_F(ParserEnvFileErrorTest, RefusesAnUnreadableFileWithItsCauseAndBytesThatAreNotUTF8) {
    const std::string missing = (tempPath() / "missing.env").string();
    try {
        Parser::envFile(missing);
        FAIL() << "a missing file read";
    } catch (const Cofferly::ContainerRuntimeError& error) {
        EXPECT_EQ(error.message(), "failed to read envfile at " + missing);
        ASSERT_TRUE(error.cause());
        // An exception_ptr cannot be examined directly, so the cause is thrown again to check its
        // type.
        EXPECT_THROW(std::rethrow_exception(error.cause()), std::system_error);
    }
    // A folder exists but cannot be read as a file, and it gets the same message as a missing
    // path.
    EXPECT_EQ(invalidArgumentMessage([&] { Parser::envFile(tempPath().string()); }),
              "failed to read envfile at " + tempPath().string());

    const std::string latin1 = (tempPath() / "latin1.env").string();
    // The byte E9 opens a sequence of several bytes in UTF-8 and the newline does not continue it,
    // so the file is not valid UTF-8.
    writeFile(latin1, "NAME=caf\xE9\n");
    EXPECT_EQ(invalidArgumentMessage([&] { Parser::envFile(latin1); }),
              "env file " + latin1 + " contains invalid utf8 bytes");
}

TEST_F(ParserEnvFileErrorTest, ReadsARelativePathAgainstTheWorkingDirectory) {
    writeFile(tempPath() / "relative.env", "R=1\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tempPath());
    const List entries = Parser::envFile("relative.env");
    // The working directory belongs to the whole process, so it is put back before the result is
    // checked and before other tests run.
    std::filesystem::current_path(previous);
    EXPECT_EQ(entries, List{"R=1"});
}

TEST_F(ParserEnvFileErrorTest, MergesOptionsOverFilesOverTheImage) {
    EnvironmentChanges environment;
    environment.set("PALLINOR_FROM_HOST", "h");
    const std::string first = (tempPath() / "first.env").string();
    const std::string second = (tempPath() / "second.env").string();
    writeFile(first, "PATH=/opt\nFILE=1\n");
    writeFile(second, "FILE=2\n");
    // Later sources replace earlier ones by name: PATH goes from /usr/bin to /opt to /x, and FILE
    // from 1 to 2 to the option's value. A replaced entry keeps the place where its name first
    // appeared, so FILE, first seen in a file, stands before PALLINOR_FROM_HOST although the
    // options give them the other way round. The image's "NO_VALUE" has no equals sign and is
    // dropped, not looked up.
    const List merged = Parser::allEnv({"PATH=/usr/bin", "IMAGE=i", "NO_VALUE"}, {first, second},
                                       {"PATH=/x", "PALLINOR_FROM_HOST", "FILE==3"});
    // "FILE==3" is named FILE: its second "=" starts the value.
    EXPECT_EQ(merged, (List{"PATH=/x", "IMAGE=i", "FILE==3", "PALLINOR_FROM_HOST=h"}));
    // One file that cannot be read refuses the whole merge, with the message envFile gives.
    EXPECT_EQ(invalidArgumentMessage([&] { Parser::allEnv({}, {(tempPath() / "none").string()}, {}); }),
              "failed to read envfile at " + (tempPath() / "none").string());
}

// An image configuration with just an entrypoint and a cmd. nullopt means the image does not name
// the part, while an empty list means it names one without words; the table below expects both to
// be skipped.
Cofferly::OCIExecConfig image(std::optional<List> entrypoint, std::optional<List> cmd) {
    Cofferly::OCIExecConfig config;
    config.entrypoint = std::move(entrypoint);
    config.cmd = std::move(cmd);
    return config;
}

// One command line with an image, and the command it must build. config is nullopt when there is
// no image configuration at all.
struct CommandRow {
    const char* name;
    List words; // options, then the arguments after the image
    std::optional<Cofferly::OCIExecConfig> config;
    List command; // executable and arguments; empty when refused
};

class ParserCommandTest : public ::testing::TestWithParam<CommandRow> {};

TEST_P(ParserCommandTest, BuildsTheCommand) {
    List options = GetParam().words;
    List arguments;
    // The test itself splits the words at the first "--": what comes before is parsed as options
    // and what comes after is handed to Parser::process as arguments. The arguments have to be
    // copied before the erase, which removes them from options and invalidates the iterator.
    // Without a "--" there are no arguments.
    const auto dashes = std::find(options.begin(), options.end(), "--");
    if (dashes != options.end()) {
        arguments.assign(dashes + 1, options.end());
        options.erase(dashes, options.end());
    }
    const ParsedOptions parsed(options);
    if (GetParam().command.empty()) {
        EXPECT_EQ(invalidArgumentMessage(
                      [&] { Parser::process(arguments, parsed.process, parsed.management, GetParam().config); }),
                  "command/entrypoint not specified for container process");
        return;
    }
    const ProcessConfiguration process =
        Parser::process(arguments, parsed.process, parsed.management, GetParam().config);
    // The executable and its arguments are joined again, so a row can state the command as one
    // list.
    List command{process.executable};
    command.insert(command.end(), process.arguments.begin(), process.arguments.end());
    EXPECT_EQ(command, GetParam().command);
}

// The command starts with the --entrypoint option, else with the image's entrypoint, and goes on
// with the arguments, else with the image's cmd. The option also drops the image's cmd, so "sh"
// over /init with "-c x" runs "sh" alone. An empty option or list counts as absent, and the first
// word that remains is the executable: a cmd of "run" alone runs "run". The option is one word and
// is not split at blanks, so "/bin/my tool" is a single executable.
INSTANTIATE_TEST_SUITE_P(
    Table, ParserCommandTest,
    ::testing::Values(
        CommandRow{
            "entrypoint_option_drops_the_image_cmd", {"--entrypoint", "sh"}, image({{"/init"}}, {{"-c", "x"}}), {"sh"}},
        CommandRow{"image_entrypoint_and_cmd", {}, image({{"/init"}}, {{"run"}}), {"/init", "run"}},
        CommandRow{
            "arguments_replace_the_cmd", {"--", "echo", "hi"}, image({{"/init"}}, {{"run"}}), {"/init", "echo", "hi"}},
        CommandRow{"arguments_follow_the_entrypoint_option",
                   {"--entrypoint", "sh", "--", "-c", "true"},
                   image(std::nullopt, {{"x"}}),
                   {"sh", "-c", "true"}},
        CommandRow{"entrypoint_option_is_one_word", {"--entrypoint", "/bin/my tool"}, std::nullopt, {"/bin/my tool"}},
        CommandRow{
            "empty_entrypoint_option_counts_as_absent", {"--entrypoint", ""}, image(std::nullopt, {{"run"}}), {"run"}},
        CommandRow{"empty_image_entrypoint_is_skipped", {}, image(List{}, {{"run"}}), {"run"}},
        CommandRow{"no_image_configuration", {"--", "ls"}, std::nullopt, {"ls"}},
        CommandRow{"nothing_to_run", {}, image(List{}, List{}), {}},
        CommandRow{"entrypoint_option_empty_and_nothing_else", {"--entrypoint", ""}, std::nullopt, {}}),
    CaseName());

TEST(ParserProcessTest, FillsTheRestFromTheOptionsAndTheImage) {
    Cofferly::OCIExecConfig config = image(std::nullopt, {{"run"}});
    config.env = List{"IMAGE=1"};
    config.workingDir = "/app";
    config.user = "app";

    const ParsedOptions none(List{});
    // No option is given, so the command, environment, folder and user all come from the image.
    const ProcessConfiguration fromImage = Parser::process({}, none.process, none.management, config);
    EXPECT_EQ(fromImage.environment, List{"IMAGE=1"});
    EXPECT_EQ(fromImage.workingDirectory, "/app");
    EXPECT_EQ(fromImage.user, User::raw("app"));
    EXPECT_FALSE(fromImage.terminal);
    EXPECT_TRUE(fromImage.supplementalGroups.empty());
    EXPECT_TRUE(fromImage.rlimits.empty());

    // Each option here meets a value or a default from the image side. The empty -w still replaces
    // /app, IMAGE=2 replaces IMAGE=1, and --gid without --uid leaves the image's user in place and
    // adds 50 as a supplemental group.
    const ParsedOptions options(List{"-t", "-w", "", "-e", "IMAGE=2", "--gid", "50", "--ulimit", "nproc=64"});
    const ProcessConfiguration fromOptions = Parser::process({}, options.process, options.management, config);
    EXPECT_EQ(fromOptions.environment, List{"IMAGE=2"});
    EXPECT_EQ(fromOptions.workingDirectory, "") << "an empty --cwd counts as given";
    EXPECT_TRUE(fromOptions.terminal);
    EXPECT_EQ(fromOptions.user, User::raw("app"));
    EXPECT_EQ(fromOptions.supplementalGroups, std::vector<std::uint32_t>{50});
    ASSERT_EQ(fromOptions.rlimits.size(), 1U);
    EXPECT_EQ(fromOptions.rlimits[0].limit, "RLIMIT_NPROC");

    // With neither options nor an image, the process starts in / as user 0 and group 0.
    const ProcessConfiguration withoutImage = Parser::process({"ls"}, none.process, none.management, std::nullopt);
    EXPECT_EQ(withoutImage.workingDirectory, "/");
    EXPECT_EQ(withoutImage.user, User::id(0, 0));

    // These flags were never declared or parsed. They are refused with an error and not read as if
    // the user had given no options.
    const Flags::Process unfilled;
    EXPECT_THROW(Parser::process({"ls"}, unfilled, none.management, std::nullopt), Flags::ConfigurationError);
}

TEST(ParserUserTest, FollowsTheFirstRuleThatApplies) {
    struct Row {
        const char* name;
        std::optional<std::string> user;
        std::optional<std::uint32_t> uid;
        std::optional<std::uint32_t> gid;
        User expected;
        std::vector<std::uint32_t> groups;
    };
    // The user that applies when the options name none; a gid alone does not replace it.
    const User fallback = User::raw("image-user");
    // The rules in order: a user text that is not empty, then uid with gid, then uid alone, then
    // the default. The user text "1000:50" stays one raw text, while uid 1000 with gid 50 becomes
    // an id pair. Only a gid without a uid or user text ends up in groups; next to a user text it
    // is dropped. The largest uid is an ordinary value and does not mean "not given".
    const std::vector<Row> rows = {
        {"user text wins over ids", "nobody", 1000, 50, User::raw("nobody"), {}},
        {"user text is not parsed", "1000:50", std::nullopt, std::nullopt, User::raw("1000:50"), {}},
        {"empty user text counts as absent", "", 1000, 50, User::id(1000, 50), {}},
        {"uid alone is raw decimal", std::nullopt, 1000, std::nullopt, User::raw("1000"), {}},
        {"uid and gid", std::nullopt, 1000, 50, User::id(1000, 50), {}},
        {"gid alone joins the default user", std::nullopt, std::nullopt, 50, fallback, {50}},
        {"nothing gives the default user", std::nullopt, std::nullopt, std::nullopt, fallback, {}},
        {"largest uid", std::nullopt, UINT32_MAX, std::nullopt, User::raw("4294967295"), {}},
    };
    for (const Row& row : rows) {
        const Parser::UserAndGroups result = Parser::user(row.user, row.uid, row.gid, fallback);
        EXPECT_EQ(result.user, row.expected) << row.name;
        EXPECT_EQ(result.groups, row.groups) << row.name;
    }
}

// One ulimit text and its outcome. A refused row has an empty limit, its zeros for soft and hard
// are not looked at, and refusal holds the whole message.
struct RlimitRow {
    const char* name;
    std::string text;
    std::string limit; // "" when refused
    std::uint64_t soft;
    std::uint64_t hard;
    std::string refusal;
};

class ParserRlimitTest : public ::testing::TestWithParam<RlimitRow> {};

TEST_P(ParserRlimitTest, ReadsOneLimit) {
    const RlimitRow& row = GetParam();
    if (row.limit.empty()) {
        EXPECT_EQ(invalidArgumentMessage([&] { Parser::rlimit(row.text); }), row.refusal);
        return;
    }
    const ProcessConfiguration::Rlimit limit = Parser::rlimit(row.text);
    EXPECT_EQ(limit.limit, row.limit);
    EXPECT_EQ(limit.soft, row.soft);
    EXPECT_EQ(limit.hard, row.hard);
}

// The accepted types in the order the refusal lists them, which is alphabetical, so a new type has
// to go in at its place in both.
const std::string validTypes =
    "core, cpu, data, fsize, locks, memlock, msgqueue, nice, nofile, nproc, rss, rtprio, rttime, sigpending, stack";

// A single value sets both limits. Empty pieces are dropped, so ":1024" is one value and "::" is
// none. The split is at the first colon only: "1:2:3" leaves "2:3" as the hard limit, which is no
// number. Likewise the first equals sign ends the type, so "nofile==1024" has the value "=1024".
// -1 means unlimited but -2 is refused, and 18446744073709551616, which is 2^64, is refused rather
// than wrapped to 0. The type may be in any case, and messages show it in lower case.
INSTANTIATE_TEST_SUITE_P(
    Table, ParserRlimitTest,
    ::testing::Values(
        RlimitRow{"soft_and_hard_upper_case_type", "NOFILE=1024:2048", "RLIMIT_NOFILE", 1024, 2048, ""},
        RlimitRow{"unlimited", "nofile=unlimited", "RLIMIT_NOFILE", unlimited, unlimited, ""},
        RlimitRow{"minus_one_and_blanks", "stack= -1 :Unlimited", "RLIMIT_STACK", unlimited, unlimited, ""},
        RlimitRow{"empty_soft_piece_is_dropped", "nofile=:1024", "RLIMIT_NOFILE", 1024, 1024, ""},
        RlimitRow{"plus_sign", "core=+0", "RLIMIT_CORE", 0, 0, ""},
        RlimitRow{"largest_value", "cpu=18446744073709551615", "RLIMIT_CPU", unlimited, unlimited, ""},
        RlimitRow{"soft_above_hard", "nofile=2048:1024", "", 0, 0,
                  "ulimit 'nofile' soft limit (2048) cannot exceed hard limit (1024)"},
        RlimitRow{"no_value", "nofile", "", 0, 0, "invalid ulimit format 'nofile': expected <type>=<soft>[:<hard>]"},
        RlimitRow{"empty_value", "nofile=", "", 0, 0,
                  "invalid ulimit format 'nofile=': expected <type>=<soft>[:<hard>]"},
        RlimitRow{"only_colons", "nofile=::", "", 0, 0,
                  "invalid ulimit format 'nofile=::': expected <type>=<soft>[:<hard>]"},
        RlimitRow{"unknown_type_lower_cased", "NoSuch=1", "", 0, 0,
                  "unsupported ulimit type 'nosuch': valid types are " + validTypes},
        RlimitRow{"negative_value", "nofile=-2", "", 0, 0,
                  "invalid ulimit value '-2' for 'nofile': must be a non-negative integer or 'unlimited'"},
        RlimitRow{"second_equals_sign_stays_in_the_value", "nofile==1024", "", 0, 0,
                  "invalid ulimit value '=1024' for 'nofile': must be a non-negative integer or 'unlimited'"},
        RlimitRow{"third_piece_goes_to_hard", "NOFILE=1:2:3", "", 0, 0,
                  "invalid ulimit value '2:3' for 'nofile': must be a non-negative integer or 'unlimited'"},
        RlimitRow{"beyond_sixty_four_bits", "nofile=18446744073709551616", "", 0, 0,
                  "invalid ulimit value '18446744073709551616' for 'nofile': must be a non-negative integer or "
                  "'unlimited'"}),
    CaseName());

TEST(ParserRlimitsTest, KeepsTheOrderAndNamesADuplicateAsTheSecondTextWroteIt) {
    const std::vector<ProcessConfiguration::Rlimit> limits = Parser::rlimits({"nproc=64", "core=0", "nofile=1:2"});
    ASSERT_EQ(limits.size(), 3U);
    EXPECT_EQ(limits[0].limit, "RLIMIT_NPROC");
    EXPECT_EQ(limits[1].limit, "RLIMIT_CORE");
    EXPECT_EQ(limits[2].limit, "RLIMIT_NOFILE");
    // NOFILE and nofile are the same type. The message repeats the second text's spelling, unlike
    // the other refusals, which lower-case the type.
    EXPECT_EQ(invalidArgumentMessage([] {
                  Parser::rlimits({"nofile=1", "NOFILE=2"});
              }),
              "duplicate ulimit type: NOFILE");
    // The value is read before the type is compared with the earlier ones, so a bad value is
    // reported even where the type is a duplicate.
    EXPECT_EQ(invalidArgumentMessage([] {
                  Parser::rlimits({"nofile=1", "NoFile=x"});
              }),
              "invalid ulimit value 'x' for 'nofile': must be a non-negative integer or 'unlimited'");
}

TEST(ParserLabelsTest, ReadsKeysAndValuesWithTheLastOneWinning) {
    // "a" and "b=" both give an empty value, and the later "c=e" replaces "c=d". Empty pieces
    // between equals signs are dropped, so "f==g" is f with the value g, whereas the environment
    // readers keep the second sign in the value.
    EXPECT_EQ(Parser::labels({"a", "b=", "c=d", "c=e", "f==g"}),
              (std::map<std::string, std::string>{{"a", ""}, {"b", ""}, {"c", "e"}, {"f", "g"}}));
    EXPECT_EQ(invalidArgumentMessage([] { Parser::labels({"a=1", ""}); }), "label cannot be an empty string");
    // Three pieces are one too many for a key and a value, and "==" leaves no piece to be the key.
    EXPECT_EQ(invalidArgumentMessage([] { Parser::labels({"a=b=c"}); }), "invalid label format a=b=c");
    EXPECT_EQ(invalidArgumentMessage([] { Parser::labels({"=="}); }), "invalid label format ==");
}

TEST(ParserCapabilitiesTest, UpperCasesAndPrefixesAcceptedNames) {
    // Names are upper-cased and get the CAP_ prefix if they lack it, except ALL, which stays bare.
    // The order is kept and so are duplicates: net_raw is given twice and comes back twice.
    const Parser::Capabilities result =
        Parser::capabilities({"net_raw", "all", "Cap_Sys_Admin", "net_raw"}, {"CAP_CHOWN", "checkpoint_restore"});
    EXPECT_EQ(result.capAdd, (List{"CAP_NET_RAW", "ALL", "CAP_SYS_ADMIN", "CAP_NET_RAW"}));
    EXPECT_EQ(result.capDrop, (List{"CAP_CHOWN", "CAP_CHECKPOINT_RESTORE"}));
    // The added name is good, so the refusal comes from the dropped one. The message shows the
    // name upper-cased but without a prefix it did not have.
    EXPECT_EQ(invalidArgumentMessage([] { Parser::capabilities({"net_raw"}, {"fly"}); }),
              "unknown Linux capability 'FLY'");
    // The prefix on its own names no capability.
    EXPECT_EQ(invalidArgumentMessage([] { Parser::capabilities({"CAP_"}, {}); }), "unknown Linux capability 'CAP_'");
}

TEST(ParserBoolTest, ReadsTheShortAndLongWordsInAnyCase) {
    EXPECT_EQ(Parser::parseBool("T"), true);
    EXPECT_EQ(Parser::parseBool("False"), false);
    // A word that is not known gives nullopt and no error, so the caller decides whether to refuse
    // it.
    EXPECT_EQ(Parser::parseBool("yes"), std::nullopt);
}

} // namespace
} // namespace ContainerAPIClient::test
