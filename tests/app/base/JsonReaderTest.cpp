/*
 * Checks how parsed JSON is turned into C++ values: what each read accepts, and which kind, path
 * and message a DecodingError carries when a value is refused. Records join in through a static
 * fromJSON that takes an ObjectReader, enumerations through a free fromJSON that takes a
 * ValueReader. The reader's templates call both, so an error deep inside nested records still
 * names its path from the top. Each parsed document is held in a local that outlives the readers
 * made from it.
 */
#include "app/base/JsonReader.h"

#include "support/CaseName.h"

#include <functional>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Small records that plug into the reader the two ways a record can.
struct Mount {
    std::string type;
    std::vector<std::string> options;

    // Braced initialisers are evaluated from left to right, so "type" is read first and is the key
    // reported when both are wrong.
    static Mount fromJSON(const ObjectReader& reader) {
        return {reader.required<std::string>("type"), reader.required<std::vector<std::string>>("options")};
    }
};

struct Config {
    std::string id;
    std::vector<Mount> mounts;

    // The vector read calls Mount::fromJSON for each element, which is how a path such as
    // config.mounts[2].type gets both its index and its last key. The id comes first here, so a
    // config without one fails before its mounts are looked at.
    static Config fromJSON(const ObjectReader& reader) {
        return {reader.required<std::string>("id"), reader.required<std::vector<Mount>>("mounts")};
    }
};

enum class State { stopped, running };

// An enumeration cannot have member functions, so its hook is a free function. The result goes out
// through a reference parameter, because overloads for different types could not be told apart by
// return type alone.
void fromJSON(const ValueReader& reader, State& state) {
    const std::string& text = reader.read<std::string>();
    if (text == "stopped") {
        state = State::stopped;
    } else if (text == "running") {
        state = State::running;
    } else {
        // No state is assigned on this branch: fail raises the DecodingError that ends the read,
        // as the row with "paused" expects. The reader supplies the path, so the text only has to
        // say what is wrong with the value.
        reader.fail(DecodingError::Kind::dataCorrupted, "unknown state \"" + text + "\"");
    }
}

// A row's read runs on the reader of the top-level object and has to throw. The field what holds
// the whole message, with the kind and path in front of the description, so a change of wording in
// any of the three shows up here.
struct ErrorCase {
    const char* name;
    std::string json;
    std::function<void(const ObjectReader&)> read;
    DecodingError::Kind kind;
    std::string path;
    std::string what;
};

class DecodingErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DecodingErrorTest, NamesKindAndPath) {
    // Parsed outside the try block, because parseJson throws DecodingError as well: a row with
    // malformed text must not pass for the failure under test.
    const Json document = parseJson(GetParam().json);
    try {
        GetParam().read(ObjectReader(document));
        FAIL() << "read without error";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind);
        EXPECT_EQ(error.path(), GetParam().path);
        EXPECT_STREQ(error.what(), GetParam().what.c_str());
    }
}

// Shared by the rows whose fault lies in or under "config". The value is dropped, since only the
// error matters.
const auto readConfig = [](const ObjectReader& reader) {
    (void)reader.required<Config>("config");
};

