/*
 * Chains handlers: any returned message, even one with an error code such as NOTIMP, stops the
 * search; only nullopt continues it.
 */
#include "DNSServer/Handlers/CompositeResolver.h"

namespace DNSServer {

std::optional<Message> CompositeResolver::answer(const Message& query) const {
    for (const std::shared_ptr<const DNSHandler>& handler : handlers_) {
        if (std::optional<Message> reply = handler->answer(query)) {
            return reply;
        }
    }
    return std::nullopt;
}

} // namespace DNSServer
