/*
 * Tests the DNS query handlers one at a time: the validator that guards another handler, the
 * resolver that asks several in turn, the host table, the catch-all for unknown names and the
 * texts of resolver errors. A handler returns an optional reply. An empty one means it has nothing
 * to say and the next may try, while a reply ends the search even when it carries an error code.
 * Scripted handlers take the place of real ones and count their calls, which shows whether a query
 * was passed on or stopped.
 */
#include "DNSServer/Handlers/CompositeResolver.h"
#include "DNSServer/Handlers/DNSResolverError.h"
#include "DNSServer/Handlers/HostTableResolver.h"
#include "DNSServer/Handlers/NxDomainResolver.h"
#include "DNSServer/Handlers/StandardQueryValidator.h"
#include "DNSServer/Records/DNSBindError.h"
#include "DNSServer/Records/HostRecord.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace DNSServer {
namespace {

// A handler that answers as the test scripts it and counts how often it was asked.
class ScriptedHandler final : public DNSHandler {
public:
    explicit ScriptedHandler(std::function<std::optional<Message>(const Message&)> script)
        : script_(std::move(script)) {}
    std::optional<Message> answer(const Message& query) const override {
        ++calls;
        return script_(query);
    }
    // Mutable because answer() is const. It is raised before the script runs, so a call that
    // throws is counted too.
    mutable int calls = 0;

private:
    std::function<std::optional<Message>(const Message&)> script_;
};

// The defaults make an IPv4 address question of the internet class, so a test spells out only what
// differs from that.
Question question(std::string name, ResourceRecordType type = ResourceRecordType::host,
                  ResourceRecordClass recordClass = ResourceRecordClass::internet) {
    return {std::move(name), type, recordClass};
}

// Recursion is requested on purpose: replies must have that flag cleared, which would go unnoticed
// if the query did not set it.
Message queryFor(std::vector<Question> questions) {
    return Message{.id = 77, .recursionDesired = true, .questions = std::move(questions)};
}

// The shape every handler reply has besides its code and answers.
void expectHandlerReply(const std::optional<Message>& reply, const Message& query, ReturnCode code) {
    // Ends the helper before an empty optional is dereferenced.
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->id, query.id);
    EXPECT_EQ(reply->type, MessageType::response);
    EXPECT_EQ(reply->operationCode, OperationCode::query);
    EXPECT_FALSE(reply->authoritativeAnswer || reply->truncation || reply->recursionDesired ||
                 reply->recursionAvailable);
    EXPECT_EQ(reply->returnCode, code);
    EXPECT_EQ(reply->questions, query.questions);
    EXPECT_TRUE(reply->authorities.empty() && reply->additional.empty());
}

// Script for a handler that has no reply to give.
const auto nothing = [](const Message&) {
    return std::optional<Message>();
};

TEST(StandardQueryValidatorTest, RefusesWhatIsNoPlainOneQuestionQueryInOrder) {
    const auto inner = std::make_shared<ScriptedHandler>(nothing);
    const StandardQueryValidator validator(inner);
    struct Row {
        const char* name;
        Message query;
        ReturnCode code;
    };
    Message response = queryFor({question("a.")});
    response.type = MessageType::response;
    Message notify = queryFor({question("a.")});
    notify.operationCode = OperationCode::notify;
    // Breaks two rules at once to fix the order of the checks: it must be refused with formatError
    // for being a response, not with notImplemented for its operation code.
    Message notifyResponse = notify;
    notifyResponse.type = MessageType::response;
    const std::vector<Row> rows{
        {"response", response, ReturnCode::formatError},
        {"notify", notify, ReturnCode::notImplemented},
        {"response_with_opcode_4", notifyResponse, ReturnCode::formatError},
        {"no_question", queryFor({}), ReturnCode::formatError},
        {"two_questions", queryFor({question("a."), question("b.")}), ReturnCode::formatError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Message> reply = validator.answer(row.query);
        expectHandlerReply(reply, row.query, row.code);
        EXPECT_TRUE(reply->answers.empty());
    }
    // None of the refused messages may have reached the inner handler. The plain query below does,
    // and the inner handler's empty answer comes back unchanged.
    EXPECT_EQ(inner->calls, 0);
    EXPECT_FALSE(validator.answer(queryFor({question("a.")})).has_value());
    EXPECT_EQ(inner->calls, 1);
}

TEST(CompositeResolverTest, FirstReplyWinsAndAFailureEndsTheSearch) {
    const Message query = queryFor({question("a.")});
    // With no handlers to ask, the result is empty rather than an error reply.
    EXPECT_FALSE(CompositeResolver({}).answer(query).has_value());

    // Refused is an error code but still a reply, so it must end the search just as a successful
    // answer would.
    const auto replying = std::make_shared<ScriptedHandler>(
        [](const Message& asked) { return handlerReply(asked, ReturnCode::refused); });
    const auto later = std::make_shared<ScriptedHandler>(nothing);
    const std::optional<Message> reply =
        CompositeResolver({std::make_shared<ScriptedHandler>(nothing), replying, later}).answer(query);
    expectHandlerReply(reply, query, ReturnCode::refused);
    EXPECT_EQ(later->calls, 0);

    const auto failing = std::make_shared<ScriptedHandler>(
        [](const Message&) -> std::optional<Message> { throw std::runtime_error("down"); });
    EXPECT_THROW(CompositeResolver({failing, replying}).answer(query), std::runtime_error);
    // Still 1 from the search before: after the first handler threw, the next one was not asked.
    EXPECT_EQ(replying->calls, 1);
}

TEST(HostTableResolverTest, AnswersListedNamesInAnyCaseWithTheTableAddressAndTTL) {
    const Cofferly::IPv4Addr address = *Cofferly::IPv4Addr::parse("10.0.0.2");
    // The key has mixed case and a trailing dot, yet the lookup under "web.test" below finds it,
    // so neither makes a difference to the table.
    const HostTableResolver resolver({{"Web.Test.", address}}, 42);
    EXPECT_EQ(resolver.hosts4().at(DNSName("web.test")), address);
    for (const char* name : {"web.test", "WEB.TEST", "web.test."}) {
        SCOPED_TRACE(name);
        const Message query = queryFor({question(name)});
        const std::optional<Message> reply = resolver.answer(query);
        expectHandlerReply(reply, query, ReturnCode::noError);
        ASSERT_EQ(reply->answers.size(), 1u);
        // The reply holds its records through a base type; the cast shows that this one really is
        // an IPv4 host record.
        const auto* record = dynamic_cast<const HostRecord<Cofferly::IPv4Addr>*>(reply->answers[0].get());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->ip(), address);
        EXPECT_EQ(record->ttl(), 42u);
        // The answer repeats the name as it was asked: a query for "WEB.TEST" gets "WEB.TEST"
        // back, not the spelling in the table.
        EXPECT_EQ(record->name(), name);
        EXPECT_EQ(record->recordClass(), ResourceRecordClass::internet);
    }
}

