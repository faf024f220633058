/*
 * Pins down how an XPC message stores values in its dictionary object and what its getters give
 * back, including errors sent as a JSON payload, dates, shared buffers and file descriptors. Many
 * tests write through a setter and then look at the underlying object or the exact bytes, so the
 * stored form is fixed as well as the round trip. The descriptor tests use real pipes and counts
 * taken from the process's own descriptor table, so nothing else in the process may open or close
 * descriptors while they run. Connection error objects are classified near the end.
 */
#include "ContainerXPC/XPCMessage.h"
#include "ContainerXPC/XPCErrorProperties.h"
#include "app/base/Json.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace ContainerXPC {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using pallinor::FileDescriptor;

// A missing payload and an empty one both come out as "", so only a comparison with non-empty text
// proves that a payload was stored.
std::string payloadText(const XPCMessage& message) {
    const auto bytes = message.data(XPCMessage::errorKey);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

ContainerRuntimeError thrownBy(const XPCMessage& message) {
    try {
        message.error();
    } catch (const ContainerRuntimeError& error) {
        return error;
    }
    ADD_FAILURE() << "error() returned normally";
    return ContainerRuntimeError(Code::unknown, "");
}

// Beyond any descriptor the process can hold, so closing it can never close another thread's.
constexpr int notADescriptor = std::numeric_limits<int>::max();

// F_GETFD changes nothing and fails once the number is closed. The kernel reuses freed numbers, so
// a check for "closed" holds only while nothing has opened a descriptor since.
bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// Walking /proc/self/fd opens a descriptor of its own, which is counted too. It is there in each
// call, so compare two results and never rely on a single one.
std::size_t openDescriptorCount() {
    namespace fs = std::filesystem;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Hands the read end out through the parameter and returns the write end. The caller must keep the
// read end alive for as long as it writes, since writing to a pipe without a reader raises
// SIGPIPE.
FileDescriptor pipeWriteEnd(FileDescriptor& readEnd) {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    readEnd = FileDescriptor(ends[0]);
    return FileDescriptor(ends[1]);
}

TEST(XPCMessageTest, RequestHoldsOnlyItsRoute) {
    const XPCMessage request("containerList");
    const auto& entries = request.underlying().entries();
    // Stops the test on an empty map, because the next line dereferences begin().
    ASSERT_EQ(entries.size(), 1u);
    // The key is spelled out instead of taken from routeKey, so changing the constant fails here.
    EXPECT_EQ(entries.begin()->first, "div.azeva.ririzurud.xpc.route");
    EXPECT_EQ(request.string(XPCMessage::routeKey), "containerList");
    EXPECT_FALSE(request.isErrorType());
}

TEST(XPCMessageTest, CopiesShareTheDictionary) {
    XPCMessage request("r");
    XPCMessage copy = request;
    // The explicit type selects the signed 64-bit overload; the setters for signed, unsigned and
    // boolean values each store a different kind.
    copy.set("k", std::int64_t{7});
    EXPECT_EQ(request.int64("k"), 7);
    EXPECT_TRUE(request == copy.underlying());
}

// One error and the exact JSON text that setting it must leave under the error key.
struct PayloadRow {
    std::string name;
    ContainerRuntimeError error;
    std::string payload;
};

class ErrorPayloadTest : public ::testing::TestWithParam<PayloadRow> {};

// The sent error may hold a cause while the one read back has none, yet both must give the same
// what(). That works because the cause travels only as text inside the message: "failed to list
// containers" with cause "disk full" is written as one message ending in (cause: "disk full").
TEST_P(ErrorPayloadTest, IsWrittenAndReadBackWithoutTheCause) {
    XPCMessage reply("r");
    reply.set(GetParam().error);
    EXPECT_EQ(payloadText(reply), GetParam().payload);
    EXPECT_EQ(reply.string(XPCMessage::routeKey), "r") << "nothing else changes";
    const ContainerRuntimeError read = thrownBy(reply);
    EXPECT_EQ(read.code(), GetParam().error.code());
    EXPECT_STREQ(read.what(), GetParam().error.what());
    EXPECT_FALSE(read.cause());
}

// The row with a cause needs the json delimiter because its text contains a parenthesis followed
// by a quote, which would end a plain raw string. The last row shows that an empty message is
// still written as a member.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorPayloadTest,
    ::testing::Values(
        PayloadRow{"without_cause", ContainerRuntimeError(Code::notFound, "container abc not found"),
                   R"({"code":"notFound","message":"container abc not found"})"},
        PayloadRow{"with_cause",
                   ContainerRuntimeError(Code::internalError, "failed to list containers",
                                         std::make_exception_ptr(std::runtime_error("disk full"))),
                   R"json({"code":"internalError","message":"failed to list containers (cause: \"disk full\")"})json"},
        PayloadRow{"interrupted", ContainerRuntimeError(Code::interrupted, ""),
                   R"({"code":"interrupted","message":""})"}),
    pallinor::test::CaseName());

// Raw payload bytes as a peer might send them, with the code and message that error() must throw
// for them.
struct MalformedPayloadRow {
    std::string name;
    std::string payload;
    Code code;
    std::string message;
};

class ReceivedPayloadTest : public ::testing::TestWithParam<MalformedPayloadRow> {};

TEST_P(ReceivedPayloadTest, IsThrownWithItsCodeOrAsMalformed) {
    XPCMessage reply(Object::dictionary());
    // Stored as plain data rather than through the error setter, so that bytes the setter would
    // not produce reach the parser.
    reply.set(XPCMessage::errorKey, XPCMessage::Bytes(GetParam().payload.begin(), GetParam().payload.end()));
    const ContainerRuntimeError error = thrownBy(reply);
    EXPECT_EQ(error.code(), GetParam().code);
    EXPECT_EQ(error.message(), GetParam().message);
}

const std::string malformed = "received a malformed error payload from the XPC peer";

// A payload is readable when it is an object whose code and message are both text; further members
// are ignored. A code name that is not recognised is not malformed: "gone" with message "m" is
// thrown as unknown and keeps "m".
INSTANTIATE_TEST_SUITE_P(
    Table, ReceivedPayloadTest,
    ::testing::Values(
        MalformedPayloadRow{"not_json", "not json", Code::internalError, malformed},
        MalformedPayloadRow{"message_missing", R"({"code":"notFound"})", Code::internalError, malformed},
        MalformedPayloadRow{"code_not_text", R"({"code":4,"message":"m"})", Code::internalError, malformed},
        MalformedPayloadRow{"not_an_object", R"(["notFound","m"])", Code::internalError, malformed},
        MalformedPayloadRow{"unknown_code", R"({"code":"gone","message":"m"})", Code::unknown, "m"},
        MalformedPayloadRow{"extra_member", R"({"code":"exists","message":"m","x":1})", Code::exists, "m"}),
    pallinor::test::CaseName());

TEST(XPCMessageTest, ReplyWithoutPayloadPassesErrorCheck) {
    XPCMessage reply(Object::dictionary());
    // Text under the error key is not data, so error() sees no payload and returns normally.
    reply.set(XPCMessage::errorKey, "text, not data");
    EXPECT_NO_THROW(reply.error());
}

TEST(XPCMessageTest, AbsentAndMistypedValuesReadAsNothing) {
    XPCMessage message("r");
    message.set("text", "seven");
    // Both a missing key and a string under the key fall back to the same neutral values. A caller
    // of the number and date getters therefore cannot tell a stored 0 from an absent entry, while
    // data and descriptors come back as an empty optional.
    for (const char* key : {"absent", "text"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(message.int64(key), 0);
        EXPECT_EQ(message.uint64(key), 0u);
        EXPECT_FALSE(message.boolean(key));
        EXPECT_FALSE(message.data(key));
        EXPECT_FALSE(message.fileHandle(key));
        EXPECT_EQ(message.date(key).unixSeconds(), 0.0);
    }
    // Only the absent key is tried here, because "text" does hold a string and endpoint() returns
    // whatever object is stored without looking at its kind.
    EXPECT_FALSE(message.string("absent"));
    EXPECT_FALSE(message.endpoint("absent"));
    EXPECT_EQ(message.endpoint("text").stringValue(), "seven") << "any object is given unchanged";
}

TEST(XPCMessageTest, ValuesRoundTripUnderTheirKinds) {
    XPCMessage message("r");
    message.set("s", std::string("é"));
    message.set("d", XPCMessage::Bytes{});
    message.set("b", true);
    message.set("i", std::int64_t{-3});
    message.set("u", std::uint64_t{120});
    EXPECT_EQ(message.string("s"), "é");
    // An empty optional compares unequal to an empty buffer, so this also proves that the entry
    // exists.
    EXPECT_EQ(message.data("d"), XPCMessage::Bytes{}) << "an empty buffer is stored as empty data";
    EXPECT_TRUE(message.boolean("b"));
    EXPECT_EQ(message.int64("i"), -3);
    EXPECT_EQ(message.uint64("u"), 120u);
    // The value 120 fits both integer kinds, so the kind is checked on the stored object itself.
    EXPECT_EQ(message.underlying().get("u").type(), ObjectType::uint64);
}

TEST(XPCMessageTest, DataNoCopySharesTheStorageAndKeepsItAlive) {
    // Declared outside the block so that it outlives the message and its dictionary; after the
    // block this pointer alone has to keep the bytes alive.
    XPCMessage::SharedBytes view;
    {
        XPCMessage message("r");
        message.set("d", XPCMessage::Bytes{1, 2, 3});
        view = message.dataNoCopy("d");
        EXPECT_EQ(view.get(), message.dataNoCopy("d").get()) << "no copy";
    }
    ASSERT_TRUE(view);
    EXPECT_EQ(*view, (XPCMessage::Bytes{1, 2, 3}));
}

// A date in seconds and the signed 64-bit nanosecond count it must be stored as.
struct DateRow {
    std::string name;
    double unixSeconds;
    std::int64_t stored;
};

class DateTest : public ::testing::TestWithParam<DateRow> {};

TEST_P(DateTest, IsStoredAsTruncatedNanosecondsSince1970) {
    XPCMessage message("r");
    message.set("t", pallinor::Date::fromUnixSeconds(GetParam().unixSeconds));
    EXPECT_EQ(message.underlying().get("t").dateValue(), GetParam().stored);
}

// An int64 of nanoseconds reaches about 292 years either side of 1970. 1e10 seconds would be 1e19
// nanoseconds, above the limit of about 9.22e18, so the value is clamped to INT64_MAX instead of
// overflowing; -1e10 is clamped to INT64_MIN in the same way.
INSTANTIATE_TEST_SUITE_P(Table, DateTest,
                         ::testing::Values(DateRow{"one_and_a_half_seconds", 1.5, 1'500'000'000},
                                           DateRow{"before_1970", -2.25, -2'250'000'000},
                                           DateRow{"after_2262_saturates", 1e10, INT64_MAX},
                                           DateRow{"before_1677_saturates", -1e10, INT64_MIN}),
                         pallinor::test::CaseName());

TEST(XPCMessageTest, DateReadsBackInSeconds) {
    XPCMessage message(Object::dictionary());
    // Puts the raw date object in directly, so reading is tested apart from the Date setter. 1.5
    // has an exact binary form, which allows the exact comparison below.
    message.set("t", Object::date(1'500'000'000));
    EXPECT_EQ(message.date("t").unixSeconds(), 1.5);
}

TEST(XPCMessageTest, OneDescriptorMovesIntoTheMessage) {
    FileDescriptor readEnd;
    FileDescriptor writeEnd = pipeWriteEnd(readEnd);
    // The number has to be noted before the move, since the wrapper gives it up.
    const int callerFd = writeEnd.get();
    XPCMessage message("r");
    message.set("fd", std::move(writeEnd));
    EXPECT_FALSE(writeEnd.isOpen());
    EXPECT_FALSE(isOpen(callerFd)) << "the caller's descriptor is closed";
    // The getter returns a new descriptor for the same pipe end, which the caller owns; the
    // message keeps its own.
    auto duplicate = message.fileHandle("fd");
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(::write(duplicate->get(), "x", 1), 1) << "the message's descriptor stays valid";
    char byte = 0;
    EXPECT_EQ(::read(readEnd.get(), &byte, 1), 1);

    // A single handle that cannot be wrapped makes set() store nothing and return quietly, unlike
    // the list form, which throws. isOpen() on the wrapper then reports only that it still holds a
    // number, since the kernel has no such descriptor.
    FileDescriptor unwrappable(notADescriptor);
    message.set("bad", std::move(unwrappable));
    EXPECT_TRUE(unwrappable.isOpen()) << "left with the caller";
    EXPECT_FALSE(message.endpoint("bad"));
}

TEST(XPCMessageTest, DescriptorListStopsAtTheFirstFailure) {
    FileDescriptor readEnd;
    std::vector<FileDescriptor> handles;
    handles.push_back(pipeWriteEnd(readEnd));
    const int first = handles[0].get();
    // Placed between two good handles, so that entry 0 has already been wrapped when the failure
    // comes and entry 2 has not been reached.
    handles.emplace_back(notADescriptor);
    FileDescriptor otherRead;
    handles.push_back(pipeWriteEnd(otherRead));
    XPCMessage message("r");
    try {
        message.set("fds", handles);
        ADD_FAILURE() << "no throw";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::internalError);
        EXPECT_EQ(error.message(), "failed to create xpc fd for " + std::to_string(notADescriptor));
    }
    EXPECT_FALSE(isOpen(first)) << "the handle already wrapped was closed";
    EXPECT_TRUE(handles[2].isOpen()) << "the handles after the failing one are left open";
    // No partial array is stored when one handle fails.
    EXPECT_FALSE(message.endpoint("fds"));
}

TEST(XPCMessageTest, DescriptorPairNeedsTwoEntries) {
    FileDescriptor readEnd;
    // Counted before the pipe exists. The pipe adds two descriptors, and the write end goes with
    // the message at the end of the block, which leaves one more than before.
    const std::size_t before = openDescriptorCount();
    {
        XPCMessage message("r");
        std::vector<FileDescriptor> one;
        one.push_back(pipeWriteEnd(readEnd));
        message.set("fds", one);
        EXPECT_FALSE(message.fileHandles("fds"));
        // Wraps the process's standard input, so descriptor 0 has to be open when the tests run.
        message.set("fd", Object::fileDescriptor(0));
        EXPECT_FALSE(message.fileHandles("fd")) << "not an array";
    }
    EXPECT_EQ(openDescriptorCount(), before + 1) << "only the read end stays; no duplicate was left open";

    XPCMessage message("r");
    FileDescriptor secondRead;
    std::vector<FileDescriptor> three;
    three.push_back(pipeWriteEnd(readEnd));
    three.push_back(pipeWriteEnd(secondRead));
    three.push_back(FileDescriptor(::dup(0)));
    message.set("fds", three);
    // Counted after the list was stored, so the rise of two comes from the returned pair alone.
    const std::size_t beforePair = openDescriptorCount();
    auto pair = message.fileHandles("fds");
    ASSERT_TRUE(pair);
    EXPECT_EQ(openDescriptorCount(), beforePair + 2) << "entry 2 is not duplicated";
    EXPECT_EQ(::write((*pair)[1].get(), "2", 1), 1);
    char byte = 0;
    // If the pair came out in the wrong order, this read would block instead of failing, because
    // the message still holds a write end of the second pipe.
    EXPECT_EQ(::read(secondRead.get(), &byte, 1), 1) << "entry 1 is the second handle";

    // What stands after the pair does not matter; a pair whose entry 1 is no descriptor is none.
    Object mixed = Object::array();
    mixed.append(Object::fileDescriptor(0));
    mixed.append(Object::fileDescriptor(0));
    mixed.append(Object::string("not a descriptor"));
    message.set("mixed", mixed);
    EXPECT_TRUE(message.fileHandles("mixed"));
    Object broken = Object::array();
    broken.append(Object::fileDescriptor(0));
    broken.append(Object::string("not a descriptor"));
    message.set("broken", broken);
    // Entry 0 is duplicated before entry 1 turns out to be a string, so that duplicate has to be
    // released again on the way out.
    const std::size_t beforeBroken = openDescriptorCount();
    EXPECT_FALSE(message.fileHandles("broken"));
    EXPECT_EQ(openDescriptorCount(), beforeBroken) << "the duplicate of entry 0 was closed";
}

TEST(XPCMessageTest, ReplyNeedsAReceivedRequest) {
    try {
        // A message built locally from a route has nobody to answer; only a request that came in
        // over a connection has a reply context.
        XPCMessage("r").reply();
        ADD_FAILURE() << "no throw";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::invalidState);
        EXPECT_EQ(error.message(), "message has no reply context");
    }
}

// Closed is narrower than error: an interrupted connection is an error but not closed, an invalid
// one is both, and imminent termination is neither.
struct ErrorObjectRow {
    std::string name;
    Object object;
    bool connectionError;
    bool connectionClosed;
    std::string description;
};

class ErrorObjectTest : public ::testing::TestWithParam<ErrorObjectRow> {};

TEST_P(ErrorObjectTest, IsClassifiedAndDescribed) {
    const XPCMessage message(GetParam().object);
    EXPECT_TRUE(message.isErrorType());
    EXPECT_EQ(connectionError(GetParam().object), GetParam().connectionError);
    EXPECT_EQ(connectionClosed(GetParam().object), GetParam().connectionClosed);
    // The free function and the message's own method must give the same text.
    EXPECT_EQ(errorDescription(GetParam().object), GetParam().description);
    EXPECT_EQ(message.errorKeyDescription(), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorObjectTest,
                         ::testing::Values(ErrorObjectRow{"invalid", Object::connectionInvalid(), true, true,
                                                          "Connection invalid"},
                                           ErrorObjectRow{"interrupted", Object::connectionInterrupted(), true, false,
                                                          "Connection interrupted"},
                                           ErrorObjectRow{"termination_imminent", Object::terminationImminent(), false,
                                                          false, "Termination imminent"}),
                         pallinor::test::CaseName());

TEST(XPCMessageTest, DictionaryHasNoErrorDescription) {
    EXPECT_FALSE(XPCMessage("r").errorKeyDescription());
}

} // namespace
} // namespace ContainerXPC
