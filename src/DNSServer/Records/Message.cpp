/*
 * Converts whole messages to and from bytes, leaving names, questions and records to their own
 * coding methods. Each of these takes an offset and returns the next one, so the parts must be
 * handled in wire order. Writing first adds up the exact size, then fills an array of that size
 * and checks that the last offset meets its end.
 */
#include "DNSServer/Records/Message.h"

#include "DNSServer/Records/DNSBindError.h"
#include "DNSServer/Records/DNSName.h"
#include "DNSServer/Records/WireBytes.h"

#include <array>

namespace DNSServer {

namespace {

// The header stores each count in 16 bits.
constexpr std::size_t maximumEntries = 65535;

std::uint16_t headerCount(std::span<const std::uint8_t> bytes, std::size_t offset, const char* field) {
    const std::optional<std::uint16_t> count = readBigEndian<std::uint16_t>(bytes, offset);
    if (!count) {
        throw DNSBindError::unmarshalFailure("Message", field);
    }
    return *count;
}

// The record's wire size as the encoder reserves it: the address of an A record takes 4 bytes, any other 16.
std::size_t recordSize(const ResourceRecord& record) {
    // The 10 bytes are the fixed fields between name and address. This sum must agree with what
    // the record's appendBuffer writes, or serialize throws; a record type with data of another
    // length needs a change here.
    return DNSName::fromMessageText(record.name()).size() + 10 + (record.type() == ResourceRecordType::host ? 4 : 16);
}

} // namespace

Message Message::deserialize(std::span<const std::uint8_t> bytes) {
    Message message;
    message.id = headerCount(bytes, 0, "id");
    const std::uint16_t flags = headerCount(bytes, 2, "flags");
    // The operation code is the four bits above the 0x0400 flag: flags of 0x2900 give 5. A value
    // without an enumerator refuses the whole message.
    const std::optional<OperationCode> operationCode = operationCodeFromRaw((flags >> 11) & 0x0F);
    if (!operationCode) {
        throw DNSBindError::unsupportedValue("Message", "opcode");
    }
    const std::optional<ReturnCode> returnCode = returnCodeFromRaw(flags & 0x0F);
    if (!returnCode) {
        throw DNSBindError::unsupportedValue("Message", "rcode");
    }
    const std::uint16_t questionCount = headerCount(bytes, 4, "qdcount");
    // These three counts are read only so that a header cut short is refused; their values are
    // dropped.
    headerCount(bytes, 6, "ancount");
    headerCount(bytes, 8, "nscount");
    headerCount(bytes, 10, "arcount");

    message.type = (flags & 0x8000) != 0 ? MessageType::response : MessageType::query;
    message.operationCode = *operationCode;
    message.authoritativeAnswer = (flags & 0x0400) != 0;
    message.truncation = (flags & 0x0200) != 0;
    message.recursionDesired = (flags & 0x0100) != 0;
    message.recursionAvailable = (flags & 0x0080) != 0;
    message.returnCode = *returnCode;
    std::size_t offset = headerSize;
    // The count comes from the sender and nothing is reserved from it; a count larger than the
    // questions present fails when one cannot be decoded.
    for (std::uint16_t index = 0; index < questionCount; ++index) {
        Question question;
        // The span begins at the header, so compression pointers count from 0.
        offset = question.bindBuffer(bytes, offset, 0);
        message.questions.push_back(std::move(question));
    }
    return message;
}

std::vector<std::uint8_t> Message::serialize() const {
    // A larger code would spill into the bits beside recursionAvailable in the fourth byte.
    if (static_cast<std::uint8_t>(returnCode) > 15) {
        throw DNSBindError::unsupportedValue("Message", "rcode");
    }
    std::size_t size = headerSize;
    for (const Question& question : questions) {
        // The 4 bytes are the question's type and class.
        size += DNSName::fromMessageText(question.name).size() + 4;
    }
    for (const auto* section : {&answers, &authorities, &additional}) {
        for (const std::shared_ptr<const ResourceRecord>& record : *section) {
            size += recordSize(*record);
        }
    }

    std::vector<std::uint8_t> bytes(size, 0);
    writeBigEndian(bytes, 0, id);
    // Upper half of the flags: a response with operation code 0 and recursion desired gives 0x81.
    bytes[2] = static_cast<std::uint8_t>(
        (type == MessageType::response ? 0x80 : 0) | static_cast<std::uint8_t>(operationCode) << 3 |
        (authoritativeAnswer ? 0x04 : 0) | (truncation ? 0x02 : 0) | (recursionDesired ? 0x01 : 0));
    bytes[3] = static_cast<std::uint8_t>((recursionAvailable ? 0x80 : 0) | static_cast<std::uint8_t>(returnCode));
    // The order is that of the header, since the index also gives the offset: 4, 6, 8 and 10.
    const std::array<std::pair<std::size_t, const char*>, 4> counts{{{questions.size(), "qdcount"},
                                                                     {answers.size(), "ancount"},
                                                                     {authorities.size(), "nscount"},
                                                                     {additional.size(), "arcount"}}};
    for (std::size_t index = 0; index < counts.size(); ++index) {
        // Must come before the cast, which would turn 65536 entries into a count of 0.
        if (counts[index].first > maximumEntries) {
            throw DNSBindError::marshalFailure("Message", counts[index].second);
        }
        writeBigEndian(bytes, 4 + 2 * index, static_cast<std::uint16_t>(counts[index].first));
    }

    std::size_t offset = headerSize;
    for (const Question& question : questions) {
        offset = question.appendBuffer(bytes, offset);
    }
    // Sections carry no marker on the wire; a reader tells them apart only by the counts, so this
    // order must match theirs.
    for (const auto* section : {&answers, &authorities, &additional}) {
        for (const std::shared_ptr<const ResourceRecord>& record : *section) {
            offset = record->appendBuffer(bytes, offset);
        }
    }
    if (offset != size) {
        throw DNSBindError::unexpectedOffset("Message", size, offset);
    }
    return bytes;
}

} // namespace DNSServer