// The rows keep the kinds apart: null where a value is needed is valueNotFound, a value of another
// JSON type is typeMismatch, and a value of the right type that the target cannot take is
// dataCorrupted. Paths join keys with dots and put array positions, counted from 0, in brackets,
// so the third mount's bad type is at config.mounts[2].type. With an empty path the message loses
// its "at" part, as in the last row.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodingErrorTest,
    ::testing::Values(
        ErrorCase{"missing key in a nested record", R"({"config":{"mounts":[]}})", readConfig,
                  DecodingError::Kind::keyNotFound, "config.id", "key not found at config.id: the key is missing"},
        ErrorCase{"wrong type deep in an array", R"({"config":{"id":"a","mounts":[
                      {"type":"tmpfs","options":[]},{"type":"tmpfs","options":[]},{"type":7,"options":[]}]}})",
                  readConfig, DecodingError::Kind::typeMismatch, "config.mounts[2].type",
                  "type mismatch at config.mounts[2].type: expected a string, found a number"},
        ErrorCase{"null element of a string array",
                  R"({"config":{"id":"a","mounts":[{"type":"tmpfs","options":["ro",null]}]}})", readConfig,
                  DecodingError::Kind::valueNotFound, "config.mounts[0].options[1]",
                  "value not found at config.mounts[0].options[1]: expected a string, found null"},
        ErrorCase{"required null", R"({"config":null})", readConfig, DecodingError::Kind::valueNotFound, "config",
                  "value not found at config: expected a value, found null"},
        ErrorCase{"record that is not an object", R"({"config":[]})", readConfig, DecodingError::Kind::typeMismatch,
                  "config", "type mismatch at config: expected an object, found an array"},
        ErrorCase{"array that is an object", R"({"config":{"id":"a","mounts":{}}})", readConfig,
                  DecodingError::Kind::typeMismatch, "config.mounts",
                  "type mismatch at config.mounts: expected an array, found an object"},
        ErrorCase{"map value of another type", R"({"labels":{"a":"x","b":true}})",
                  [](const ObjectReader& r) { (void)r.required<std::map<std::string, std::string>>("labels"); },
                  DecodingError::Kind::typeMismatch, "labels.b",
                  "type mismatch at labels.b: expected a string, found a boolean"},
        ErrorCase{"boolean is not a number", R"({"on":1})", [](const ObjectReader& r) { (void)r.required<bool>("on"); },
                  DecodingError::Kind::typeMismatch, "on", "type mismatch at on: expected a boolean, found a number"},
        ErrorCase{"number is not a string", R"({"n":5})",
                  [](const ObjectReader& r) { (void)r.required<std::string>("n"); }, DecodingError::Kind::typeMismatch,
                  "n", "type mismatch at n: expected a string, found a number"},
        ErrorCase{"string is not a number", R"({"n":"5"})",
                  [](const ObjectReader& r) { (void)r.required<double>("n"); }, DecodingError::Kind::typeMismatch, "n",
                  "type mismatch at n: expected a number, found a string"},
        ErrorCase{"wrong type under an optional key", R"({"n":"5"})",
                  [](const ObjectReader& r) { (void)r.optional<std::int64_t>("n"); }, DecodingError::Kind::typeMismatch,
                  "n", "type mismatch at n: expected an integer, found a string"},
        ErrorCase{"number that does not fit", R"({"memory":-1})",
                  [](const ObjectReader& r) { (void)r.required<std::uint64_t>("memory"); },
                  DecodingError::Kind::dataCorrupted, "memory",
                  "data corrupted at memory: the number -1 does not fit in an unsigned 64-bit integer"},
        ErrorCase{"value a record refuses", R"({"state":"paused"})",
                  [](const ObjectReader& r) { (void)r.required<State>("state"); }, DecodingError::Kind::dataCorrupted,
                  "state", "data corrupted at state: unknown state \"paused\""},
        // Fails in the fixture's own ObjectReader, before the lambda runs.
        ErrorCase{"top level that is not an object", R"([1])", [](const ObjectReader& r) { (void)r.object("x"); },
                  DecodingError::Kind::typeMismatch, "", "type mismatch: expected an object, found an array"}),
    test::CaseName());

// Turns either outcome into text, so that one table can hold reads into many types. std::to_string
// writes a double with six decimals, hence "5.000000" for 5, and promotes an 8-bit integer to int,
// so 255 prints as digits and not as a character.
template<class T>
std::string readAs(const char* text) {
    const Json value = parseJson(text);
    try {
        return std::to_string(readJson<T>(value));
    } catch (const DecodingError& error) {
        // The description leaves out the kind and path that what() puts in front, so the table
        // shows only the reason.
        return "fails: " + error.description();
    }
}

