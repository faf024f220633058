/*
 * Checks the DNS wire code against byte arrays built by hand: names parsed from text and from wire
 * form, whole messages decoded and encoded, and the bounds checks of the writers. The refusal
 * cases turn a DNSBindError into its text and compare that, so the exact wording of each message
 * is part of what is tested. Tables drive the name and message refusals, while single tests cover
 * values that need several steps. Expected bytes come from the fixtures' `header`, `wireName` and
 * `+` rather than from the code under test, so a mistake shared by encoder and decoder still
 * shows.
 */
#include "DNSServer/Records/ByteArrayCopy.h"
#include "DNSServer/Records/DNSBindError.h"
#include "DNSServer/Records/DNSName.h"
#include "DNSServer/Records/HostRecord.h"
#include "DNSServer/Records/Message.h"

#include "DNSServer/WireFixtures.h"
#include "support/CaseName.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace DNSServer {
namespace {

using namespace ::DNSServer::test;

// The four bytes that follow a question's name: type 1, then class 1, each 16 bits with the high
// byte first. Resource records start their fixed fields with the same four bytes.
const Bytes typeAClassIN{0, 1, 0, 1};

// Turns the outcome of a call into text for one comparison. A call that returns normally gives "no
// failure", so a missing refusal shows up as a readable mismatch. Only DNSBindError is caught;
// another exception leaves this function and fails the test by itself.
template<class Call>
std::string failureText(Call call) {
    try {
        call();
    } catch (const DNSBindError& error) {
        return error.what();
    }
    return "no failure";
}

struct NameTextCase {
    std::string name;
    std::string text;
    std::string expected; // the description, or the failure text
};

class NameFromTextTest : public ::testing::TestWithParam<NameTextCase> {};

// Success and refusal end in the same string, so one `expected` column serves both kinds of row. A
// row that should be refused but parses prints the name it parsed to.
TEST_P(NameFromTextTest, ParsesOrRefuses) {
    const NameTextCase& row = GetParam();
    std::string result;
    try {
        result = DNSName(row.text).description();
    } catch (const DNSBindError& error) {
        result = error.what();
    }
    EXPECT_EQ(result, row.expected);
}

// One byte over the 63 that a DNS label may have. It is used both as text and in wire form, where
// its length byte is 64.
const std::string longLabel(64, 'a');

// A final dot adds no label, so "Web.Test." has two, but two dots in a row leave an empty label
// between them. That one fails the rule on first and last characters and is quoted as "". The
// refusals quote only the offending label, not the whole name.
INSTANTIATE_TEST_SUITE_P(
    Table, NameFromTextTest,
    ::testing::Values(NameTextCase{"capitals_and_final_dot_lowered", "Web.Test.", "web.test."},
                      NameTextCase{"empty_text_is_root", "", "."}, NameTextCase{"single_dot_is_root", ".", "."},
                      NameTextCase{"underscore_inside_label", "foo_bar.test", "foo_bar.test."},
                      NameTextCase{"leading_hyphen", "-web.test",
                                   "invalid DNS name: label must start and end with a letter or digit: \"-web\""},
                      NameTextCase{"trailing_hyphen", "web-.test",
                                   "invalid DNS name: label must start and end with a letter or digit: \"web-\""},
                      NameTextCase{"two_dots_in_a_row", "a..test",
                                   "invalid DNS name: label must start and end with a letter or digit: \"\""},
                      NameTextCase{"label_of_64_bytes", longLabel + ".test",
                                   "invalid DNS name: label too long: \"" + longLabel + "\""}),
    pallinor::test::CaseName());

TEST(DNSNameTest, LabelsAndWireSizeLimits) {
    const std::string label63(63, 'x');
    // 4 labels of 63 bytes: 1 + 4 * 64 = 257; three of 63 and one of 61 make exactly 255.
    const std::vector<std::string> exact{label63, label63, label63, std::string(61, 'x')};
    // The size counts a length byte per label and the final zero byte: 3 * 64 + 62 + 1 = 255, the
    // largest name allowed.
    EXPECT_EQ(DNSName::fromLabels(exact).size(), 255u);
    std::vector<std::string> over = exact;
    // One more byte makes the last label 62 long, still a valid label, so the refusal at 256 can
    // only come from the length of the whole name.
    over.back() += "x";
    EXPECT_EQ(failureText([&] { DNSName::fromLabels(over); }), "invalid DNS name: name too long");
    EXPECT_EQ(failureText([] { DNSName::fromLabels({"a", ""}); }), "invalid DNS name: empty label");

    const DNSName name = DNSName::fromLabels({"Web", "TEST"});
    EXPECT_EQ(name.labels(), (std::vector<std::string>{"web", "test"}));
    EXPECT_EQ(name.pqdn(), "web.test");
    EXPECT_EQ(DNSName().pqdn(), "");
    EXPECT_EQ(DNSName().description(), ".");
    EXPECT_EQ(name, DNSName("web.test."));
    // Equal names must hash alike or lookups in unordered containers would miss them. This holds
    // across case and the final dot because names are lowered and split into labels when they are
    // built.
    EXPECT_EQ(std::hash<DNSName>{}(name), std::hash<DNSName>{}(DNSName("WEB.test")));
}

struct NameDecodingCase {
    std::string name;
    Bytes bytes;
    std::size_t offset;
    std::string expected; // the description and the resume offset, or the failure text
};

class NameDecodingTest : public ::testing::TestWithParam<NameDecodingCase> {};

// `bindBuffer` returns the offset at which the caller goes on reading. Appending it to the
// description lets one string check both results, for example "a. @23".
TEST_P(NameDecodingTest, DecodesOrRefuses) {
    const NameDecodingCase& row = GetParam();
    std::string result;
    try {
        DNSName name;
        const std::size_t next = name.bindBuffer(row.bytes, row.offset, 0);
        result = name.description() + " @" + std::to_string(next);
    } catch (const DNSBindError& error) {
        result = error.what();
    }
    EXPECT_EQ(result, row.expected);
}

// `count` pointers, each to the one before it, the first to the name "a." at offset 0.
Bytes pointerChain(int count) {
    // The name "a." takes three bytes, so the pointers stand at 3, 5, 7 and so on, the n-th at 3 +
    // 2 * (n - 1). The tenth is at 21 and the eleventh at 23, which are the start offsets in the
    // table below.
    Bytes bytes = wireName({"a"});
    std::size_t previous = 0;
    for (int index = 0; index < count; ++index) {
        const std::size_t position = bytes.size();
        // The two top bits mark a pointer and the other 14 hold the target offset, high byte
        // first. An offset below 256 leaves the first byte at 0xC0.
        bytes.push_back(static_cast<std::uint8_t>(0xC0 | (previous >> 8)));
        bytes.push_back(static_cast<std::uint8_t>(previous));
        previous = position;
    }
    return bytes;
}

// The failure names the part that could not be read: `name` when a length byte is missing, `label`
// when its bytes are missing or not UTF-8, `pointer` for a bad jump. A pointer must lead
// backwards, so one to itself or forward is refused, and at most ten are followed for a name;
// together these rules keep decoding finite. In the row with a label before the pointer, reading
// starts at 3, takes "a", jumps from 5 to 0 for "b", and resumes at 7.
INSTANTIATE_TEST_SUITE_P(
    Table, NameDecodingTest,
    ::testing::Values(NameDecodingCase{"plain_name_lowered", wireName({"Example", "TEST"}), 0, "example.test. @14"},
                      NameDecodingCase{"root_name", {0}, 0, ". @1"},
                      NameDecodingCase{"offset_at_end", {0}, 1, "failed to unmarshal DNSName.name"},
                      NameDecodingCase{"no_zero_byte", {1, 'a'}, 0, "failed to unmarshal DNSName.name"},
                      NameDecodingCase{"label_runs_off_the_end", {3, 'a'}, 0, "failed to unmarshal DNSName.label"},
                      NameDecodingCase{"label_not_utf8", {1, 0xFF, 0}, 0, "failed to unmarshal DNSName.label"},
                      NameDecodingCase{"pointer_to_itself", {0xC0, 0x00}, 0, "failed to unmarshal DNSName.pointer"},
                      NameDecodingCase{"pointer_forward", {0xC0, 0x02, 0}, 0, "failed to unmarshal DNSName.pointer"},
                      NameDecodingCase{"pointer_cut_off", {0, 0xC0}, 1, "failed to unmarshal DNSName.pointer"},
                      // The caller goes on behind the first pointer, wherever the chain led.
                      NameDecodingCase{"ten_pointers", pointerChain(10), 21, "a. @23"},
                      NameDecodingCase{"eleventh_pointer", pointerChain(11), 23, "failed to unmarshal DNSName.pointer"},
                      NameDecodingCase{"label_after_pointer_target", wireName({"b"}) + Bytes{1, 'a', 0xC0, 0x00}, 3,
                                       "a.b. @7"},
                      NameDecodingCase{"label_length_64", wireName({longLabel}), 0,
                                       "invalid DNS name: label too long: \"" + longLabel + "\""}),
    pallinor::test::CaseName());

struct MessageDecodingCase {
    std::string name;
    Bytes bytes;
    std::string failure;
};

class MessageDecodingFailureTest : public ::testing::TestWithParam<MessageDecodingCase> {};

// The result of `deserialize` is dropped, since only the refusal matters. Were the bytes accepted,
// the comparison would see "no failure".
TEST_P(MessageDecodingFailureTest, Refuses) {
    EXPECT_EQ(failureText([&] { Message::deserialize(GetParam().bytes); }), GetParam().failure);
}

// The rows follow the order in which the fields are read, each input stopping or going wrong at
// the next one. The opcode sits in bits 3 to 6 of the third byte, hence 3 << 3, and the rcode in
// the low four bits of the fourth. Both of those rows have only four bytes, so the flags must be
// judged before the counts are read; otherwise the failure would name qdcount. From
// "missing_question" on, the header is whole and promises one question.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageDecodingFailureTest,
    ::testing::Values(MessageDecodingCase{"one_byte", {1}, "failed to unmarshal Message.id"},
                      MessageDecodingCase{"three_bytes", {1, 2, 3}, "failed to unmarshal Message.flags"},
                      MessageDecodingCase{"opcode_3", {0, 0, 3 << 3, 0}, "unsupported value for Message.opcode"},
                      MessageDecodingCase{"rcode_12", {0, 0, 0, 12}, "unsupported value for Message.rcode"},
                      MessageDecodingCase{"five_bytes", {0, 0, 0, 0, 0}, "failed to unmarshal Message.qdcount"},
                      MessageDecodingCase{"eleven_bytes", Bytes(11, 0), "failed to unmarshal Message.arcount"},
                      MessageDecodingCase{"missing_question", header(1, 0, 0, 1), "failed to unmarshal DNSName.name"},
                      MessageDecodingCase{"question_cut_in_label", header(1, 0, 0, 1) + Bytes{4, 'w', 'e'},
                                          "failed to unmarshal DNSName.label"},
                      MessageDecodingCase{"question_without_class", header(1, 0, 0, 1) + wireName({"a"}) + Bytes{0, 1},
                                          "failed to unmarshal Question.class"},
                      MessageDecodingCase{"type_54", header(1, 0, 0, 1) + wireName({"a"}) + Bytes{0, 54, 0, 1},
                                          "unsupported value for Question.type"},
                      MessageDecodingCase{"class_2", header(1, 0, 0, 1) + wireName({"a"}) + Bytes{0, 1, 0, 2},
                                          "unsupported value for Question.class"}),
    pallinor::test::CaseName());

