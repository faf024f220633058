/*
 * Composes the full error text once, in the constructor, as a fixed prefix for the kind followed
 * by the caller's message, so what() merely returns a pointer into the stored string.
 */
#include "DNSServer/Handlers/DNSResolverError.h"

namespace DNSServer {

namespace {

const char* prefix(DNSResolverError::Kind kind) {
    switch (kind) {
    case DNSResolverError::Kind::serverError:
        return "server error: ";
    case DNSResolverError::Kind::invalidHandlerSpec:
        return "invalid handler spec: ";
    case DNSResolverError::Kind::unsupportedHandlerType:
        return "unsupported handler type specified: ";
    case DNSResolverError::Kind::invalidIP:
        return "invalid IP specified: ";
    case DNSResolverError::Kind::invalidHandlerOption:
        return "invalid handler option specified: ";
    case DNSResolverError::Kind::handlerConfigError:
        return "error configuring handler: ";
    }
    // Reached only by a value outside the enum; the text is then the bare message.
    return "";
}

} // namespace

// text_ reads message_, not the moved-from parameter, so message_ must stay declared before text_
// in the class.
DNSResolverError::DNSResolverError(Kind kind, std::string message)
    : kind_(kind)
    , message_(std::move(message))
    , text_(prefix(kind) + message_) {}

} // namespace DNSServer
