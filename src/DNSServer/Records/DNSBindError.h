// DNSBindError: the one error of DNS name handling and of the wire coding. Each case carries the type and field
// (or the name rule) it concerns, and what() is its fixed text, e.g. "failed to unmarshal DNSName.pointer" or
// "invalid DNS name: empty label". A plain value, safe to copy and throw.
//   throw DNSBindError::unmarshalFailure("Question", "type");
//   catch (const DNSBindError& error) { if (error.kind() == DNSBindError::Kind::unsupportedValue) ... }
#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace DNSServer {

class DNSBindError : public std::exception {
public:
    enum class Kind { marshalFailure, unmarshalFailure, unsupportedValue, invalidName, unexpectedOffset };

    static DNSBindError marshalFailure(std::string type, std::string field);
    static DNSBindError unmarshalFailure(std::string type, std::string field);
    static DNSBindError unsupportedValue(std::string type, std::string field);
    static DNSBindError invalidName(std::string message);
    static DNSBindError unexpectedOffset(std::string type, std::size_t expected, std::size_t actual);

    Kind kind() const { return kind_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    DNSBindError(Kind kind, std::string text)
        : kind_(kind)
        , text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

} // namespace DNSServer