// The compressed second question points to offset 20: the header takes 12 bytes, and the length
// byte and letters of "Example" take 8 more, which leads to the length byte of "TEST". Its type 28
// prints as host6 and its class 255 as any.
TEST(MessageTest, DecodesTheHeaderAndQuestionsOnly) {
    EXPECT_TRUE(Message::deserialize(header(7, 0, 0, 0)).questions.empty());

    // QR, opcode notify, AA, TC, RD; RA, Z bits set (ignored), rcode 3; a second question compressed onto the
    // first's "test"; an answer count and trailing bytes that are not read.
    Bytes bytes = header(0xBEEF, 0x80 | 4 << 3 | 0x07, 0x80 | 0x70 | 3, 2) + wireName({"Example", "TEST"}) +
                  typeAClassIN + Bytes{3, 'W', 'w', 'W', 0xC0, 20, 0, 28, 0, 255} + Bytes{9, 9, 9};
    // Bytes 6 and 7 hold the answer count, which `header` leaves at zero. Five answers are now
    // promised with only three stray bytes behind the questions, so an attempt to read them would
    // fail.
    bytes[7] = 5;
    const Message message = Message::deserialize(bytes);
    EXPECT_EQ(message.id, 0xBEEF);
    EXPECT_EQ(message.type, MessageType::response);
    EXPECT_EQ(message.operationCode, OperationCode::notify);
    EXPECT_TRUE(message.authoritativeAnswer && message.truncation && message.recursionDesired &&
                message.recursionAvailable);
    EXPECT_EQ(message.returnCode, ReturnCode::nonExistentDomain);
    ASSERT_EQ(message.questions.size(), 2u);
    EXPECT_EQ(message.questions[0].description(), "example.test. host internet");
    EXPECT_EQ(message.questions[1].description(), "www.test. host6 any");
    EXPECT_TRUE(message.answers.empty());
}

