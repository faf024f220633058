/*
 * Decides whether a launch's AWS choice may go ahead by testing the switch, the proxy and the
 * profile name in turn. The first test that fails supplies the message, and a switched-off choice
 * passes whatever else it holds.
 */
#include "app/ui/aws/AWSCredentialsRule.h"

#include "app/base/UnicodeText.h"

namespace pallinor {

std::optional<std::string> awsCredentialsError(const AWSContainerLaunchOptions& choice, bool credentialProxyEnabled) {
    if (!choice.enabled) {
        return std::nullopt;
    }
    if (!credentialProxyEnabled) {
        return "AWS Credential Proxy is disabled.";
    }
    if (trimmingWhitespaceAndNewlines(choice.profileName).empty()) {
        return "Choose an AWS profile.";
    }
    return std::nullopt;
}

} // namespace pallinor
