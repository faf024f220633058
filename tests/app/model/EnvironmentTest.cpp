/*
 * Covers environment variables on their way to and from JSON, the Environment record that holds
 * them, and the editable row that announces its changes. A variable that has only a key is marked
 * by both a flag and the value "<KeyOnly>", and encoding and decoding bring the two into
 * agreement. Malformed documents must fail as a whole with a DecodingError.
 */
#include "app/model/Environment.h"
#include "app/base/DecodingError.h"
#include "app/base/JsonWriter.h"
#include "app/model/EnvVarItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using Kind = DecodingError::Kind;

// Either mark is enough: the placeholder with a false flag is saved as true, and a true flag
// replaces the value by the placeholder, so "secret" is not written out. Loading applies the same
// rule to A and B, while C, with neither mark, keeps its value.
TEST(EnvironmentTest, KeyOnlyVariablesAreSavedAndLoadedAsTheFlagAndThePlaceholder) {
    const std::vector<EnvVarItemData> variables{
        {"PLACEHOLDER", "<KeyOnly>", false}, {"TOKEN", "secret", true}, {"PATH", "/usr/bin", false}};
    const std::string saved = encodeEnvironmentVariables(variables);
    EXPECT_EQ(saved, R"([{"key":"PLACEHOLDER","value":"<KeyOnly>","keyOnly":true},)"
                     R"({"key":"TOKEN","value":"<KeyOnly>","keyOnly":true},)"
                     R"({"key":"PATH","value":"/usr/bin","keyOnly":false}])");
    const std::vector<EnvVarItemData> loaded = decodeEnvironmentVariables(
        R"([{"key":"A","value":"<KeyOnly>","keyOnly":false},{"key":"B","value":"x","keyOnly":true},{"key":"C","value":"y","keyOnly":false,"extra":1}])");
    ASSERT_EQ(loaded.size(), 3U);
    EXPECT_TRUE(loaded[0].keyOnly);
    EXPECT_EQ(loaded[1].value, "<KeyOnly>");
    EXPECT_TRUE(loaded[1].keyOnly);
    EXPECT_EQ(loaded[2].value, "y");
    EXPECT_FALSE(loaded[2].keyOnly);
    EXPECT_EQ(encodeEnvironmentVariables({}), "[]");
}

// A bad variable list with the error kind and path expected for it.
struct EnvironmentFailureCase {
    std::string name;
    std::string text;
    Kind kind;
    std::string path;
};

class EnvironmentVariableFailureTest : public ::testing::TestWithParam<EnvironmentFailureCase> {};

TEST_P(EnvironmentVariableFailureTest, FailsTheWholeDocument) {
    try {
        decodeEnvironmentVariables(GetParam().text);
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
        EXPECT_EQ(error.path(), GetParam().path) << error.what();
    }
}

// The keyOnly flag is required and must be a JSON boolean, even though the placeholder value could
// imply it.
const std::vector<EnvironmentFailureCase> environmentFailureCases{
    {"without_key_only", R"([{"key":"A","value":"1"}])", Kind::keyNotFound, "[0].keyOnly"},
    {"key_only_as_text", R"([{"key":"A","value":"1","keyOnly":"true"}])", Kind::typeMismatch, "[0].keyOnly"},
    {"null_value", R"([{"key":"A","value":null,"keyOnly":false}])", Kind::valueNotFound, "[0].value"},
    {"not_an_array", R"({"key":"A","value":"1","keyOnly":false})", Kind::typeMismatch, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, EnvironmentVariableFailureTest, ::testing::ValuesIn(environmentFailureCases), test::CaseName());

TEST(EnvironmentTest, EnvironmentJSONKeepsItsFields) {
    // The id is random, so the expected text is put together from environment.id instead of being
    // a fixed string.
    const Environment environment{UUID::random(), "Staging", {{"A", "1", false}}};
    const std::string text = encodeJson(environment);
    EXPECT_EQ(text, R"({"id":")" + environment.id.text() +
                        R"(","name":"Staging","variables":[{"key":"A","value":"1","keyOnly":false}]})");
    const Environment read = decodeJson<Environment>(text);
    EXPECT_EQ(read.id, environment.id);
    EXPECT_EQ(read.name, "Staging");
    ASSERT_EQ(read.variables.size(), 1U);
    EXPECT_EQ(read.variables[0].value, "1");
    // An id that is not a UUID and a missing variables list are both errors; neither is replaced
    // by a default.
    EXPECT_THROW(decodeJson<Environment>(R"({"id":"not-a-uuid","name":"x","variables":[]})"), DecodingError);
    EXPECT_THROW(decodeJson<Environment>(R"({"id":")" + environment.id.text() + R"(","name":"x"})"), DecodingError);
}

TEST(EnvironmentTest, EditableRowsAnnounceChangesBeforeTheyHappen) {
    EnvVarItem row("PATH", "/usr/bin", false);
    // Two rows with the same content still have different ids, so identity does not depend on key
    // or value.
    EXPECT_NE(row.id(), EnvVarItem("PATH", "/usr/bin", false).id());
    std::vector<std::string> seen;
    row.observers().add([&](EnvVarItem::Member member) {
        // Told before the change: the old values are still in place.
        seen.push_back(std::to_string(static_cast<int>(member)) + ":" + row.value() + (row.keyOnly() ? "!" : ""));
    });
    row.setValue("<KeyOnly>");
    row.setKeyOnly(true);
    row.setKey("TOKEN");
    // Members are numbered key 0, value 1, keyOnly 2. The second entry has no "!" because setting
    // the placeholder value leaves keyOnly() false, and setKeyOnly reports before it changes the
    // flag. The third entry shows both earlier changes in place.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:/usr/bin", "2:<KeyOnly>", "0:<KeyOnly>!"}));
    EXPECT_EQ(row.key(), "TOKEN");
    EXPECT_TRUE(row.data().isKeyOnly());
}

} // namespace
} // namespace pallinor
