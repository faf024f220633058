// CompositeResolver: asks its handlers in order; the first reply wins and a failure ends the search at once.
// Nothing when every handler (or an empty list) has no answer. Immutable.
//   CompositeResolver resolver({hostTable, std::make_shared<NxDomainResolver>(300)});
#pragma once

#include "DNSServer/Handlers/DNSHandler.h"

#include <memory>
#include <vector>

namespace DNSServer {

class CompositeResolver final : public DNSHandler {
public:
    explicit CompositeResolver(std::vector<std::shared_ptr<const DNSHandler>> handlers)
        : handlers_(std::move(handlers)) {}

    const std::vector<std::shared_ptr<const DNSHandler>>& handlers() const { return handlers_; }
    std::optional<Message> answer(const Message& query) const override;

private:
    std::vector<std::shared_ptr<const DNSHandler>> handlers_;
};

} // namespace DNSServer
