/*
 * Checks the parsers that turn the text of docker run options into numbers, JSON records and
 * key-value pairs. The number and record parsers run from tables whose rows hold a parser, its
 * input and the expected result, with nullopt where the text gives nothing. The other tests cover
 * environment entries, merging rows into a map, reading files of key=value lines and splitting
 * ports. Some of them write real files to a temporary folder, and one changes the process
 * environment.
 */
#include "app/docker/DockerRunValueParsers.h"

#include "support/CapturedLog.h"
#include "support/CaseName.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>

#include <fstream>

namespace pallinor {
namespace {

namespace P = DockerRunValueParsers;
using ::testing::ElementsAre;
using ::testing::Pair;

struct NumberRow {
    const char* name;
    // A plain function pointer, so one table can mix parsers for sizes, durations, CPUs and GPUs
    // as long as they share this signature.
    std::optional<std::int64_t> (*parse)(std::string_view);
    const char* text;
    std::optional<std::int64_t> expected;
};

class DockerRunNumberParsersTest : public ::testing::TestWithParam<NumberRow> {};

TEST_P(DockerRunNumberParsersTest, Converts) {
    EXPECT_EQ(GetParam().parse(GetParam().text), GetParam().expected);
}

// The 64-bit type matters: 2 * giB is 2147483648, one more than a 32-bit int can hold.
constexpr std::int64_t giB = 1LL << 30;
// Sizes count in steps of 1024, so "1k" is 1024, and neither B nor E is a unit. Durations take
// fractions and exponents: "1.5m" is 1.5 times 60 seconds, or 90,000,000,000 ns, and "1E3" is 1000
// seconds because no unit means seconds. The unit "ms" has to be recognised before "s", or "250ms"
// would leave "250m" as its number. A result beyond 64 bits gives nothing, also when only the
// multiplication goes too far.
const NumberRow numberRows[] = {
    {"size_k_lower", P::parseSizeToBytes, "1k", 1024},
    {"size_g", P::parseSizeToBytes, "2G", 2 * giB},
    {"size_mib_suffix_unread", P::parseSizeToBytes, "512MiB", 512LL << 20},
    {"size_plain", P::parseSizeToBytes, "100", 100},
    {"size_negative", P::parseSizeToBytes, "-1G", -giB},
    {"size_b_is_no_unit", P::parseSizeToBytes, "100B", std::nullopt},
    {"size_e_is_no_unit", P::parseSizeToBytes, "1E3", std::nullopt},
    {"size_unit_alone", P::parseSizeToBytes, "K", std::nullopt},
    {"size_fraction", P::parseSizeToBytes, "1.5G", std::nullopt},
    {"size_arabic_digits", P::parseSizeToBytes, "\u0665\u0661\u0662M", std::nullopt},
    {"size_overflows_after_unit", P::parseSizeToBytes, "99999999999G", std::nullopt},
    {"size_overflows_alone", P::parseSizeToBytes, "9223372036854775808", std::nullopt},
    {"size_blank_inside", P::parseSizeToBytes, "512 M", std::nullopt},
    {"duration_seconds", P::parseDurationToNanoseconds, "30s", 30'000'000'000},
    {"duration_fraction_minutes", P::parseDurationToNanoseconds, "1.5m", 90'000'000'000},
    {"duration_ms_before_s", P::parseDurationToNanoseconds, "250ms", 250'000'000},
    {"duration_hours", P::parseDurationToNanoseconds, "2h", 7'200'000'000'000},
    {"duration_no_unit_is_seconds", P::parseDurationToNanoseconds, "10", 10'000'000'000},
    {"duration_half_second", P::parseDurationToNanoseconds, "0.5s", 500'000'000},
    {"duration_exponent", P::parseDurationToNanoseconds, "1E3", 1'000'000'000'000},
    {"duration_compound", P::parseDurationToNanoseconds, "1m30s", std::nullopt},
    {"duration_upper_case_unit", P::parseDurationToNanoseconds, "5S", std::nullopt},
    {"duration_letters", P::parseDurationToNanoseconds, "abc", std::nullopt},
    {"duration_infinite", P::parseDurationToNanoseconds, "inf", std::nullopt},
    {"duration_overflows", P::parseDurationToNanoseconds, "1e300h", std::nullopt},
    {"cpus_fraction", P::parseNanoCpus, "1.5", 1'500'000'000},
    {"cpus_quarter", P::parseNanoCpus, "0.25", 250'000'000},
    {"cpus_comma_is_no_decimal", P::parseNanoCpus, "1,5", std::nullopt},
    {"cpus_product_overflows", P::parseNanoCpus, "9300000000", std::nullopt},
    {"cpus_not_a_number", P::parseNanoCpus, "nan", std::nullopt},
    {"gpus_all", P::parseGPUCount, "all", -1},
    {"gpus_count", P::parseGPUCount, "2", 2},
    {"gpus_other_syntax", P::parseGPUCount, "device=0", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(DockerRun, DockerRunNumberParsersTest, ::testing::ValuesIn(numberRows), test::CaseName());

TEST(DockerRunDecimalTextTest, WholeTextWithoutLeadingBlanks) {
    // The whole text has to be a number: a comma or a blank at either end gives nothing, so a
    // caller must trim first. Hexadecimal is read as well, "0x10" as 16.
    EXPECT_EQ(P::parseDecimalText("1.5"), 1.5);
    EXPECT_EQ(P::parseDecimalText("1,5"), std::nullopt);
    EXPECT_EQ(P::parseDecimalText(" 1.5"), std::nullopt);
    EXPECT_EQ(P::parseDecimalText("1.5 "), std::nullopt);
    EXPECT_EQ(P::parseDecimalText("0x10"), 16.0);
    EXPECT_EQ(P::parseDecimalText(""), std::nullopt);
}

TEST(DockerRunEnvEntryTest, KeysTrimmedAndKeyOnlyFromTheProcess) {
    // The guard is made before the variable is removed, so the test begins without it whatever the
    // process had set.
    const test::ScopedEnvironment variable("PALLINOR_RUN_ENTRY");
    ::unsetenv("PALLINOR_RUN_ENTRY");
    // The key is trimmed, but the value keeps its blanks. An empty value still gets its '=', while
    // an entry with a blank key gives nothing.
    EXPECT_EQ(P::formattedEnvEntry({" A ", " v ", false}), "A= v ");
    EXPECT_EQ(P::formattedEnvEntry({"A", "", false}), "A=");
    EXPECT_EQ(P::formattedEnvEntry({" ", "v", false}), std::nullopt);
    // The third field asks for the key alone. With the variable unset, the name goes out without
    // '='.
    EXPECT_EQ(P::formattedEnvEntry({"PALLINOR_RUN_ENTRY", "", true}), "PALLINOR_RUN_ENTRY");
    ::setenv("PALLINOR_RUN_ENTRY", "from-app", 1);
    // The third field is false here, and the value "<KeyOnly>" has the same effect. Now that the
    // variable is set, its value is taken from the process.
    EXPECT_EQ(P::formattedEnvEntry({"PALLINOR_RUN_ENTRY", "<KeyOnly>", false}), "PALLINOR_RUN_ENTRY=from-app");
}

TEST(DockerRunMergeKeyValuesTest, LastRowWinsAndNothingTrimmedInside) {
    Json map = {{"kept", "x"}, {"a", "0"}};
    // Rows are split at the first '=', so "a2=b=c" has the value "b=c". "k2" and the empty row
    // have no '=' and are skipped, while "=v" is kept under an empty key. Blanks at the ends of a
    // row go, but those next to the '=' stay, which gives "s " and " t". Keys already in the map
    // stay unless a row names them.
    P::mergeKeyValues({"a=1", "a=2", "=v", "k=", "k2", "a2=b=c", " s = t ", ""}, true, map);
    EXPECT_EQ(map, (Json{{"kept", "x"}, {"a", "2"}, {"", "v"}, {"k", ""}, {"a2", "b=c"}, {"s ", " t"}}));
    Json untouched = Json::object();
    // With false as the second argument the rows are ignored and the map stays as it was.
    P::mergeKeyValues({"a=1"}, false, untouched);
    EXPECT_TRUE(untouched.empty());
}

TEST(DockerRunKeyValueFileTest, SkipsCommentsBlanksAndLinesWithoutEquals) {
    test::TemporaryDirectory folder;
    const std::string path = (folder.path() / "labels").string();
    // The last line has no line break and still counts.
    std::ofstream(path) << "# comment\n\n   \n  a=1  \nnoequals\nb==2\na=3";
    test::CapturedLog log;
    // The result is a list in file order, not a map: both entries for "a" are kept, and choosing
    // between them is left to whoever merges them.
    EXPECT_THAT(P::readKeyValueLines(path, log.logger()), ElementsAre(Pair("a", "1"), Pair("b", "=2"), Pair("a", "3")));
    EXPECT_TRUE(P::isReadableTextFile(path));

    const std::string invalid = (folder.path() / "latin1").string();
    std::ofstream(invalid) << "a=caf\xE9\n";
    // Three ways to fail, with the same outcome: bytes that are not UTF-8, a path that does not
    // exist, and a folder.
    for (const std::string& unreadable : {invalid, (folder.path() / "missing").string(), folder.path().string()}) {
        EXPECT_TRUE(P::readKeyValueLines(unreadable, log.logger()).empty()) << unreadable;
        EXPECT_FALSE(P::isReadableTextFile(unreadable)) << unreadable;
    }
    log.logger().flush();
    // Three lines for six calls: reading logs a failure, while asking whether a file is readable
    // logs nothing.
    EXPECT_THAT(log.lines(),
                ElementsAre("[DockerRunOptions] Failed to read file at " + invalid,
                            "[DockerRunOptions] Failed to read file at " + folder.path().string() + "/missing",
                            "[DockerRunOptions] Failed to read file at " + folder.path().string()));
}

TEST(DockerRunReadableFileTest, AnswerFollowsAChangedFile) {
    test::TemporaryDirectory folder;
    const std::string path = (folder.path() / "env").string();
    std::ofstream(path) << "A=1\n";
    EXPECT_TRUE(P::isReadableTextFile(path));
    // Opening replaces the old content, and the stream closes at the end of the statement, so the
    // new bytes are in the file before the next check. An answer remembered by path alone would
    // still be true here.
    std::ofstream(path) << "A=\xFF\xFF\n";
    EXPECT_FALSE(P::isReadableTextFile(path));
}

TEST(DockerRunPortParsersTest, ExposeAndPublish) {
    const auto expose = [](std::string_view text) {
        const auto port = P::splitPortProtocol(text);
        return port ? port->port + "/" + port->proto : std::string("nothing");
    };
    // A missing or empty protocol becomes tcp, so "80" and "80/" give the same port. Slashes in
    // front are skipped, and a text of slashes alone has no port.
    EXPECT_EQ(expose("80"), "80/tcp");
    EXPECT_EQ(expose("53/udp"), "53/udp");
    EXPECT_EQ(expose("80/"), "80/tcp");
    EXPECT_EQ(expose("//80/udp"), "80/udp");
    EXPECT_EQ(expose("/"), "nothing");

    const auto publish = [](std::string_view text) {
        const auto port = P::parsePublish(text);
        if (!port) {
            return std::string("nothing");
        }
        return port->hostIP.value_or("-") + "|" + port->hostPort.value_or("-") + "|" + port->containerPort + "/" +
               port->proto;
    };
    EXPECT_EQ(publish("8080:80"), "-|8080|80/tcp");
    EXPECT_EQ(publish("127.0.0.1:8080:80/udp"), "127.0.0.1|8080|80/udp");
    EXPECT_EQ(publish("127.0.0.1::80"), "127.0.0.1||80/tcp");
    EXPECT_EQ(publish("80:"), "nothing");
    EXPECT_EQ(publish("[::1]:8080:80"), "-|-|80/tcp");
    EXPECT_EQ(publish("80"), "-|-|80/tcp");
}

struct RecordRow {
    const char* name;
    std::optional<Json> (*parse)(std::string_view);
    const char* text;
    std::optional<Json> expected;
};

class DockerRunRecordParsersTest : public ::testing::TestWithParam<RecordRow> {};

TEST_P(DockerRunRecordParsersTest, Converts) {
    EXPECT_EQ(GetParam().parse(GetParam().text), GetParam().expected);
}

// Fixes the name of the value key, so that a parser with two arguments fits the one-argument
// pointer in the rows.
std::optional<Json> weight(std::string_view text) {
    return P::parsePathValuePair(text, "Weight");
}

// The parsers take more than the form checks do. A mount may use "dst" and lack a source, but
// without a type it gives nothing. A ulimit with one limit, or with three pieces, uses the soft
// limit for both. A path is split from its number at the last colon, so "/dev/a:b:7" is the path
// "/dev/a:b" with weight 7. "on-failure:x" keeps the policy name and drops the count. "10mb"
// becomes 10 times 1024 squared, or 10485760.
const RecordRow recordRows[] = {
    {"mount_full", P::parseMount, "type=bind,source=/a,target=/b,readonly",
     Json{{"Type", "bind"}, {"Source", "/a"}, {"Target", "/b"}, {"ReadOnly", true}}},
    {"mount_volume_without_source", P::parseMount, "type=volume,dst=/data",
     Json{{"Type", "volume"}, {"Target", "/data"}}},
    {"mount_without_type", P::parseMount, "source=/a,target=/b", std::nullopt},
    {"mount_blank_after_comma", P::parseMount, "type=bind, target=/b", std::nullopt},
    {"mount_ro_ignored_readonly_false", P::parseMount, "type=tmpfs,target=/t,ro,readonly=false",
     Json{{"Type", "tmpfs"}, {"Target", "/t"}, {"ReadOnly", false}}},
    {"ulimit_soft_hard", P::parseUlimit, "nofile=1024:2048", Json{{"Name", "nofile"}, {"Soft", 1024}, {"Hard", 2048}}},
    {"ulimit_soft_only", P::parseUlimit, "nofile=1024", Json{{"Name", "nofile"}, {"Soft", 1024}, {"Hard", 1024}}},
    {"ulimit_three_pieces", P::parseUlimit, "nofile=1:2:3", Json{{"Name", "nofile"}, {"Soft", 1}, {"Hard", 1}}},
    {"ulimit_not_numeric", P::parseUlimit, "nofile=x", std::nullopt},
    {"device_default_permissions", P::parseDevice, "/dev/sda:/dev/xvda",
     Json{{"PathOnHost", "/dev/sda"}, {"PathInContainer", "/dev/xvda"}, {"CgroupPermissions", "rwm"}}},
    {"device_host_alone", P::parseDevice, "/dev/sda", std::nullopt},
    {"weight", weight, "/dev/sda:200", Json{{"Path", "/dev/sda"}, {"Weight", 200}}},
    {"weight_path_with_colons", weight, "/dev/a:b:7", Json{{"Path", "/dev/a:b"}, {"Weight", 7}}},
    {"weight_empty", weight, "/dev/sda:", std::nullopt},
    {"weight_no_colon", weight, "/dev/sda", std::nullopt},
    {"byte_rate", P::parseByteRate, "/dev/sda:10mb", Json{{"Path", "/dev/sda"}, {"Rate", 10 << 20}}},
    {"restart_count", P::parseRestartPolicy, "on-failure:3", Json{{"Name", "on-failure"}, {"MaximumRetryCount", 3}}},
    {"restart_name_only", P::parseRestartPolicy, "unless-stopped", Json{{"Name", "unless-stopped"}}},
    {"restart_bad_count", P::parseRestartPolicy, "on-failure:x", Json{{"Name", "on-failure"}}},
    {"restart_no", P::parseRestartPolicy, "no", std::nullopt},
    {"restart_only_colon", P::parseRestartPolicy, ":", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(DockerRun, DockerRunRecordParsersTest, ::testing::ValuesIn(recordRows), test::CaseName());

} // namespace
} // namespace pallinor