// The target type is a template argument, which a row cannot carry, so a row holds the finished
// outcome instead. An exception other than DecodingError would therefore escape while the table is
// being built, before any test runs.
struct NumberCase {
    const char* name;
    std::string actual; // read when the table is built
    std::string expected;
};

class WholeNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumberTest, AcceptsWholeNumbersInRangeOnly) {
    EXPECT_EQ(GetParam().actual, GetParam().expected);
}

// The value counts and not its spelling: 2.0 and 1e3 are whole, 1.5 is not. The double
// 9.2233720368547758e18 is exactly 2^63, one above the int64 maximum, and must be refused; a check
// against that maximum converted to double would round it up to 2^63 and let the number through.
// Its negative is exactly the minimum and fits. For 2^64, beyond every 64-bit integer, the message
// quotes the number as a double, 1.8446744073709552e+19, and not its digits.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeNumberTest,
    ::testing::Values(
        NumberCase{"2.0 is whole", readAs<std::int32_t>("2.0"), "2"},
        NumberCase{"1e3 is whole", readAs<std::uint16_t>("1e3"), "1000"},
        NumberCase{"negative zero into unsigned", readAs<std::uint32_t>("-0.0"), "0"},
        NumberCase{"1.5 is not whole", readAs<std::int64_t>("1.5"), "fails: the number 1.5 is not a whole number"},
        NumberCase{"-1 into uint64", readAs<std::uint64_t>("-1"),
                   "fails: the number -1 does not fit in an unsigned 64-bit integer"},
        NumberCase{"-1.0 into uint8", readAs<std::uint8_t>("-1.0"),
                   "fails: the number -1.0 does not fit in an unsigned 8-bit integer"},
        NumberCase{"uint8 max", readAs<std::uint8_t>("255"), "255"},
        NumberCase{"uint8 max plus one", readAs<std::uint8_t>("256"),
                   "fails: the number 256 does not fit in an unsigned 8-bit integer"},
        NumberCase{"uint16 max plus one", readAs<std::uint16_t>("65536"),
                   "fails: the number 65536 does not fit in an unsigned 16-bit integer"},
        NumberCase{"uint32 max plus one", readAs<std::uint32_t>("4294967296"),
                   "fails: the number 4294967296 does not fit in an unsigned 32-bit integer"},
        NumberCase{"int32 max", readAs<std::int32_t>("2147483647"), "2147483647"},
        NumberCase{"int32 min", readAs<std::int32_t>("-2147483648"), "-2147483648"},
        NumberCase{"2^31 into int32", readAs<std::int32_t>("2147483648"),
                   "fails: the number 2147483648 does not fit in a signed 32-bit integer"},
        NumberCase{"2^31 as a double into int32", readAs<std::int32_t>("2147483648.0"),
                   "fails: the number 2147483648.0 does not fit in a signed 32-bit integer"},
        NumberCase{"below int32 min", readAs<std::int32_t>("-2147483649"),
                   "fails: the number -2147483649 does not fit in a signed 32-bit integer"},
        NumberCase{"int64 max", readAs<std::int64_t>("9223372036854775807"), "9223372036854775807"},
        NumberCase{"int64 min", readAs<std::int64_t>("-9223372036854775808"), "-9223372036854775808"},
        NumberCase{"2^63 into int64", readAs<std::int64_t>("9223372036854775808"),
                   "fails: the number 9223372036854775808 does not fit in a signed 64-bit integer"},
        NumberCase{"2^63 as a double into int64", readAs<std::int64_t>("9.2233720368547758e18"),
                   "fails: the number 9.223372036854776e+18 does not fit in a signed 64-bit integer"},
        NumberCase{"-2^63 as a double into int64", readAs<std::int64_t>("-9.2233720368547758e18"),
                   "-9223372036854775808"},
        NumberCase{"2^63 into uint64", readAs<std::uint64_t>("9223372036854775808"), "9223372036854775808"},
        NumberCase{"uint64 max", readAs<std::uint64_t>("18446744073709551615"), "18446744073709551615"},
        NumberCase{"2^64 into uint64", readAs<std::uint64_t>("18446744073709551616"),
                   "fails: the number 1.8446744073709552e+19 does not fit in an unsigned 64-bit integer"},
        NumberCase{"boolean is not an integer", readAs<std::int32_t>("true"),
                   "fails: expected an integer, found a boolean"},
        NumberCase{"integer into double", readAs<double>("5"), "5.000000"},
        NumberCase{"fraction into double", readAs<double>("-1.25"), "-1.250000"}),
    test::CaseName());

