// Question: one entry of a message's question section: the name as written in messages (a decoded name is
// lower-cased and ends with "."), the record type and the class. Coding failures are DNSBindError. A plain value.
//   Question question{"example.test.", ResourceRecordType::host, ResourceRecordClass::internet};
//   question.description();   // "example.test. host internet"
#pragma once

#include "DNSServer/Records/DNSEnums.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace DNSServer {

struct Question {
    std::string name{};
    ResourceRecordType type = ResourceRecordType::host;
    ResourceRecordClass recordClass = ResourceRecordClass::internet;

    std::string description() const;

    // Replaces this question by the one at `offset`; returns the offset behind it.
    std::size_t bindBuffer(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t messageStart);
    // Writes the question at `offset` of an array already sized for it; returns the offset behind it.
    std::size_t appendBuffer(std::vector<std::uint8_t>& buffer, std::size_t offset) const;

    friend bool operator==(const Question&, const Question&) = default;
};

} // namespace DNSServer
