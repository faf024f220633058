#include "app/base/OneKeyObject.h"

#include "app/base/JsonWriter.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

constexpr std::string_view oneKeyError = "Invalid number of keys found, expected one.";

struct OneKeyRow {
    const char* name;
    std::string json;
    std::string expected; // the case found, or the error's kind and description
};

class OneKeyCaseTest : public ::testing::TestWithParam<OneKeyRow> {};

TEST_P(OneKeyCaseTest, FindsExactlyOneCaseAmongTheKeys) {
    const Json document = parseJson(GetParam().json);
    const ObjectReader mount(document, "mounts[0]");
    std::string outcome;
    try {
        const OneKeyCase found = readOneKeyCase(mount.required<ValueReader>("type"), {"block", "virtiofs", "tmpfs"});
        outcome = std::string(found.name) + " " + std::to_string(found.index) + " at " + found.value.path();
    } catch (const DecodingError& error) {
        outcome = (error.kind() == DecodingError::Kind::typeMismatch ? "typeMismatch at " : "other at ") +
                  error.path() + ": " + error.description();
    }
    EXPECT_EQ(outcome, GetParam().expected);
}

const std::string oneKeyFailure = "typeMismatch at mounts[0].type: " + std::string(oneKeyError);

INSTANTIATE_TEST_SUITE_P(
    Table, OneKeyCaseTest,
    ::testing::Values(OneKeyRow{"one case", R"({"type":{"tmpfs":{}}})", "tmpfs 2 at mounts[0].type.tmpfs"},
                      OneKeyRow{"contents of the case are left to the caller", R"({"type":{"virtiofs":{"x":1}}})",
                                "virtiofs 1 at mounts[0].type.virtiofs"},
                      OneKeyRow{"unknown key ignored", R"({"type":{"other":{},"block":{}}})",
                                "block 0 at mounts[0].type.block"},
                      OneKeyRow{"no key", R"({"type":{}})", oneKeyFailure},
                      OneKeyRow{"only unknown keys", R"({"type":{"other":{}}})", oneKeyFailure},
                      OneKeyRow{"two cases", R"({"type":{"tmpfs":{},"virtiofs":{}}})", oneKeyFailure},
                      OneKeyRow{"bare text", R"({"type":"tmpfs"})",
                                "typeMismatch at mounts[0].type: expected an object, found a string"}),
    test::CaseName());

TEST(OneKeyCaseTest, CaseValuesAreReadAsAnObjectAtTheCasePath) {
    const Json document = parseJson(R"({"block":{"format":"ext4","cache":{"auto":{}}},"other":1})");
    const OneKeyCase found = readOneKeyCase(ValueReader(document, "type"), {"block", "tmpfs"});
    const ObjectReader values = found.value.object();
    EXPECT_EQ(values.required<std::string>("format"), "ext4");
    EXPECT_EQ(readOneKeyCase(values.required<ValueReader>("cache"), {"on", "off", "auto"}).index, 2u);
    try {
        (void)values.required<std::string>("sync");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), "type.block.sync");
    }
}

TEST(WriteOneKeyCaseTest, WritesTheCaseOverItsValuesOrAnEmptyObject) {
    EXPECT_EQ(dumpJson(writeOneKeyCase("tmpfs")), R"({"tmpfs":{}})");
    EXPECT_EQ(dumpJson(writeOneKeyCase("block", ObjectWriter()
                                                    .set("format", "ext4")
                                                    .set("cache", writeOneKeyCase("auto"))
                                                    .set("sync", writeOneKeyCase("full"))
                                                    .take())),
              R"({"block":{"format":"ext4","cache":{"auto":{}},"sync":{"full":{}}}})");
}

} // namespace
} // namespace pallinor
