// AWSCLIResolver: the one place that runs the AWS command line (version 2): credentials of a profile, the
// caller identity of a profile or of a pair of static keys, an SSO login and the version. A copyable value: the
// executable's path (used unchanged, untrimmed) and the runner. Every call blocks its thread until its one `aws`
// process has ended; there is no time-out. Calls may run at once from any threads. Nothing is logged.
// Failures: the runner's launch error unchanged; a non-zero exit is AWSProxyError(commandFailed) with the trimmed
// standard error or "AWS CLI failed."; output that is not the expected JSON is a DecodingError.
//   AWSCLIResolver resolver{"/usr/bin/aws", std::make_shared<RealCLIProcessRunner>()};
//   const AWSCredentialSet set = resolver.resolveCredentials("dev");
//   const std::optional<std::string> version = resolver.version();   // never throws
#pragma once

#include "app/aws/AWSRecords.h"
#include "app/process/CLIProcessRunner.h"

#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace pallinor {

struct AWSCLIResolver {
    std::string awsCLIPath;
    std::shared_ptr<CLIProcessRunning> processRunner;

    // A stoppable token makes the run killable: a stop request terminates the `aws` child and the call throws
    // AWSProxyError(commandFailed, "AWS CLI was stopped."). Such a run is started directly rather than through
    // processRunner, whose blocking interface has no way to end a child early.
    AWSCredentialSet resolveCredentials(const std::string& profile, std::stop_token stop = {}) const;
    AWSIdentity identity(const std::string& profile) const;
    // The keys travel only in the child's environment, never as arguments.
    AWSIdentity identity(const std::string& accessKeyId, const std::string& secretAccessKey,
                         const std::optional<std::string>& sessionToken) const;
    void ssoLogin(const std::string& profile) const;
    std::optional<std::string> version() const;

    // The child's whole environment for the static-key check, built from the given process environment.
    static std::map<std::string, std::string> staticKeyEnvironment(std::map<std::string, std::string> inherited,
                                                                   const std::string& accessKeyId,
                                                                   const std::string& secretAccessKey,
                                                                   const std::optional<std::string>& sessionToken);
    static std::map<std::string, std::string> processEnvironment();

private:
    std::string runAWS(const std::vector<std::string>& arguments,
                       const std::optional<std::map<std::string, std::string>>& environment,
                       std::stop_token stop = {}) const;
};

} // namespace pallinor
