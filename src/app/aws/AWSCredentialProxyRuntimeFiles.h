// AWSCredentialProxyRuntimeFiles: the three files a container uses to fetch its grant's credentials, as they
// are seen inside it under /run/aws-credential-proxy: the AWS config file naming the credential process, the
// credential-process shell script (python3, else python, else curl or wget), and the fetch script for python.
// The scripts try the server under each host name in order (the container runtime's first, then Docker's).
// Pure and thread-safe.
//   const std::string script = AWSCredentialProxyRuntimeFiles::credentialProcessScript(port, hostNames);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pallinor {

// The names under which a container reaches its host: the container runtime's own, then Docker's.
struct AWSCredentialProxyHostNames {
    std::string containerRuntime;
    std::string docker = "host.docker.internal";
};

struct AWSCredentialProxyRuntimeFiles {
    static constexpr const char* containerDirectory = "/run/aws-credential-proxy";

    static std::string configContent(const std::string& region);
    static std::vector<std::string> endpointURIs(std::uint16_t port, const AWSCredentialProxyHostNames& hostNames);
    static std::string credentialProcessScript(std::uint16_t port, const AWSCredentialProxyHostNames& hostNames);
    static std::string fetchScript();
};

} // namespace pallinor