TEST(MessageTest, EncodesRecordsUncompressedIntoAnArrayOfExactSize) {
    EXPECT_EQ(Message{.id = 9}.serialize(), header(9, 0, 0, 0));

    // Only the fields that differ from the defaults are set. The response type gives 0x80 in the
    // first flag byte and recursion available gives 0x80 in the second.
    Message reply{.id = 0x1234,
                  .type = MessageType::response,
                  .recursionAvailable = true,
                  .returnCode = ReturnCode::noError,
                  .questions = {{"web.test.", ResourceRecordType::host, ResourceRecordClass::internet}}};
    reply.answers.push_back(std::make_shared<HostRecord<Cofferly::IPv4Addr>>("web.test.", 0x01020304,
                                                                             *Cofferly::IPv4Addr::parse("10.0.0.2")));
    reply.additional.push_back(
        std::make_shared<HostRecord<Cofferly::IPv6Addr>>("", 60, *Cofferly::IPv6Addr::parse("::1")));
    // The answer repeats "web.test." in full instead of pointing to the question. Its TTL
    // 0x01020304 has four different bytes, so a wrong byte order would show. The additional record
    // starts with the single zero byte of the root name, followed by type 28, class 1, TTL 60 and
    // data length 16.
    Bytes expected = header(0x1234, 0x80, 0x80, 1) + wireName({"web", "test"}) + typeAClassIN +
                     wireName({"web", "test"}) + typeAClassIN + Bytes{1, 2, 3, 4, 0, 4, 10, 0, 0, 2} +
                     Bytes{0, 0, 28, 0, 1, 0, 0, 0, 60, 0, 16};
    // `header` writes only the question count, so the low bytes of the answer count (7) and the
    // additional count (11) are set here.
    expected[7] = 1;
    expected[11] = 1;
    // The address ::1 is fifteen zero bytes and a one.
    expected.resize(expected.size() + 16, 0);
    expected.back() = 1;
    EXPECT_EQ(reply.serialize(), expected);

    // The empty text and "." are both the root: one zero byte.
    EXPECT_EQ((Message{.questions = {{"."}, {""}}}.serialize().size()), 12u + 5 + 5);
    // The same text gives another message here than in the name table above: encoding a question
    // reports "empty label", not the rule on first and last characters.
    EXPECT_EQ(failureText([] { Message{.questions = {{"a..test"}}}.serialize(); }), "invalid DNS name: empty label");
    // BADCOOKIE is 23, while the rcode field of the header has four bits and ends at 15. It has to
    // be refused, as cutting it to four bits would send 7, a different code.
    EXPECT_EQ(failureText([] { Message{.returnCode = ReturnCode::badCookie}.serialize(); }),
              "unsupported value for Message.rcode");
}