// Every read form over each state of a key: its value, a wrong type, null, missing.
TEST(ObjectReaderTest, EachFormTreatsMissingAndNullAsItSays) {
    const Json document = parseJson(R"({"value":5,"wrong":"x","null":null})");
    const ObjectReader reader(document);
    using Read = std::function<std::optional<int>(std::string_view)>;
    // Flattens a value, nullopt or an error into one word, so that a form's four outcomes can be
    // compared as a single row.
    const auto outcome = [](const Read& read, std::string_view key) -> std::string {
        try {
            const std::optional<int> value = read(key);
            return value ? std::to_string(*value) : "none";
        } catch (const DecodingError& error) {
            switch (error.kind()) {
            case DecodingError::Kind::keyNotFound:
                return "keyNotFound";
            case DecodingError::Kind::valueNotFound:
                return "valueNotFound";
            case DecodingError::Kind::typeMismatch:
                return "typeMismatch";
            case DecodingError::Kind::dataCorrupted:
                return "dataCorrupted";
            }
            // The switch has no default, which lets a compiler warn about a kind it does not name.
            // This line gives such a kind a result, as control must not run off the end of a
            // lambda that returns a string.
            return "?";
        }
    };
    const std::vector<std::pair<const char*, Read>> forms{
        {"required",
         [&](std::string_view k) {
             // Wrapped in an optional so that all four forms share the one signature of Read.
             return std::optional<int>(reader.required<int>(k));
         }},
        {"optional",
         [&](std::string_view k) {
             return reader.optional<int>(k);
         }},
        {"requiredNullable",
         [&](std::string_view k) {
             return reader.requiredNullable<int>(k);
         }},
        {"optionalNotNull",
         [&](std::string_view k) {
             return reader.optionalNotNull<int>(k);
         }},
    };
    // A wrong type fails in all four forms, as being optional excuses only absence. A missing key
    // fails in the two required forms. Null fails in required and optionalNotNull, the two that
    // insist on a value whenever the key is there.
    const std::map<std::string, std::vector<std::string>> expected{
        //                    value  wrong           null             missing
        {"required", {"5", "typeMismatch", "valueNotFound", "keyNotFound"}},
        {"optional", {"5", "typeMismatch", "none", "none"}},
        {"requiredNullable", {"5", "typeMismatch", "none", "keyNotFound"}},
        {"optionalNotNull", {"5", "typeMismatch", "valueNotFound", "none"}},
    };
    for (const auto& [name, read] : forms) {
        std::vector<std::string> row;
        for (const char* key : {"value", "wrong", "null", "missing"}) {
            row.push_back(outcome(read, key));
        }
        EXPECT_EQ(row, expected.at(name)) << name;
    }
    // A key that holds null is present, so contains alone does not tell a caller that there is a
    // value to read.
    EXPECT_TRUE(reader.contains("null"));
    EXPECT_FALSE(reader.contains("missing"));
}

struct LegacyCase {
    const char* name;
    std::string json;
    std::string required; // requiredOrLegacy's value, or the path of its error
    std::string optional; // optionalOrLegacy's value, "none", or the path of its error
};

