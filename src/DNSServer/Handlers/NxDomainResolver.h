// NxDomainResolver: the last handler of a chain: NXDOMAIN for an A query, NOTIMP for any other type. Its TTL is
// kept, though none of its replies carries a record. Immutable.
//   CompositeResolver resolver({hostTable, std::make_shared<NxDomainResolver>(300)});
#pragma once

#include "DNSServer/Handlers/DNSHandler.h"

#include <cstdint>

namespace DNSServer {

class NxDomainResolver final : public DNSHandler {
public:
    explicit NxDomainResolver(std::uint32_t ttl)
        : ttl_(ttl) {}

    std::uint32_t ttl() const { return ttl_; }
    // A query without questions, which a validator never lets through, gets NOTIMP.
    std::optional<Message> answer(const Message& query) const override;

private:
    std::uint32_t ttl_;
};

} // namespace DNSServer