TEST(HostTableResolverTest, OtherTypesAndUnlistedNames) {
    const HostTableResolver resolver({{"web.test", Cofferly::IPv4Addr(1)}}, 42);
    // The name is listed but has no IPv6 address. The reply is therefore noError without answers,
    // meaning that the name exists, where silence would let a later handler deny it.
    const Message listedAAAA = queryFor({question("web.test.", ResourceRecordType::host6)});
    const std::optional<Message> reply = resolver.answer(listedAAAA);
    expectHandlerReply(reply, listedAAAA, ReturnCode::noError);
    EXPECT_TRUE(reply->answers.empty());

    // An unlisted name or a query without a question gives no reply at all, which leaves it to the
    // next handler.
    EXPECT_FALSE(resolver.answer(queryFor({question("nope.test.", ResourceRecordType::host6)})).has_value());
    EXPECT_FALSE(resolver.answer(queryFor({question("nope.test.")})).has_value());
    EXPECT_FALSE(resolver.answer(queryFor({})).has_value());
    // For a listed name, a type other than the two address types is answered with notImplemented
    // instead of being passed on.
    const Message listedMX = queryFor({question("web.test.", ResourceRecordType::mailExchange)});
    expectHandlerReply(resolver.answer(listedMX), listedMX, ReturnCode::notImplemented);
    // The empty label between the two dots makes the name invalid, and that is reported by
    // throwing rather than by an empty reply.
    EXPECT_THROW(resolver.answer(queryFor({question("a..test.")})), DNSBindError);
}

TEST(HostTableResolverTest, OnlyTheInternetClassIsAnsweredFromTheTable) {
    const HostTableResolver resolver({{"web.test", Cofferly::IPv4Addr(1)}}, 42);
    // Tries each class with both address types on a listed name, so that only the class can be the
    // reason for the missing reply.
    for (const ResourceRecordClass recordClass : {ResourceRecordClass::chaos, ResourceRecordClass::hesiod,
                                                  ResourceRecordClass::none, ResourceRecordClass::any}) {
        SCOPED_TRACE(caseName(recordClass));
        for (const ResourceRecordType type : {ResourceRecordType::host, ResourceRecordType::host6}) {
            EXPECT_FALSE(resolver.answer(queryFor({question("web.test.", type, recordClass)})).has_value());
        }
    }
}

TEST(HostTableResolverTest, AKeyThatIsNoNameRefusesTheTable) {
    try {
        // The name is checked while the table is being built, so a bad key surfaces at
        // construction and not at the first query. The error quotes the offending label, "-web",
        // not the whole name.
        HostTableResolver({{"-web.test", Cofferly::IPv4Addr(1)}}, 1);
        ADD_FAILURE() << "the table was accepted";
    } catch (const DNSBindError& error) {
        EXPECT_STREQ(error.what(), "invalid DNS name: label must start and end with a letter or digit: \"-web\"");
    }
}

// The handler looks only at the type, not at a list of names: an IPv4 question is told that the
// name does not exist, while an IPv6 one gets notImplemented.
TEST(NxDomainResolverTest, NxDomainForAddressQueriesNotImplementedOtherwise) {
    const NxDomainResolver resolver(300);
    const Message a = queryFor({question("any.test.")});
    const std::optional<Message> reply = resolver.answer(a);
    expectHandlerReply(reply, a, ReturnCode::nonExistentDomain);
    EXPECT_TRUE(reply->answers.empty());
    const Message aaaa = queryFor({question("any.test.", ResourceRecordType::host6)});
    expectHandlerReply(resolver.answer(aaaa), aaaa, ReturnCode::notImplemented);
}

TEST(DNSResolverErrorTest, TextsNameTheCase) {
    using Kind = DNSResolverError::Kind;
    const std::vector<std::pair<Kind, std::string>> rows{
        {Kind::serverError, "server error: x"},
        {Kind::invalidHandlerSpec, "invalid handler spec: x"},
        {Kind::unsupportedHandlerType, "unsupported handler type specified: x"},
        {Kind::invalidIP, "invalid IP specified: x"},
        {Kind::invalidHandlerOption, "invalid handler option specified: x"},
        {Kind::handlerConfigError, "error configuring handler: x"},
    };
    // Each kind has a fixed prefix, followed by a colon and the detail given to the constructor,
    // so invalidIP with "x" reads "invalid IP specified: x".
    for (const auto& [kind, text] : rows) {
        EXPECT_EQ(DNSResolverError(kind, "x").what(), text);
    }
}

} // namespace
} // namespace DNSServer
