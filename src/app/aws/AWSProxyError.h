// AWSProxyError: the one error of the AWS side. Four cases carry a text (a profile name, or the message of a
// failed command), three carry nothing; what() is the fixed message of the case, names quoted exactly as given.
//   throw AWSProxyError(AWSProxyError::Case::profileNotFound, "dev");
//   error.what();   // "AWS profile 'dev' was not found."
#pragma once

#include <exception>
#include <string>

namespace pallinor {

class AWSProxyError : public std::exception {
public:
    enum class Case {
        profileNotFound,      // payload: profile name
        profileAlreadyExists, // payload: profile name
        regionRequired,       // payload: profile name
        commandFailed,        // payload: the whole message
        awsCLINotConfigured,
        sdkModeUnavailable,
        helperStartFailed,
    };

    explicit AWSProxyError(Case errorCase, std::string payload = {});

    Case errorCase() const { return case_; }
    const std::string& payload() const { return payload_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Case case_;
    std::string payload_;
    std::string message_;
};

} // namespace pallinor
