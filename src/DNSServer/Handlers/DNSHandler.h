// DNSHandler: what answers the DNS server's decoded queries. answer() gives a reply, or nothing when this handler
// has no answer (a composite then asks the next one; the server replies NXDOMAIN); it may throw. Handlers are
// immutable once built and may serve several servers at once from any thread.
// handlerReply is the reply every handler builds: the query's id and questions, a response to a standard query
// with every flag clear, the given return code and no records.
//   std::optional<Message> answer(const Message& query) const override {
//       return handlerReply(query, ReturnCode::notImplemented);
//   }
#pragma once

#include "DNSServer/Records/Message.h"

#include <optional>

namespace DNSServer {

class DNSHandler {
public:
    virtual ~DNSHandler() = default;
    virtual std::optional<Message> answer(const Message& query) const = 0;
};

inline Message handlerReply(const Message& query, ReturnCode returnCode) {
    return Message{.id = query.id,
                   .type = MessageType::response,
                   .operationCode = OperationCode::query,
                   .returnCode = returnCode,
                   .questions = query.questions};
}

} // namespace DNSServer
