/*
 * Screens each query before the inner handler sees it; past the count check, the inner handler can
 * rely on questions.front() being there.
 */
#include "DNSServer/Handlers/StandardQueryValidator.h"

namespace DNSServer {

std::optional<Message> StandardQueryValidator::answer(const Message& query) const {
    if (query.type == MessageType::response) {
        return handlerReply(query, ReturnCode::formatError);
    }
    if (query.operationCode != OperationCode::query) {
        return handlerReply(query, ReturnCode::notImplemented);
    }
    if (query.questions.size() != 1) {
        return handlerReply(query, ReturnCode::formatError);
    }
    return handler_->answer(query);
}

} // namespace DNSServer
