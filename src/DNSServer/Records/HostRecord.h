// HostRecord: an address record, A for an IPv4Addr and AAAA for an IPv6Addr: the address's IPAddressTraits give
// its record type, its size and its bytes in network order. Immutable; safe to share between threads.
//   HostRecord<Cofferly::IPv4Addr> record("web.test.", 300, *Cofferly::IPv4Addr::parse("10.0.0.2"));
//   record.type();   // ResourceRecordType::host
#pragma once

#include "Cofferly/IPAddress.h"
#include "DNSServer/Records/ResourceRecord.h"

#include <array>

namespace DNSServer {

// What makes an address the data of a record.
template<class Address>
struct IPAddressTraits;

template<>
struct IPAddressTraits<Cofferly::IPv4Addr> {
    static constexpr std::size_t size = 4;
    static constexpr ResourceRecordType recordType = ResourceRecordType::host;
    static std::array<std::uint8_t, 4> bytes(const Cofferly::IPv4Addr& address) {
        const std::uint32_t value = address.value();
        return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    }
};

template<>
struct IPAddressTraits<Cofferly::IPv6Addr> {
    static constexpr std::size_t size = 16;
    static constexpr ResourceRecordType recordType = ResourceRecordType::host6;
    static const Cofferly::IPv6Addr::Bytes& bytes(const Cofferly::IPv6Addr& address) { return address.bytes(); }
};

template<class Address>
class HostRecord final : public ResourceRecord {
public:
    HostRecord(std::string name, std::uint32_t ttl, Address ip,
               ResourceRecordClass recordClass = ResourceRecordClass::internet)
        : name_(std::move(name))
        , recordClass_(recordClass)
        , ttl_(ttl)
        , ip_(ip) {}

    const std::string& name() const override { return name_; }
    ResourceRecordType type() const override { return IPAddressTraits<Address>::recordType; }
    ResourceRecordClass recordClass() const override { return recordClass_; }
    std::uint32_t ttl() const override { return ttl_; }
    const Address& ip() const { return ip_; }

    std::size_t appendBuffer(std::vector<std::uint8_t>& buffer, std::size_t offset) const override;

private:
    std::string name_;
    ResourceRecordClass recordClass_;
    std::uint32_t ttl_;
    Address ip_;
};

extern template class HostRecord<Cofferly::IPv4Addr>;
extern template class HostRecord<Cofferly::IPv6Addr>;

} // namespace DNSServer
