/*
 * Pins down the texts and names that ContainerRuntimeError gives, and the kind and value of each
 * progress event. A table pairs errors with their two texts, one led by the code's name and one
 * without it, including causes nested inside causes. Further tests walk the codes by number, turn
 * names back into codes and check that an error keeps its parts.
 */
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/RuntimeProgressEvent.h"

#include "support/CaseName.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace Cofferly {
namespace {

using Code = ContainerRuntimeError::Code;

struct DescriptionRow {
    const char* name;
    ContainerRuntimeError error;
    std::string description;
    // The text of what(): the same message and cause as in the description, but without the
    // leading code name.
    std::string localized;
};

class ContainerRuntimeErrorDescriptionTest : public ::testing::TestWithParam<DescriptionRow> {};

TEST_P(ContainerRuntimeErrorDescriptionTest, NamesTheCodeTheMessageAndTheCause) {
    EXPECT_EQ(GetParam().error.description(), GetParam().description);
    EXPECT_STREQ(GetParam().error.what(), GetParam().localized.c_str());
}

// Shared by the table, as an error and as a cause, and by the later test that expects a null
// cause.
const ContainerRuntimeError notFound(Code::notFound, "container abc not found");

// A ContainerRuntimeError as cause contributes its description, code name included, while another
// exception contributes only its what(). Inner quotes are written unescaped, so nesting shows as
// doubled quotes. The raw strings use the delimiter x because the nested text itself contains a
// parenthesis followed by a quote, which would end a plain raw string.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerRuntimeErrorDescriptionTest,
    ::testing::Values(
        DescriptionRow{"without cause", notFound, R"x(notFound: "container abc not found")x",
                       "container abc not found"},
        DescriptionRow{
            "runtime error cause gives its description",
            ContainerRuntimeError(Code::internalError, "failed to list containers", std::make_exception_ptr(notFound)),
            R"x(internalError: "failed to list containers" (cause: "notFound: "container abc not found""))x",
            R"x(failed to list containers (cause: "notFound: "container abc not found""))x"},
        DescriptionRow{"other cause gives its what",
                       ContainerRuntimeError(Code::timeout, "no reply",
                                             std::make_exception_ptr(std::runtime_error("socket closed"))),
                       R"x(timeout: "no reply" (cause: "socket closed"))x", R"x(no reply (cause: "socket closed"))x"},
        DescriptionRow{
            "nested causes",
            ContainerRuntimeError(Code::unknown, "outer",
                                  std::make_exception_ptr(ContainerRuntimeError(
                                      Code::empty, "inner", std::make_exception_ptr(std::runtime_error("root"))))),
            R"x(unknown: "outer" (cause: "empty: "inner" (cause: "root")"))x",
            R"x(outer (cause: "empty: "inner" (cause: "root")"))x"}),
    pallinor::test::CaseName());

TEST(ContainerRuntimeErrorTest, CodesHaveTheirNamesInOrderAndUnknownNamesReadAsUnknown) {
    // The position in this list is the code's number: unknown is 0 and interrupted is 10.
    // Inserting or moving a code shifts the numbers and fails here.
    const std::vector<std::string_view> names = {"unknown",  "invalidArgument", "internalError", "exists",
                                                 "notFound", "cancelled",       "invalidState",  "empty",
                                                 "timeout",  "unsupported",     "interrupted"};
    for (std::size_t index = 0; index < names.size(); ++index) {
        const auto code = static_cast<Code>(index);
        EXPECT_EQ(codeName(code), names[index]);
        EXPECT_EQ(codeFromName(names[index]), code);
    }
    // Names match by exact case, and whatever does not match reads as unknown rather than
    // throwing, so the result alone does not tell an unrecognised name from the real name
    // \"unknown\".
    EXPECT_EQ(codeFromName("NotFound"), Code::unknown);
    EXPECT_EQ(codeFromName("quotaExceeded"), Code::unknown);
    EXPECT_EQ(codeFromName(""), Code::unknown);
}

TEST(ContainerRuntimeErrorTest, KeepsItsCodeMessageAndCause) {
    const auto cause = std::make_exception_ptr(std::runtime_error("disk full"));
    const ContainerRuntimeError error(Code::exists, "volume exists", cause);
    EXPECT_TRUE(error.isCode(Code::exists));
    EXPECT_FALSE(error.isCode(Code::notFound));
    EXPECT_EQ(error.message(), "volume exists");
    // Two exception_ptr values are equal when they refer to the same exception object, so this
    // proves the original cause is kept, not one with an equal message.
    EXPECT_EQ(error.cause(), cause);
    EXPECT_EQ(notFound.cause(), nullptr);
}

TEST(RuntimeProgressEventTest, EachFactoryGivesItsKindAndValue) {
    EXPECT_EQ(RuntimeProgressEvent::addItems(3).kind, RuntimeProgressEvent::Kind::addItems);
    EXPECT_EQ(RuntimeProgressEvent::addTotalItems(7).kind, RuntimeProgressEvent::Kind::addTotalItems);
    EXPECT_EQ(RuntimeProgressEvent::addSize(1 << 20).kind, RuntimeProgressEvent::Kind::addSize);
    // Nine billion does not fit in 32 bits, so a narrower value field would fail the comparison
    // below.
    const RuntimeProgressEvent total = RuntimeProgressEvent::addTotalSize(9'000'000'000);
    EXPECT_EQ(total.kind, RuntimeProgressEvent::Kind::addTotalSize);
    EXPECT_EQ(total.value, 9'000'000'000);
}

} // namespace
} // namespace Cofferly
