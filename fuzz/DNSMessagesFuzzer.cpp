// DNS datagrams as the server receives them: a message that decodes encodes again to the header and questions it
// was read from (unless a label's dots make an empty piece of its name text), and that encoding decodes to the same
// message; the server answers every query datagram of at most 512 bytes with exactly one response of at least a
// header that carries the datagram's id, and none above or with QR set (so no two servers answer each other). Dotted
// names that parse give their own text back.
#include "FuzzInput.h"

#include "DNSServer/DNSServer.h"
#include "DNSServer/Handlers/CompositeResolver.h"
#include "DNSServer/Handlers/HostTableResolver.h"
#include "DNSServer/Handlers/NxDomainResolver.h"
#include "DNSServer/Handlers/StandardQueryValidator.h"
#include "DNSServer/Records/DNSBindError.h"
#include "DNSServer/Records/DNSName.h"

namespace {

const DNSServer::DNSServer& server() {
    using namespace DNSServer;
    static const ::DNSServer::DNSServer instance{std::make_shared<StandardQueryValidator>(
        std::make_shared<CompositeResolver>(std::vector<std::shared_ptr<const DNSHandler>>{
            std::make_shared<HostTableResolver>(
                std::map<std::string, Cofferly::IPv4Addr>{{"web.test", Cofferly::IPv4Addr(0x0A000002)}}, 300),
            std::make_shared<NxDomainResolver>(300)}))};
    return instance;
}

void checkMessageRoundTrip(std::span<const std::uint8_t> bytes) {
    using namespace DNSServer;
    Message first;
    try {
        first = Message::deserialize(bytes);
    } catch (const DNSBindError&) {
        return;
    }
    std::vector<std::uint8_t> encoded;
    try {
        encoded = first.serialize();
    } catch (const DNSBindError& error) {
        // A decoded label may hold dots, and the name is encoded from its text: an empty piece of it is refused.
        pallinor::fuzz::check(error.kind() == DNSBindError::Kind::invalidName, "a decoded message fails to encode");
        return;
    }
    std::size_t expected = Message::headerSize;
    for (const Question& question : first.questions) {
        expected += DNSName::fromMessageText(question.name).size() + 4;
    }
    pallinor::fuzz::check(encoded.size() == expected, "an encoding of another size than computed");
    pallinor::fuzz::check(encoded[0] == bytes[0] && encoded[1] == bytes[1], "an encoding with another id");
    const Message second = Message::deserialize(encoded);
    pallinor::fuzz::check(second.questions == first.questions && second.returnCode == first.returnCode &&
                              second.operationCode == first.operationCode && second.type == first.type &&
                              second.recursionDesired == first.recursionDesired,
                          "a message read back from its own encoding differs");
    pallinor::fuzz::check(second.serialize() == encoded, "a second encoding differs from the first");
}

void checkServerReply(std::span<const std::uint8_t> bytes) {
    std::vector<std::vector<std::uint8_t>> replies;
    server().handle(bytes,
                    [&](std::span<const std::uint8_t> reply) { replies.emplace_back(reply.begin(), reply.end()); });
    if (bytes.size() > DNSServer::DNSServer::maximumQuerySize) {
        pallinor::fuzz::check(replies.empty(), "an oversized datagram answered");
        return;
    }
    if (bytes.size() > 2 && (bytes[2] & 0x80) != 0) {
        pallinor::fuzz::check(replies.empty(), "a response answered");
        return;
    }
    pallinor::fuzz::check(replies.size() == 1, "a datagram not answered exactly once");
    const std::vector<std::uint8_t>& reply = replies.front();
    pallinor::fuzz::check(reply.size() >= DNSServer::Message::headerSize, "a reply shorter than a header");
    pallinor::fuzz::check((bytes.size() < 2 && reply[0] == 0 && reply[1] == 0) ||
                              (bytes.size() >= 2 && reply[0] == bytes[0] && reply[1] == bytes[1]),
                          "a reply with another id");
    pallinor::fuzz::check((reply[2] & 0x80) != 0, "a reply that is no response");
}

void checkNameText(std::string_view text) {
    try {
        const DNSServer::DNSName name(text);
        pallinor::fuzz::check(DNSServer::DNSName(name.description()) == name, "a name differs from its own text");
        pallinor::fuzz::check(name.size() <= 255, "a name over 255 bytes");
    } catch (const DNSServer::DNSBindError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    checkMessageRoundTrip(bytes);
    checkServerReply(bytes);
    checkNameText(pallinor::fuzz::Input(data, size).all());
    return 0;
}
