/*
 * Replies to every query, so a composite asks nothing placed after it; the emptiness test must
 * precede front(), which is undefined on an empty vector.
 */
#include "DNSServer/Handlers/NxDomainResolver.h"

namespace DNSServer {

std::optional<Message> NxDomainResolver::answer(const Message& query) const {
    const bool addressQuery = !query.questions.empty() && query.questions.front().type == ResourceRecordType::host;
    return handlerReply(query, addressQuery ? ReturnCode::nonExistentDomain : ReturnCode::notImplemented);
}

} // namespace DNSServer
