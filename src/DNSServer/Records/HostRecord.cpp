/*
 * Writes an address record as name, type, class, ttl, data length and address bytes, at an offset
 * in an array the caller has already sized. The address type's traits supply the parts that differ
 * between the two kinds of record. The template body is defined here, so another address type
 * needs its own instantiation below.
 */
#include "DNSServer/Records/HostRecord.h"

#include "DNSServer/Records/DNSBindError.h"
#include "DNSServer/Records/DNSName.h"
#include "DNSServer/Records/WireBytes.h"

namespace DNSServer {

template<class Address>
std::size_t HostRecord<Address>::appendBuffer(std::vector<std::uint8_t>& buffer, std::size_t offset) const {
    using Traits = IPAddressTraits<Address>;
    const DNSName encoded = DNSName::fromMessageText(name_);
    std::size_t position = encoded.appendBuffer(buffer, offset);
    // The argument's type sets the field's width, so the casts below matter: 2 bytes each for
    // type, class and rdlength, 4 for ttl.
    const auto write = [&](auto value, const char* field) {
        if (!writeBigEndian(buffer, position, value)) {
            throw DNSBindError::marshalFailure("HostRecord", field);
        }
        position += sizeof(value);
    };
    write(static_cast<std::uint16_t>(type()), "type");
    write(static_cast<std::uint16_t>(recordClass_), "class");
    write(ttl_, "ttl");
    write(static_cast<std::uint16_t>(Traits::size), "rdlength");
    if (position > buffer.size() || buffer.size() - position < Traits::size) {
        throw DNSBindError::marshalFailure("HostRecord", "rdata");
    }
    for (const std::uint8_t byte : Traits::bytes(ip_)) {
        buffer[position++] = byte;
    }
    // The 10 is type 2, class 2, ttl 4 and rdlength 2. An A record for "web.test." takes 10 + 10 +
    // 4 = 24 bytes.
    const std::size_t expected = offset + encoded.size() + 10 + Traits::size;
    if (position != expected) {
        throw DNSBindError::unexpectedOffset("HostRecord", expected, position);
    }
    return position;
}

template class HostRecord<Cofferly::IPv4Addr>;
template class HostRecord<Cofferly::IPv6Addr>;

} // namespace DNSServer
