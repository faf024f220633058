#include "app/ui/aws/AWSCredentialsRule.h"

#include "app/base/UnicodeText.h"

namespace pallinor {

bool awsCredentialsError(const AWSContainerLaunchOptions& choice, bool credentialProxyEnabled) {
    if (!choice.enabled) {
        return false;
    }
    return !credentialProxyEnabled || trimmingWhitespaceAndNewlines(choice.profileName).empty();
}

} // namespace pallinor