TEST(MessageTest, DecodedMessagesEncodeBackToTheirHeaderAndQuestions) {
    // The bytes can come back unchanged only because the name is already in lower case and
    // uncompressed; decoding lowers names, and encoding writes them in full.
    const Bytes query = header(42, 0x01, 0, 1) + wireName({"web", "test"}) + typeAClassIN;
    EXPECT_EQ(Message::deserialize(query).serialize(), query);
}

// Encoders must report a short array instead of writing past its end. The name takes bytes 0 to 2,
// the type 3 and 4, the class 5 and 6, the TTL 7 to 10, the data length 11 and 12, and the address
// 13 to 16. Length 10, for instance, leaves three of the TTL's four bytes.
TEST(WriterRoomTest, EveryWriterRefusesAnArrayWithoutRoom) {
    const Question question{"web.test.", ResourceRecordType::host, ResourceRecordClass::internet};
    const HostRecord<Cofferly::IPv4Addr> record("a.", 1, Cofferly::IPv4Addr(1));
    // The record "a." takes 3 + 10 + 4 bytes; each length below stops inside one of its fields.
    const std::vector<std::pair<std::size_t, std::string>> recordRows{
        {1, "failed to marshal DNSName.label"},    {2, "failed to marshal DNSName.terminator"},
        {4, "failed to marshal HostRecord.type"},  {6, "failed to marshal HostRecord.class"},
        {10, "failed to marshal HostRecord.ttl"},  {12, "failed to marshal HostRecord.rdlength"},
        {16, "failed to marshal HostRecord.rdata"}};
    for (const auto& [length, failure] : recordRows) {
        Bytes buffer(length);
        EXPECT_EQ(failureText([&] { record.appendBuffer(buffer, 0); }), failure) << length;
    }
    // "web.test." takes ten bytes, so 11 leaves one byte for the type, and 13 holds the type but
    // only one byte of the class.
    Bytes buffer(11);
    EXPECT_EQ(failureText([&] { question.appendBuffer(buffer, 0); }), "failed to marshal Question.type");
    buffer.resize(13);
    EXPECT_EQ(failureText([&] { question.appendBuffer(buffer, 0); }), "failed to marshal Question.class");
}

