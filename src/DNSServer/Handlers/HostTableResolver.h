// HostTableResolver: answers A queries from a fixed table of host names and IPv4 addresses, each record with the
// resolver's TTL. A listed name's AAAA query gets NOERROR without answers (the name exists, without an IPv6
// address); an unlisted name gets nothing, so a later handler may answer; any other type gets NOTIMP. Only class IN
// is answered: a question of any other class gets nothing. Immutable.
//   HostTableResolver hosts({{"web.test", *Cofferly::IPv4Addr::parse("10.0.0.2")}}, 300);
#pragma once

#include "Cofferly/IPAddress.h"
#include "DNSServer/Handlers/DNSHandler.h"
#include "DNSServer/Records/DNSName.h"

#include <map>
#include <string>
#include <unordered_map>

namespace DNSServer {

class HostTableResolver final : public DNSHandler {
public:
    // Each key is parsed as a DNS name (capitals and one final dot allowed); the first that breaks the name rules
    // throws its DNSBindError invalidName. Of keys that name the same host, the first in the table's order wins.
    HostTableResolver(const std::map<std::string, Cofferly::IPv4Addr>& hosts4, std::uint32_t ttl);

    const std::unordered_map<DNSName, Cofferly::IPv4Addr>& hosts4() const { return hosts4_; }
    std::uint32_t ttl() const { return ttl_; }
    // Throws DNSBindError invalidName when the question's name has an empty label.
    std::optional<Message> answer(const Message& query) const override;

private:
    std::unordered_map<DNSName, Cofferly::IPv4Addr> hosts4_;
    std::uint32_t ttl_;
};

} // namespace DNSServer
