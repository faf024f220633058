/*
 * Turns a case and its payload into the text that what() returns, composed once at construction.
 */
#include "app/aws/AWSProxyError.h"

#include <utility>

namespace pallinor {
namespace {

std::string messageOf(AWSProxyError::Case errorCase, const std::string& payload) {
    using Case = AWSProxyError::Case;
    switch (errorCase) {
    case Case::profileNotFound:
        return "AWS profile '" + payload + "' was not found.";
    case Case::profileAlreadyExists:
        return "AWS profile '" + payload + "' already exists.";
    case Case::regionRequired:
        return "Choose a region before enabling AWS credentials for profile '" + payload + "'.";
    case Case::commandFailed:
        return payload;
    // From here on the text is fixed: a payload given anyway is ignored, though payload() still
    // returns it.
    case Case::awsCLINotConfigured:
        return "AWS CLI mode requires an AWS CLI binary path.";
    case Case::sdkModeUnavailable:
        return "SDK mode is not implemented yet. Use CLI mode for AWS credential proxy.";
    case Case::helperStartFailed:
        return "Could not start the AWS credential proxy helper.";
    }
    return payload;
}

} // namespace

// The message is built from the members because the payload parameter has been moved from by then.
// Members are initialized in declaration order, so message_ must stay declared after case_ and
// payload_.
AWSProxyError::AWSProxyError(Case errorCase, std::string payload)
    : case_(errorCase)
    , payload_(std::move(payload))
    , message_(messageOf(case_, payload_)) {}

} // namespace pallinor
