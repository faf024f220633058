/*
 * Pairs each error kind with its fixed text; the private constructor makes these factories the way
 * to build an error. DNSServer::handle reads the kind to choose its reply: unsupportedValue
 * becomes NOTIMP, the other kinds FORMERR.
 */
#include "DNSServer/Records/DNSBindError.h"

namespace DNSServer {

DNSBindError DNSBindError::marshalFailure(std::string type, std::string field) {
    return {Kind::marshalFailure, "failed to marshal " + type + "." + field};
}

DNSBindError DNSBindError::unmarshalFailure(std::string type, std::string field) {
    return {Kind::unmarshalFailure, "failed to unmarshal " + type + "." + field};
}

DNSBindError DNSBindError::unsupportedValue(std::string type, std::string field) {
    return {Kind::unsupportedValue, "unsupported value for " + type + "." + field};
}

DNSBindError DNSBindError::invalidName(std::string message) {
    return {Kind::invalidName, "invalid DNS name: " + message};
}

// Called with "Message", 40 and 38, the text reads "unexpected offset serializing Message:
// expected 40, got 38".
DNSBindError DNSBindError::unexpectedOffset(std::string type, std::size_t expected, std::size_t actual) {
    return {Kind::unexpectedOffset, "unexpected offset serializing " + type + ": expected " + std::to_string(expected) +
                                        ", got " + std::to_string(actual)};
}

} // namespace DNSServer
