/*
 * Finds the first question's name in a hash map keyed by DNSName, so table keys and asked names
 * are both parsed before they are compared.
 */
#include "DNSServer/Handlers/HostTableResolver.h"

#include "DNSServer/Records/HostRecord.h"

namespace DNSServer {

HostTableResolver::HostTableResolver(const std::map<std::string, Cofferly::IPv4Addr>& hosts4, std::uint32_t ttl)
    : ttl_(ttl) {
    for (const auto& [name, address] : hosts4) {
        // emplace keeps an entry already present, and std::map iterates in ascending key order: if
        // "web.test" and "web.test." parse to equal names, the address of "web.test" stays.
        hosts4_.emplace(DNSName(name), address);
    }
}

std::optional<Message> HostTableResolver::answer(const Message& query) const {
    if (query.questions.empty()) {
        return std::nullopt;
    }
    const Question& question = query.questions.front();
    // The table holds Internet addresses: a name asked in another class (Chaos, Hesiod, any) is not in it.
    if (question.recordClass != ResourceRecordClass::internet) {
        return std::nullopt;
    }
    // Parsed before the type is examined, so a name that cannot be parsed throws whatever type was
    // asked.
    const auto found = hosts4_.find(DNSName::fromMessageText(question.name));
    switch (question.type) {
    case ResourceRecordType::host: {
        if (found == hosts4_.end()) {
            return std::nullopt;
        }
        Message reply = handlerReply(query, ReturnCode::noError);
        // The record repeats the name as the question spelled it, not the table's key.
        reply.answers.push_back(std::make_shared<HostRecord<Cofferly::IPv4Addr>>(question.name, ttl_, found->second,
                                                                                 ResourceRecordClass::internet));
        return reply;
    }
    case ResourceRecordType::host6:
        return found == hosts4_.end() ? std::nullopt : std::optional(handlerReply(query, ReturnCode::noError));
    default:
        // Given for unlisted names too, which ends a composite's search; having no answers, it
        // leaves DNSServer::handle as NXDOMAIN.
        return handlerReply(query, ReturnCode::notImplemented);
    }
}

} // namespace DNSServer
