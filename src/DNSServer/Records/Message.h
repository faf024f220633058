// Message: one DNS message: the header's id, flags and codes, the questions and the three record sections.
// deserialize reads the 12-byte header and the question section only (records and trailing bytes are ignored);
// serialize writes everything, names uncompressed, into one array sized in advance. Both throw DNSBindError and
// give no partial result. A plain value; its records are shared, immutable values.
//   Message query = Message::deserialize(datagram);
//   Message reply{.id = query.id, .type = MessageType::response, .questions = query.questions};
//   std::vector<std::uint8_t> bytes = reply.serialize();
#pragma once

#include "DNSServer/Records/DNSEnums.h"
#include "DNSServer/Records/Question.h"
#include "DNSServer/Records/ResourceRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace DNSServer {

struct Message {
    static constexpr std::size_t headerSize = 12;

    std::uint16_t id = 0;
    MessageType type = MessageType::query;
    OperationCode operationCode = OperationCode::query;
    bool authoritativeAnswer = false;
    bool truncation = false;
    bool recursionDesired = false;
    bool recursionAvailable = false;
    ReturnCode returnCode = ReturnCode::noError;
    std::vector<Question> questions{};
    std::vector<std::shared_ptr<const ResourceRecord>> answers{};
    std::vector<std::shared_ptr<const ResourceRecord>> authorities{};
    std::vector<std::shared_ptr<const ResourceRecord>> additional{};

    static Message deserialize(std::span<const std::uint8_t> bytes);
    // Return codes above 15 do not fit the header's four bits and fail as an unsupported Message.rcode.
    std::vector<std::uint8_t> serialize() const;
};

} // namespace DNSServer