class LegacyKeyTest : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyKeyTest, ReadsTheLegacyKeyOnlyWhenTheCurrentOneYieldsNoValue) {
    const Json document = parseJson(GetParam().json);
    // The second argument is the path the reader starts from. It puts "network" in front of the
    // failing key, as in network.id.
    const ObjectReader reader(document, "network");
    // Keeps only the path of an error, which is enough to tell which of the two keys was blamed.
    const auto attempt = [](const std::function<std::optional<std::string>()>& read) -> std::string {
        try {
            return read().value_or("none");
        } catch (const DecodingError& error) {
            return "fails at " + error.path();
        }
    };
    EXPECT_EQ(attempt([&] { return reader.requiredOrLegacy<std::string>("name", "id"); }), GetParam().required);
    EXPECT_EQ(attempt([&] { return reader.optionalOrLegacy<std::string>("name", "id"); }), GetParam().optional);
}

// With neither key present the required form blames the legacy key, network.id, and not the
// current one. A current key of the wrong type fails at once, although a usable legacy value
// stands beside it: falling back there would hide a broken document.
INSTANTIATE_TEST_SUITE_P(Table, LegacyKeyTest,
                         ::testing::Values(LegacyCase{"current wins", R"({"name":"a","id":"b"})", "a", "a"},
                                           LegacyCase{"current missing", R"({"id":"b"})", "b", "b"},
                                           LegacyCase{"current null", R"({"name":null,"id":"b"})", "b", "b"},
                                           LegacyCase{"neither", R"({})", "fails at network.id", "none"},
                                           LegacyCase{"current of the wrong type does not fall back",
                                                      R"({"name":1,"id":"b"})", "fails at network.name",
                                                      "fails at network.name"},
                                           LegacyCase{"legacy of the wrong type", R"({"id":1})", "fails at network.id",
                                                      "fails at network.id"}),
                         test::CaseName());

// Config does not know the key "extra", and the read must still succeed: a record asks for the
// keys it needs and ignores the rest.
TEST(ObjectReaderTest, ReadsRecordsEnumerationsAndNestedContainers) {
    const Config config = decodeJson<Config>(
        R"({"id":"web","extra":1,"mounts":[{"type":"virtiofs","options":["ro","rw"]},{"type":"tmpfs","options":[]}]})");
    EXPECT_EQ(config.id, "web");
    // Fatal on a mismatch, because the lines below index the vector.
    ASSERT_EQ(config.mounts.size(), 2u);
    EXPECT_EQ(config.mounts[0].options, (std::vector<std::string>{"ro", "rw"}));
    EXPECT_EQ(config.mounts[1].type, "tmpfs");

    const Json document =
        parseJson(R"({"state":"running","plugins":{"Volume":["local"],"Log":null,"Network":["bridge",null]},
                      "raw":{"kept":[1,2]},"ratio":0.5,"dns":{"nameservers":[]}})");
    const ObjectReader reader(document);
    EXPECT_EQ(reader.required<State>("state"), State::running);
    // The type allows null at two depths: for a whole list, as under "Log", and for a single
    // element, as in "Network". Without the inner optional that element would fail as
    // valueNotFound, like the null option in the error table.
    const auto plugins =
        reader.required<std::map<std::string, std::optional<std::vector<std::optional<std::string>>>>>("plugins");
    EXPECT_EQ(plugins.at("Log"), std::nullopt);
    EXPECT_EQ(plugins.at("Network"), (std::vector<std::optional<std::string>>{"bridge", std::nullopt}));
    // Asking for Json itself takes the subtree as it stands, which suits content whose shape the
    // caller does not know.
    EXPECT_EQ(reader.required<Json>("raw"), parseJson(R"({"kept":[1,2]})"));
    EXPECT_EQ(reader.required<double>("ratio"), 0.5);
    // Steps into a nested object without a record type. The child reader carries the path "dns",
    // so errors from it are still located from the top.
    const ObjectReader dns = reader.object("dns");
    EXPECT_EQ(dns.path(), "dns");
    // With ValueReader as the element type the array is opened but its elements are left
    // undecoded, for the caller to read later. An empty array is a value like any other and gives
    // an empty vector.
    EXPECT_EQ(dns.required<std::vector<ValueReader>>("nameservers").size(), 0u);
}

} // namespace
} // namespace pallinor
