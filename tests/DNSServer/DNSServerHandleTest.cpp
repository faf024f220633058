/*
 * Feeds raw packets straight to DNSServer::handle, with a scripted handler in place of the
 * resolvers and a callback in place of a socket, so the rules for replying are checked without
 * threads or network. The table test builds a new server for each row, collects what the callback
 * is given, and compares the size and header fields with the row's expectation. The two log tests
 * take the same path with a capturing logger and compare the messages in order, so rewording or
 * reordering a log line breaks them.
 */
#include "DNSServer/DNSServer.h"
#include "DNSServer/Records/DNSBindError.h"
#include "DNSServer/Records/HostRecord.h"

#include "DNSServer/WireFixtures.h"
#include "support/CapturedContainerLog.h"
#include "support/CaseName.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace DNSServer {
namespace {

using namespace ::DNSServer::test;

using Script = std::function<std::optional<Message>(const Message&)>;

// Hands the query to the row's script, so a row decides whether the server sees a message, an
// empty optional or an exception. A throw in the script passes through answer unchanged, which is
// how the failure rows reach the server's error handling.
class ScriptedServerHandler final : public DNSHandler {
public:
    explicit ScriptedServerHandler(Script script)
        : script_(std::move(script)) {}
    std::optional<Message> answer(const Message& query) const override { return script_(query); }

private:
    Script script_;
};

// Works on its own copy of the reply. The record takes its name from the first question, so a
// reply without questions makes at(0) throw std::out_of_range. The value 0x0A000002 is the bytes
// 10, 0, 0, 2.
Message withAnswer(Message reply) {
    reply.answers.push_back(std::make_shared<HostRecord<Cofferly::IPv4Addr>>(reply.questions.at(0).name, 60,
                                                                             Cofferly::IPv4Addr(0x0A000002)));
    return reply;
}

// Both arguments are captured by value, because the script is stored in the table and runs long
// after this call has returned.
Script replying(ReturnCode code, bool answered = false) {
    return [code, answered](const Message& query) {
        const Message reply = handlerReply(query, code);
        return answered ? withAnswer(reply) : reply;
    };
}

// The exception is raised inside the callable, so its type reaches the server as thrown. The empty
// return is reached when the callable returns without throwing, and it gives the lambda a value on
// that path.
Script throwing(std::function<void()> failure) {
    return [failure](const Message&) -> std::optional<Message> {
        failure();
        return std::nullopt;
    };
}

// An empty optional is not the same as a message without records: the table expects NXDOMAIN for
// the first, while a NOERROR message without records goes out as NOERROR.
const Script answersNothing = [](const Message&) {
    return std::optional<Message>();
};

// Fills with zero bytes up to the size, and would cut a longer packet. The 26-byte query grown to
// 512 bytes still has to be answered as one question, so the row also shows that bytes after the
// question do no harm.
Bytes padded(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

// A name of 250 wire bytes: three labels of 63 bytes and one of 56.
const std::vector<std::string> longName{std::string(63, 'a'), std::string(63, 'b'), std::string(63, 'c'),
                                        std::string(56, 'd')};

// The expected size and header fields. The contents of the records are not compared here; a wrong
// record length shows up in the size.
struct Reply {
    std::size_t size;
    std::uint16_t id;
    ReturnCode code;
    std::uint16_t questions;
    std::uint16_t answers;
};

struct HandleCase {
    std::string name;
    Script script;
    Bytes packet;
    std::optional<Reply> reply; // nothing: no reply is sent
};

class DNSServerHandleTest : public ::testing::TestWithParam<HandleCase> {};

TEST_P(DNSServerHandleTest, RepliesAsTheRulesSay) {
    const HandleCase& row = GetParam();
    const DNSServer server{std::make_shared<ScriptedServerHandler>(row.script)};
    // The callback copies the bytes, since a span does not own what it points to. Keeping a list
    // rather than one reply lets the test notice a second send.
    std::vector<Bytes> sent;
    server.handle(row.packet,
                  [&sent](std::span<const std::uint8_t> reply) { sent.emplace_back(reply.begin(), reply.end()); });
    if (!row.reply) {
        EXPECT_TRUE(sent.empty());
        return;
    }
    // Fatal checks here and on the size, because the lines below index into the reply. The
    // smallest size a row expects is 12, the bare header, so indexes 0 to 7 exist.
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& bytes = sent[0];
    ASSERT_EQ(bytes.size(), row.reply->size);
    // Header numbers are sent high byte first: 0x12 and 0x34 give 0x12 << 8 | 0x34 = 0x1234.
    EXPECT_EQ(bytes[0] << 8 | bytes[1], row.reply->id);
    EXPECT_EQ(bytes[2], 0x80) << "QR only: opcode 0, AA, TC and RD clear";
    // The code sits in the low four bits of this byte, so comparing the whole byte also requires
    // the upper four to be zero. NXDOMAIN, for example, must be exactly 0x03.
    EXPECT_EQ(bytes[3], static_cast<std::uint8_t>(row.reply->code)) << "RA clear";
    EXPECT_EQ(bytes[4] << 8 | bytes[5], row.reply->questions);
    EXPECT_EQ(bytes[6] << 8 | bytes[7], row.reply->answers);
}

const Bytes webTestA = query(0x1234, {"web", "test"}, 1);
// 12 bytes of header, 14 of question.
constexpr std::size_t webTestReplySize = 26;

// Sizes tell the reply forms apart: 12 is a header alone, as sent for failures, and 26 is the
// header with the web.test question repeated. An answer adds 24 bytes: 10 for the name written out
// in full, 10 for type, class, TTL and length, and 4 for the address.
INSTANTIATE_TEST_SUITE_P(
    Table, DNSServerHandleTest,
    ::testing::Values(
        HandleCase{"oversized_513_bytes", answersNothing, padded(webTestA, 513), std::nullopt},
        HandleCase{"exactly_512_bytes", answersNothing, padded(webTestA, 512),
                   Reply{webTestReplySize, 0x1234, ReturnCode::nonExistentDomain, 1, 0}},
        HandleCase{"empty", answersNothing, {}, Reply{12, 0, ReturnCode::formatError, 0, 0}},
        HandleCase{"one_byte", answersNothing, {0xAB}, Reply{12, 0, ReturnCode::formatError, 0, 0}},
        HandleCase{"two_bytes_keep_their_id", answersNothing, {0xAB, 0xCD}, Reply{12, 0xABCD, ReturnCode::formatError, 0, 0}},
        HandleCase{"three_bytes", answersNothing, {0xAB, 0xCD, 0x01}, Reply{12, 0xABCD, ReturnCode::formatError, 0, 0}},
        // QR set: a response, however it reads, is never answered (two servers would answer each other).
        HandleCase{"response_to_a_query", answersNothing, query(5, {"web", "test"}, 1, 0x81), std::nullopt},
        HandleCase{"bare_response_header", answersNothing, header(5, 0x80, 0, 0), std::nullopt},
        HandleCase{"error_reply_as_we_send_them", answersNothing, header(5, 0x80, 1, 0), std::nullopt},
        HandleCase{"response_that_cannot_be_decoded", answersNothing, header(6, 0x80, 0, 1) + Bytes{3, 'w'},
                   std::nullopt},
        HandleCase{"three_bytes_with_qr", answersNothing, {0xAB, 0xCD, 0x80}, std::nullopt},
        HandleCase{"opcode_3", answersNothing, query(5, {"a"}, 1, 3 << 3), Reply{12, 5, ReturnCode::notImplemented, 0, 0}},
        HandleCase{"rcode_12", answersNothing, header(5, 0, 12, 0), Reply{12, 5, ReturnCode::notImplemented, 0, 0}},
        HandleCase{"type_54", answersNothing, query(5, {"a"}, 54), Reply{12, 5, ReturnCode::notImplemented, 0, 0}},
        HandleCase{"name_off_the_end", answersNothing, header(6, 0, 0, 1) + Bytes{3, 'w'},
                   Reply{12, 6, ReturnCode::formatError, 0, 0}},
        HandleCase{"bad_pointer", answersNothing, header(6, 0, 0, 1) + Bytes{0xC0, 12, 0, 1, 0, 1},
                   Reply{12, 6, ReturnCode::formatError, 0, 0}},
        HandleCase{"label_over_63_bytes", answersNothing, query(6, {std::string(64, 'x')}, 1),
                   Reply{12, 6, ReturnCode::formatError, 0, 0}},
        HandleCase{"no_answer_is_nxdomain_with_the_questions", answersNothing, webTestA,
                   Reply{webTestReplySize, 0x1234, ReturnCode::nonExistentDomain, 1, 0}},
        HandleCase{"formerr_without_answers_goes_out_nxdomain", replying(ReturnCode::formatError), webTestA,
                   Reply{webTestReplySize, 0x1234, ReturnCode::nonExistentDomain, 1, 0}},
        HandleCase{"notimp_without_answers_goes_out_nxdomain", replying(ReturnCode::notImplemented), webTestA,
                   Reply{webTestReplySize, 0x1234, ReturnCode::nonExistentDomain, 1, 0}},
        HandleCase{"notimp_with_an_answer_stays", replying(ReturnCode::notImplemented, true), webTestA,
                   Reply{webTestReplySize + 24, 0x1234, ReturnCode::notImplemented, 1, 1}},
        HandleCase{"noerror_without_answers_stays", replying(ReturnCode::noError), webTestA,
                   Reply{webTestReplySize, 0x1234, ReturnCode::noError, 1, 0}},
        HandleCase{"handler_failure_is_servfail", throwing([] { throw std::runtime_error("down"); }), webTestA,
                   Reply{12, 0x1234, ReturnCode::serverFailure, 0, 0}},
        HandleCase{"handler_coding_failure_is_formerr",
                   throwing([] { throw DNSBindError::invalidName("empty label"); }), webTestA,
                   Reply{12, 0x1234, ReturnCode::formatError, 0, 0}},
        HandleCase{"handler_unsupported_value_is_notimp",
                   throwing([] { throw DNSBindError::unsupportedValue("Question", "type"); }), webTestA,
                   Reply{12, 0x1234, ReturnCode::notImplemented, 0, 0}},
        HandleCase{"unencodable_reply_is_notimp", replying(ReturnCode::badCookie, true), webTestA,
                   Reply{12, 0x1234, ReturnCode::notImplemented, 0, 0}},
        // 12 + (250 + 4) + (250 + 10 + 4): a reply is never cut to 512 bytes.
        HandleCase{"reply_over_512_bytes_sent_whole", replying(ReturnCode::noError, true), query(9, longName, 1),
                   Reply{530, 9, ReturnCode::noError, 1, 1}}),
    pallinor::test::CaseName());

// Puts the level before the text, so one comparison covers both, and keeps the order in which the
// entries were logged.
std::vector<std::string> messages(const pallinor::test::CapturedContainerLog& log) {
    std::vector<std::string> texts;
    for (const ContainerLog::LogEntry& entry : log.entries()) {
        texts.push_back(std::string(ContainerLog::levelName(entry.level)) + " " + entry.message);
    }
    return texts;
}

TEST(DNSServerLogTest, EachStepOfAQueryIsLoggedAndAFailedSendToo) {
    const pallinor::test::CapturedContainerLog log;
    const DNSServer server{std::make_shared<ScriptedServerHandler>(answersNothing), log.logger()};
    // The exception from the callback must stay inside handle, as one that escaped would fail the
    // test. The closing "processing done" entry is expected even after the failed send.
    server.handle(webTestA, [](std::span<const std::uint8_t>) { throw std::runtime_error("no route"); });
    EXPECT_EQ(messages(log), (std::vector<std::string>{
                                 "debug reading data", "debug deserializing message",
                                 "debug processing query: [web.test. host internet]", "debug awaiting processing",
                                 "debug serializing response", "debug sending response",
                                 "error failed to send DNS response: no route", "debug processing done"}));
}

TEST(DNSServerLogTest, DropsAndDecodingFailuresAreErrors) {
    const pallinor::test::CapturedContainerLog log;
    const DNSServer server{std::make_shared<ScriptedServerHandler>(answersNothing), log.logger()};
    const auto ignore = [](std::span<const std::uint8_t>) {
    };
    // Parentheses make 513 zero bytes, one more than the limit. The check comes before decoding,
    // so this packet yields the size error and no decoding error.
    server.handle(Bytes(513), ignore);
    // The last byte holds the low flag bits, and its lower four read as return code 12. The packet
    // has no counts after the flags, yet the unsupported code is what gets reported.
    server.handle(Bytes{0, 0, 0, 12}, ignore);
    // Two bytes hold the id and nothing else, so reading the flags fails.
    server.handle(Bytes{0, 0}, ignore);
    std::vector<std::string> errors;
    // Drops the debug entries, which leaves one error for each of the three packets, in the order
    // they were handled.
    for (const std::string& text : messages(log)) {
        if (text.starts_with("error")) {
            errors.push_back(text);
        }
    }
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "error dropping oversized DNS packet: 513 bytes",
                          "error not implemented processing DNS message: unsupported value for Message.rcode",
                          "error format error processing DNS message: failed to unmarshal Message.flags"}));
}

} // namespace
} // namespace DNSServer
