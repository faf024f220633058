#include "ContainerPersistence/ConfigSnapshotDecoder.h"
#include "ContainerPersistence/URL.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ContainerPersistence {
namespace {

using pallinor::DecodingError;

// One field named "value", read as required or optional.
template<class T>
struct Required {
    T value;
    static Required decode(const Decoder& decoder) { return {decoder.container()->decode<T>("value")}; }
};

template<class T>
struct Optional {
    std::optional<T> value;
    static Optional decode(const Decoder& decoder) { return {decoder.container()->decodeIfPresent<T>("value")}; }
};

struct Build {
    std::int64_t cpus;
    static Build decode(const Decoder& decoder) { return {decoder.container()->decode<std::int64_t>("cpus")}; }
};

// The decoded value as text; maps and records without a text never decode here.
template<class T>
std::string textOf(const T& value) {
    if constexpr (IsList<T>::value) {
        std::string text;
        for (const auto& element : value) {
            text += (text.empty() ? "" : ",") + textOf(element);
        }
        return text;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, URL>) {
        return value.text;
    } else if constexpr (std::is_same_v<T, Build>) {
        return std::to_string(value.cpus);
    } else if constexpr (std::is_arithmetic_v<T>) {
        std::ostringstream text;
        text << +value;
        return text.str();
    } else {
        return "(no text)";
    }
}

template<class Record>
std::string outcome(std::string_view toml) {
    try {
        const Record record =
            ConfigSnapshotDecoder({urlConfigDecodingStrategy()}).decode<Record>(ConfigSnapshot::fromTexts({toml}));
        if constexpr (requires { record.value.has_value(); }) {
            return record.value ? textOf(*record.value) : "nothing";
        } else {
            return textOf(record.value);
        }
    } catch (const DecodingError& error) {
        return error.description();
    }
}

struct DecoderRow {
    std::string name;
    std::function<std::string()> decode;
    std::string expected;
};

class ConfigSnapshotDecoderTest : public ::testing::TestWithParam<DecoderRow> {};

TEST_P(ConfigSnapshotDecoderTest, Decodes) {
    EXPECT_EQ(GetParam().decode(), GetParam().expected);
}

struct Note {
    std::string text;
    static Note decode(const Decoder& decoder) { return {decoder.container()->decode<std::string>("text")}; }
};

INSTANTIATE_TEST_SUITE_P(
    Reads, ConfigSnapshotDecoderTest,
    ::testing::Values(
        DecoderRow{"int_at_the_root", [] { return outcome<Required<std::int64_t>>("value = 4"); }, "4"},
        DecoderRow{"nested_record_reads_its_table", [] { return outcome<Required<Build>>("[value]\ncpus = 4"); }, "4"},
        DecoderRow{"int8_out_of_range", [] { return outcome<Required<std::int8_t>>("value = 300"); },
                   "Value 300 does not fit in Int8."},
        DecoderRow{"negative_uint", [] { return outcome<Required<std::uint64_t>>("value = -1"); },
                   "Value -1 does not fit in UInt."},
        DecoderRow{"negative_int64", [] { return outcome<Required<std::int64_t>>("value = -1"); }, "-1"},
        DecoderRow{"required_of_another_kind_is_missing",
                   [] { return outcome<Required<std::int64_t>>("value = \"4\""); },
                   "No value found for key \"value\"."},
        DecoderRow{"float_is_no_integer", [] { return outcome<Required<std::int64_t>>("value = 4.0"); },
                   "No value found for key \"value\"."},
        DecoderRow{"optional_bool_of_another_kind", [] { return outcome<Optional<bool>>("value = \"yes\""); },
                   "Expected Bool at \"value\" but found a value of a different type."},
        DecoderRow{"optional_bool_absent", [] { return outcome<Optional<bool>>("other = true"); }, "nothing"},
        DecoderRow{"optional_int8_out_of_range", [] { return outcome<Optional<std::int8_t>>("value = 300"); },
                   "Value 300 does not fit in Int8."},
        DecoderRow{"optional_scalar_over_a_table", [] { return outcome<Optional<std::string>>("[value]\na = 1"); },
                   "nothing"},
        DecoderRow{"map_field_even_when_absent",
                   [] { return outcome<Optional<std::map<std::string, std::string>>>(""); },
                   "ConfigSnapshotDecoder does not support decoding dictionaries (got Dictionary<String, String>). "
                   "Represent dynamic keys as nested structs with known property names."},
        DecoderRow{"string_list", [] { return outcome<Required<std::vector<std::string>>>("value = [\"a\", \"b\"]"); },
                   "a,b"},
        DecoderRow{"int_list_over_strings",
                   [] { return outcome<Required<std::vector<std::int8_t>>>("value = [\"a\"]"); },
                   "No int array found for key \"value\"."},
        DecoderRow{"int8_list_with_300", [] { return outcome<Required<std::vector<std::int8_t>>>("value = [1, 300]"); },
                   "Value 300 does not fit in Int8."},
        DecoderRow{"mixed_array_answers_no_kind",
                   [] { return outcome<Required<std::vector<std::int64_t>>>("value = [1, 2.5]"); },
                   "No int array found for key \"value\"."},
        DecoderRow{"empty_required_list", [] { return outcome<Required<std::vector<bool>>>("value = []"); },
                   "Unkeyed container is at end (index 0, count 0)."},
        DecoderRow{"empty_optional_list", [] { return outcome<Optional<std::vector<bool>>>("value = []"); }, "nothing"},
        DecoderRow{"list_of_records", [] { return outcome<Required<std::vector<Note>>>("[[value]]\ntext = \"a\""); },
                   "ConfigSnapshotDecoder does not support decoding arrays of Note. Only arrays of primitive types "
                   "(String, Int, Double, Bool) are supported."},
        DecoderRow{"list_of_lists",
                   [] { return outcome<Required<std::vector<std::vector<std::int64_t>>>>("value = [[1]]"); },
                   "ConfigSnapshotDecoder does not support decoding arrays of Array<Int>. Only arrays of primitive "
                   "types (String, Int, Double, Bool) are supported."},
        DecoderRow{"invalid_url", [] { return outcome<Required<URL>>("value = \"a b\""); },
                   "Invalid URL string: \"a b\"."},
        DecoderRow{"absent_optional_url", [] { return outcome<Optional<URL>>(""); }, "nothing"},
        DecoderRow{"url", [] { return outcome<Required<URL>>("value = \"https://example.com/k\""); },
                   "https://example.com/k"},
        DecoderRow{"date_answers_no_kind", [] { return outcome<Optional<std::string>>("value = 1979-05-27"); },
                   "nothing"}),
    pallinor::test::CaseName());

TEST(ConfigSnapshotDecoderStrategyTest, TheLaterStrategyForATypeWinsAndFloatsRoundToSinglePrecision) {
    const auto fixed = [](std::string text) {
        return ConfigDecodingStrategy{typeid(URL), [text](const Decoder&) {
                                          return std::any(URL{text});
                                      }};
    };
    const ConfigSnapshot snapshot = ConfigSnapshot::fromTexts({"value = 0.1"});
    EXPECT_EQ(ConfigSnapshotDecoder({fixed("first"), fixed("second")}).decode<Optional<URL>>(snapshot).value->text,
              "second");
    EXPECT_EQ(ConfigSnapshotDecoder().decode<Required<float>>(snapshot).value, 0.1f);
    using Map = std::map<std::string, int>;
    EXPECT_THROW(ConfigSnapshotDecoder().decode<Map>(snapshot), DecodingError);
}

TEST(ConfigSnapshotTest, AnswersEachKeyFromTheFirstProviderHoldingItWithinItsScope) {
    const ConfigSnapshot snapshot = ConfigSnapshot::fromTexts(
        {"[build]\ncpus = 6\n[plugin.dns]\nport = 53", "port = 1\n[build]\ncpus = 3\nrosetta = false"});
    EXPECT_EQ(snapshot.integer({"build", "cpus"}), 6);
    EXPECT_EQ(snapshot.boolean({"build", "rosetta"}), false);
    EXPECT_EQ(snapshot.scoped({"plugin", "dns"}).integer({"port"}), 53);
    EXPECT_EQ(snapshot.scoped({"plugin"}).scoped({"dns"}).string({"port"}), std::nullopt);
}

} // namespace
} // namespace ContainerPersistence
