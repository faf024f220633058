// StandardQueryValidator: lets only plain queries through to its inner handler: a response gets FORMERR, an
// opcode other than query NOTIMP, and a count of questions other than one FORMERR, tested in that order.
// Whatever the inner handler gives or throws passes through unchanged. Immutable.
//   StandardQueryValidator validator(std::make_shared<HostTableResolver>(hosts, 300));
#pragma once

#include "DNSServer/Handlers/DNSHandler.h"

#include <memory>

namespace DNSServer {

class StandardQueryValidator final : public DNSHandler {
public:
    explicit StandardQueryValidator(std::shared_ptr<const DNSHandler> handler)
        : handler_(std::move(handler)) {}

    const std::shared_ptr<const DNSHandler>& handler() const { return handler_; }
    std::optional<Message> answer(const Message& query) const override;

private:
    std::shared_ptr<const DNSHandler> handler_;
};

} // namespace DNSServer
