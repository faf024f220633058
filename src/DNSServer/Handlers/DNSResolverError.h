// DNSResolverError: the error of setting up handler chains from a configuration; what() is its text, e.g.
// "invalid IP specified: 10.0.0.300". The handlers themselves never raise it. A plain value.
//   throw DNSResolverError(DNSResolverError::Kind::invalidIP, text);
#pragma once

#include <exception>
#include <string>

namespace DNSServer {

class DNSResolverError : public std::exception {
public:
    enum class Kind {
        serverError,
        invalidHandlerSpec,
        unsupportedHandlerType,
        invalidIP,
        invalidHandlerOption,
        handlerConfigError
    };

    DNSResolverError(Kind kind, std::string message);

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    Kind kind_;
    std::string message_;
    std::string text_;
};

} // namespace DNSServer
