// awsCredentialsError: the rule both run forms share for the AWS choice of a launch: a message while the choice is
// switched on but cannot be granted, "AWS Credential Proxy is disabled." or "Choose an AWS profile." (a blank
// name), in that order; a message keeps Run disabled. The region override is not checked. Pure.
//   awsCredentialsError({.enabled = true, .profileName = " "}, true);   // "Choose an AWS profile."
#pragma once

#include "app/aws/AWSRecords.h"

#include <optional>
#include <string>

namespace pallinor {

std::optional<std::string> awsCredentialsError(const AWSContainerLaunchOptions& choice, bool credentialProxyEnabled);

} // namespace pallinor
