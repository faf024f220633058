/*
 * Checks the messages given for docker run option values, and whether they keep a run from
 * starting. A table feeds single values to the check functions and compares the exact message, or
 * its absence. A second group passes whole option sets to checkDockerRun and looks at the messages
 * of each option, entry by entry, and at blocksRun. The last test ties the checks to the body
 * builder: it tries a list of values on the checked options, and a value that gets no message must
 * leave its key in the JSON. A check made looser than the parser behind it shows up there.
 */
#include "app/docker/DockerRunValidation.h"
#include "app/docker/DockerRunCheck.h"
#include "app/docker/DockerRunOptionTable.h"

#include "support/CapturedLog.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>

#include <fstream>

namespace pallinor {
namespace {

namespace V = DockerRunValidation;
using ::testing::ElementsAre;
using ::testing::Optional;

struct CheckRow {
    const char* name;
    ValueValidator check;
    const char* value;
    const char* message; // null: the value passes
};

class DockerRunChecksTest : public ::testing::TestWithParam<CheckRow> {};

TEST_P(DockerRunChecksTest, GivesItsMessage) {
    // A null message has to become nullopt before the comparison, because a string cannot be built
    // from a null pointer.
    const ValidationMessage expected =
        GetParam().message != nullptr ? ValidationMessage(GetParam().message) : std::nullopt;
    EXPECT_EQ(GetParam().check(GetParam().value), expected);
}

// The messages are compared as whole texts, so new wording in a check has to be repeated here.
constexpr const char* ipMessage = "Use a valid IPv4 or IPv6 address.";
// Separators matter as much as digits: six pairs joined by underscores are refused, and so are ten
// digits without any.
constexpr const char* macMessage = "Use 12 hex digits, six hex pairs, or Cisco xxxx.xxxx.xxxx format.";
// The same message answers for a count that is too large: 9300000000 times 1,000,000,000 is
// 9.3e18, above the signed 64-bit limit of about 9.22e18. A plus sign is accepted here, unlike in
// the integer check.
constexpr const char* cpuMessage = "CPU count must be a positive whole number.";
// 9223372036854775808 is one more than the largest signed 64-bit number, so it is refused although
// it is all digits.
constexpr const char* integerMessage = "Value must be an integer.";
// The limit applies to the product: 99999999999 fits in 64 bits, but times 1024 cubed it is about
// 1.07e20 and is refused. A blank before the unit and a fraction are refused too, while -1 passes.
constexpr const char* sizeMessage = "Use a number with an optional K, M, G, T, or P suffix.";
// This one is about the shape, such as three limits or a type that starts with a digit. When the
// shape is right but a limit is empty, negative or beyond 64 bits, the next message is given.
constexpr const char* ulimitFormat = "Use <type>=<soft>[:<hard>].";
constexpr const char* ulimitNumbers = "Soft and hard limits must be numeric.";
// Given when a piece is not understood, such as a bare "ro" or the empty piece after a trailing
// comma. If the pieces are well formed but type, source and target are not all there, the next
// message is given; "src" and "dst" do not count as those names.
constexpr const char* mountFormat = "Use type=<>,source=<>,target=<>,readonly.";
constexpr const char* mountKeys = "Mounts require type, source, and target.";
// The part before the colon may be a name or a number, but the part after it must be a number:
// "_svc:20" passes and "www-data:staff" does not.
constexpr const char* userMessage = "Use name or uid, optionally followed by :gid.";
// One number with one lower-case unit is all that is taken, so "1m30s" and "5S" are both refused.
constexpr const char* durationMessage = "Use a number with an optional ms, s, m, or h suffix.";
// The count may be missing or empty, so "on-failure:" passes. A count that is not a number is
// refused, and so is an empty policy name.
constexpr const char* restartMessage = "Use <policy>[:<max-retries>].";

const CheckRow checkRows[] = {
    {"dns_dotted_quad", V::validateIPAddress, "1.1.1.1", nullptr},
    {"dns_any_colon", V::validateIPAddress, "x:y", nullptr},
    {"dns_three_parts", V::validateIPAddress, "1.1.1", ipMessage},
    {"dns_part_too_big", V::validateIPAddress, "1.1.1.256", ipMessage},
    {"dns_empty_part", V::validateIPAddress, "1..1.1", ipMessage},
    {"dns_negative", V::validateIPAddress, "-1.2.3.4", ipMessage},
    {"ipv4", V::validateIPv4Address, "172.30.100.104", nullptr},
    {"ipv4_refuses_v6", V::validateIPv4Address, "2001:db8::33", "Use a valid IPv4 address."},
    {"ipv6", V::validateIPv6Address, "2001:db8::33", nullptr},
    {"ipv6_zone_suffix", V::validateIPv6Address, "fe80::1%eth0", "Use a valid IPv6 address."},
    {"mac_pairs", V::validateMACAddress, "02:42:ac:11:00:02", nullptr},
    {"mac_ten_digits", V::validateMACAddress, "0242ac1100", macMessage},
    {"mac_underscores", V::validateMACAddress, "02_42_ac_11_00_02", macMessage},
    {"name", V::validateContainerName, "web-1.a_b", nullptr},
    {"name_leading_dash", V::validateContainerName, "-web", "Use [a-zA-Z0-9][a-zA-Z0-9_.-]*."},
    {"user_ids", V::validateUser, "1000:1000", nullptr},
    {"user_name", V::validateUser, "www-data", nullptr},
    {"user_underscore_gid", V::validateUser, "_svc:20", nullptr},
    {"user_group_name", V::validateUser, "www-data:staff", userMessage},
    {"user_arabic_uid", V::validateUser, "\u0661\u0662", userMessage},
    {"cpus_zero", V::validateCPUs, "0", cpuMessage},
    {"cpus_fraction", V::validateCPUs, "1.5", cpuMessage},
    {"cpus_whole", V::validateCPUs, "2", nullptr},
    {"cpus_plus_sign", V::validateCPUs, "+2", nullptr},
    {"cpus_product_beyond_64_bits", V::validateCPUs, "9300000000", cpuMessage},
    {"integer_negative", V::validateInteger, "-5", nullptr},
    {"integer_plus_refused", V::validateInteger, "+5", integerMessage},
    {"integer_arabic_digits", V::validateInteger, "\u0665\u0661\u0662", integerMessage},
    {"integer_fraction_character", V::validateInteger, "\u00BD", integerMessage},
    {"integer_overflow", V::validateInteger, "9223372036854775808", integerMessage},
    {"size_m_lower", V::validateSize, "512m", nullptr},
    {"size_gib", V::validateSize, "2GiB", nullptr},
    {"size_minus_one", V::validateSize, "-1", nullptr},
    {"size_blank_inside", V::validateSize, "512 MB", sizeMessage},
    {"size_fraction", V::validateSize, "1.5G", sizeMessage},
    {"size_arabic_digits", V::validateSize, "\u0665\u0661\u0662M", sizeMessage},
    {"size_beyond_64_bits", V::validateSize, "99999999999G", sizeMessage},
    {"label", V::validateLabel, "a=", nullptr},
    {"label_empty_key", V::validateLabel, "=v", "Use key=value."},
    {"label_no_equals", V::validateLabel, "bad", "Use key=value."},
    {"ulimit_soft_hard", V::validateUlimit, "nofile=1024:2048", nullptr},
    {"ulimit_soft", V::validateUlimit, "nofile=1024", nullptr},
    {"ulimit_three_limits", V::validateUlimit, "nofile=1024:2048:4096", ulimitFormat},
    {"ulimit_type_digit_first", V::validateUlimit, "1nofile=1", ulimitFormat},
    {"ulimit_negative", V::validateUlimit, "nofile=-1", ulimitNumbers},
    {"ulimit_empty_hard", V::validateUlimit, "nofile=1:", ulimitNumbers},
    {"ulimit_hard_beyond_64_bits", V::validateUlimit, "nofile=1:99999999999999999999", ulimitNumbers},
    {"mount_full", V::validateMount, "type=bind,source=/tmp,target=/data,readonly", nullptr},
    {"mount_other_key_names", V::validateMount, "type=bind,src=/tmp,dst=/data", mountKeys},
    {"mount_bare_ro", V::validateMount, "type=bind,source=/tmp,target=/data,ro", mountFormat},
    {"mount_trailing_comma", V::validateMount, "type=bind,source=/tmp,target=/data,", mountFormat},
    {"publish_container_port", V::validatePublish, "80", nullptr},
    {"publish_full", V::validatePublish, "127.0.0.1:8080:80/tcp", nullptr},
    {"publish_sctp", V::validatePublish, "80/sctp", "Protocol must be tcp or udp."},
    {"publish_four_pieces", V::validatePublish, "1:2:3:4", "Use [host-ip:][host-port:]container-port[/protocol]."},
    {"publish_empty_container_port", V::validatePublish, "8080:", "Container port must be numeric."},
    {"publish_range", V::validatePublish, "8000-8010:80", "Host port must be numeric."},
    {"publish_empty_host_port", V::validatePublish, "127.0.0.1::80", "Host port must be numeric."},
    {"duration", V::validateDuration, "1.5m", nullptr},
    {"duration_compound", V::validateDuration, "1m30s", durationMessage},
    {"duration_upper_case", V::validateDuration, "5S", durationMessage},
    {"gpus_all", V::validateGPUs, "all", nullptr},
    {"gpus_device", V::validateGPUs, "device=0", "Use all or a whole number of GPUs."},
    {"restart_no", V::validateRestart, "no", nullptr},
    {"restart_count", V::validateRestart, "on-failure:3", nullptr},
    {"restart_empty_count", V::validateRestart, "on-failure:", nullptr},
    {"restart_bad_count", V::validateRestart, "on-failure:x", restartMessage},
    {"restart_no_name", V::validateRestart, ":3", restartMessage},
    {"device", V::validateDevice, "/dev/sda:/dev/xvda:r", nullptr},
    {"device_host_alone", V::validateDevice, "/dev/sda", "Use <host-path>:<container-path>[:<permissions>]."},
    {"path_number", V::validatePathNumber, "/dev/sda:500", nullptr},
    {"path_number_size", V::validatePathNumber, "/dev/sda:1mb", "Use <path>:<number>."},
    {"path_size", V::validatePathSize, "/dev/sda:1mb", nullptr},
    {"path_size_missing", V::validatePathSize, "/dev/sda", "Use <path>:<size>."},
};
// GoogleTest needs the name of each case to be unique and made of ASCII letters, digits and
// underscores, so a new row must keep its name to that.
INSTANTIATE_TEST_SUITE_P(DockerRun, DockerRunChecksTest, ::testing::ValuesIn(checkRows), test::CaseName());

TEST(DockerRunValidationServicesTest, MACNormalizerTrimAndPickerChoices) {
    // All four spellings give the same result: bare digits, dashes, groups of four with dots, and
    // pairs with colons that have blanks around them.
    for (const char* text : {"0242ac110002", "02-42-ac-11-00-02", "0242.ac11.0002", " 02:42:AC:11:00:02\n"}) {
        EXPECT_THAT(V::normalizedMACAddress(text), Optional(std::string("02:42:AC:11:00:02"))) << text;
    }
    EXPECT_EQ(V::normalizedMACAddress(""), std::nullopt);
    EXPECT_EQ(V::normalizedMACAddress("02:42:ac"), std::nullopt);
    // Trimming covers Unicode blanks as well: the no-break space U+00A0 and the line separator
    // U+2028 both go. If nothing is left, the result is nullopt and not an empty string.
    EXPECT_EQ(V::nonEmpty(" \u00A0x\u2028"), "x");
    EXPECT_EQ(V::nonEmpty(" \n"), std::nullopt);
    // Both lists are merged, trimmed, freed of blanks and duplicates, and sorted. "b" and " b "
    // become one entry, and "x" stays although only the first list has it.
    EXPECT_THAT(V::availableOptions({"b", " ", "x"}, {"b", "a", " b ", ""}), ElementsAre("a", "b", "x"));
}

// Starts from default options, so a test states only what differs. The parameter is a plain
// function pointer, which takes a lambda only if it captures nothing.
DockerRunCheck checkWith(void (*edit)(DockerRunOptions&)) {
    DockerRunOptions options;
    edit(options);
    return checkDockerRun(options);
}

// The messages are stored in table order, so the distance from the first table entry is the index.
// This holds only while dockerRunOption returns a reference into the table itself; with a copy the
// subtraction would have no meaning.
std::size_t indexOf(const char* flag) {
    return static_cast<std::size_t>(&dockerRunOption(flag) - dockerRunOptionTable().data());
}

TEST(DockerRunCheckTest, SwitchedOffBlankAndListRules) {
    const DockerRunCheck defaults = checkWith([](DockerRunOptions&) {});
    EXPECT_FALSE(defaults.blocksRun);

    // The value is wrong, but its option is off, and a switched-off option cannot block a run.
    const DockerRunCheck disabled = checkWith([](DockerRunOptions& o) { o.cpusValue = "x"; });
    EXPECT_FALSE(disabled.blocksRun);

    const DockerRunCheck blank = checkWith([](DockerRunOptions& o) {
        o.userEnabled = true;
        o.userValue = "  ";
    });
    // A single option has exactly one entry here. A blank value in a checked one asks for a value
    // and blocks the run.
    EXPECT_THAT(blank.messages[indexOf("--user")], ElementsAre(Optional(std::string("Value required"))));
    EXPECT_TRUE(blank.blocksRun);

    const DockerRunCheck labels = checkWith([](DockerRunOptions& o) {
        o.labelEnabled = true;
        o.labelValues = {" ", "a=b", "bad"};
    });
    // There is one entry for each row. The blank row gets no message because another row has a
    // value, and the message for "bad" sits at that row's own index, 2.
    EXPECT_THAT(labels.messages[indexOf("--label")],
                ElementsAre(std::nullopt, std::nullopt, Optional(std::string("Use key=value."))));
    EXPECT_TRUE(labels.blocksRun);

    // A list without a check, or a checked one of blank entries only, only asks for a value, and does not keep Run
    // disabled: nothing of it would be lost from the body.
    const DockerRunCheck required = checkWith([](DockerRunOptions& o) {
        o.envEnabled = true;
        o.envValues = {"", " "};
        o.labelEnabled = true;
        o.labelValues = {};
        o.publishEnabled = true;
        o.publishValues = {" ", "\n"};
    });
    // The request for a value goes to the first row only, and the second blank row stays without a
    // message.
    EXPECT_THAT(required.messages[indexOf("--env")],
                ElementsAre(Optional(std::string("Value required")), std::nullopt));
    // With no rows there is no entry to hold a message, so the result is an empty list.
    EXPECT_TRUE(required.messages[indexOf("--label")].empty());
    EXPECT_THAT(required.messages[indexOf("--publish")],
                ElementsAre(Optional(std::string("Value required")), std::nullopt));
    EXPECT_FALSE(required.blocksRun);

    // An unchecked single value reports nothing, even blank.
    const DockerRunCheck unchecked = checkWith([](DockerRunOptions& o) { o.hostnameEnabled = true; });
    EXPECT_THAT(unchecked.messages[indexOf("--hostname")], ElementsAre(std::nullopt));
}

// A row that shows no message must have its value in the body: a run never "succeeds" without what was typed.
TEST(DockerRunCheckTest, AValueThatPassesItsCheckReachesTheBody) {
    test::TemporaryDirectory folder;
    const std::string goodFile = (folder.path() / "good").string();
    std::ofstream(goodFile) << "KEY=value\n";
    const std::string latin1File = (folder.path() / "latin1").string();
    // 0xE9 alone is not valid UTF-8, so this file exists but cannot be read as text. It stands
    // beside a good file and a missing one.
    std::ofstream(latin1File) << "KEY=caf\xE9\n";
    // "no" is left out: the restart policy of that name is the engine's default and has no key.
    const std::vector<std::string> corpus = {"\u0665\u0661\u0662M",
                                             "\u00BD",
                                             "99999999999G",
                                             "9223372036854775808",
                                             "1m30s",
                                             "5S",
                                             "1E3",
                                             "inf",
                                             "nan",
                                             "/dev/sda",
                                             "1.5",
                                             " 1.5",
                                             "1,5",
                                             "512m",
                                             "2",
                                             "-1",
                                             "+3",
                                             "all",
                                             "nofile=1024:99999999999999999999",
                                             "nofile=1024:2048",
                                             "a=b",
                                             "=b",
                                             "type=bind,source=/a,target=/b",
                                             "80",
                                             "8080:80",
                                             "on-failure:3",
                                             ":3",
                                             ":",
                                             "/dev/sda:/dev/xvda",
                                             "/dev/sda:1mb",
                                             "/dev/sda:100",
                                             "0242ac110002",
                                             "1.2.3.4",
                                             "::1",
                                             "x:y",
                                             "www-data",
                                             "30s",
                                             goodFile,
                                             latin1File,
                                             (folder.path() / "missing").string()};
    test::CapturedLog log;
    for (const DockerRunOptionSpec& option : dockerRunOptionTable()) {
        // An empty JSON pointer means the whole document, which is always present, so such an
        // option would pass without proving anything. Options without a check make no promise to
        // test.
        if (option.check == nullptr || *option.bodyPointer == '\0') {
            continue;
        }
        for (const std::string& value : corpus) {
            // New options for each value, so nothing left from an earlier round can put the key
            // into the body.
            DockerRunOptions options;
            options.*option.enabled = true;
            if (option.kind == DockerRunOptionKind::list) {
                options.*option.values = {value};
            } else {
                options.*option.value = value;
            }
            options.healthCmdEnabled = true; // health settings count only with a command
            options.healthCmdValue = "true";
            options.logDriverEnabled = true; // log options only with a driver
            options.logDriverValue = "json-file";
            // The loop variable is a reference into the table, which makes this subtraction valid.
            // A loop over copies would break it.
            const std::size_t index = static_cast<std::size_t>(&option - dockerRunOptionTable().data());
            if (!holdsMessage(checkDockerRun(options).messages[index])) {
                const Json body = options.makeContainerCreateBody(log.logger());
                // This asks only whether the key is there. The converted value itself is not
                // compared here.
                EXPECT_TRUE(body.contains(Json::json_pointer(option.bodyPointer)))
                    << option.flag << " \"" << value << "\" passes but is not in " << body.dump();
            }
        }
    }
}

} // namespace
} // namespace pallinor
