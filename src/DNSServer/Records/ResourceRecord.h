// ResourceRecord: a record of a message's answer, authority or additional section, as the encoder sees it: its
// name as written in messages, type, class, TTL and the writer of its wire form. Implementations are immutable
// values, shared between the messages that carry them.
//   message.answers.push_back(std::make_shared<HostRecord<Cofferly::IPv4Addr>>("web.test.", 300, address));
#pragma once

#include "DNSServer/Records/DNSEnums.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DNSServer {

class ResourceRecord {
public:
    virtual ~ResourceRecord() = default;

    virtual const std::string& name() const = 0;
    virtual ResourceRecordType type() const = 0;
    virtual ResourceRecordClass recordClass() const = 0;
    virtual std::uint32_t ttl() const = 0;
    // Writes the record at `offset` of an array already sized for it; returns the offset behind it. Throws
    // DNSBindError.
    virtual std::size_t appendBuffer(std::vector<std::uint8_t>& buffer, std::size_t offset) const = 0;
};

} // namespace DNSServer
