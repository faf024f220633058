/*
 * Reads and writes one question: a name followed by a 16-bit type and a 16-bit class. The name is
 * kept as text and passes through DNSName in both directions, which checks and lower-cases it.
 * Decoding collects everything in locals and assigns the fields last, so a failure leaves the
 * question unchanged.
 */
#include "DNSServer/Records/Question.h"

#include "DNSServer/Records/DNSBindError.h"
#include "DNSServer/Records/DNSName.h"
#include "DNSServer/Records/WireBytes.h"

namespace DNSServer {

std::string Question::description() const {
    return name + " " + std::string(caseName(type)) + " " + std::string(caseName(recordClass));
}

std::size_t Question::bindBuffer(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t messageStart) {
    DNSName decoded;
    // For a compressed name this is the offset behind its first pointer, where the type begins.
    std::size_t position = decoded.bindBuffer(buffer, offset, messageStart);
    const std::optional<std::uint16_t> rawType = readBigEndian<std::uint16_t>(buffer, position);
    if (!rawType) {
        throw DNSBindError::unmarshalFailure("Question", "type");
    }
    // A readable number without an enumerator is reported as unsupported, apart from a buffer that
    // ends too early.
    const std::optional<ResourceRecordType> decodedType = resourceRecordTypeFromRaw(*rawType);
    if (!decodedType) {
        throw DNSBindError::unsupportedValue("Question", "type");
    }
    position += 2;
    const std::optional<std::uint16_t> rawClass = readBigEndian<std::uint16_t>(buffer, position);
    if (!rawClass) {
        throw DNSBindError::unmarshalFailure("Question", "class");
    }
    const std::optional<ResourceRecordClass> decodedClass = resourceRecordClassFromRaw(*rawClass);
    if (!decodedClass) {
        throw DNSBindError::unsupportedValue("Question", "class");
    }
    // "Example.Test" on the wire is stored as "example.test.", so the sender's spelling is not
    // kept.
    name = decoded.description();
    type = *decodedType;
    recordClass = *decodedClass;
    return position + 2;
}

std::size_t Question::appendBuffer(std::vector<std::uint8_t>& buffer, std::size_t offset) const {
    const DNSName encoded = DNSName::fromMessageText(name);
    std::size_t position = encoded.appendBuffer(buffer, offset);
    if (!writeBigEndian(buffer, position, static_cast<std::uint16_t>(type))) {
        throw DNSBindError::marshalFailure("Question", "type");
    }
    position += 2;
    if (!writeBigEndian(buffer, position, static_cast<std::uint16_t>(recordClass))) {
        throw DNSBindError::marshalFailure("Question", "class");
    }
    position += 2;
    // For "example.test." the name takes 14 bytes and the whole question 18, the same sum
    // Message::serialize reserves.
    if (position != offset + encoded.size() + 4) {
        throw DNSBindError::unexpectedOffset("Question", offset + encoded.size() + 4, position);
    }
    return position;
}

} // namespace DNSServer