// Both directions return the offset just behind the copied bytes, so calls can be chained, or
// nothing when the range does not fit. A value of four bytes fits at 4 in an array of eight,
// ending exactly at 8, but not at 5.
TEST(ByteArrayCopyTest, CopiesInAndOutWithinTheArrayOnly) {
    Bytes array(8);
    EXPECT_EQ(copyIn(array, std::uint32_t{0xA1B2C3D4}, 4), 8u);
    EXPECT_EQ(copyIn(array, std::uint32_t{1}, 5), std::nullopt);
    // Here the offset itself lies beyond the end. A check that computed the room left as 8 - 9 in
    // unsigned numbers would get a huge value and let the write through.
    EXPECT_EQ(copyIn(array, std::uint8_t{1}, 9), std::nullopt);
    // Reading back gives the value that was written, which also shows that the refused copies
    // before it left these bytes alone.
    EXPECT_EQ(copyOut<std::uint32_t>(array, 4)->second, 0xA1B2C3D4u);
    EXPECT_EQ(copyOut<std::uint32_t>(array, 5), std::nullopt);
    const Bytes source{1, 2, 3};
    EXPECT_EQ(copyIn(array, std::span<const std::uint8_t>(source)), 3u);
    Bytes target(3);
    EXPECT_EQ(copyOut(array, std::span<std::uint8_t>(target)), 3u);
    EXPECT_EQ(target, source);
    // Three bytes from offset 6 would end at 9, one past the array.
    EXPECT_EQ(copyOut(array, std::span<std::uint8_t>(target), 6), std::nullopt);
}

} // namespace
} // namespace DNSServer
