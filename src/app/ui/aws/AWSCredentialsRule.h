// awsCredentialsError: the rule both run forms share for the AWS choice of a launch: present (true) while the
// choice is switched on but cannot be granted, because the credential proxy is off or no profile is named. The
// region override is not checked. It shows no text of its own (the AWS block shows its notes); it only keeps
// Run disabled. Pure.
//   awsCredentialsError({.enabled = true, .profileName = " "}, true);   // true
#pragma once

#include "app/aws/AWSRecords.h"

namespace pallinor {

bool awsCredentialsError(const AWSContainerLaunchOptions& choice, bool credentialProxyEnabled);

} // namespace pallinor
