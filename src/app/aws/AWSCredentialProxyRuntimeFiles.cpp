/*
 * Produces the text files a container needs to fetch credentials over HTTP. The URI list built
 * from the port and host names goes into the shell script, which passes it as arguments to the
 * python script or walks it itself. The texts share fixed paths, so a renamed file must change in
 * each of them.
 */
#include "app/aws/AWSCredentialProxyRuntimeFiles.h"

namespace pallinor {

// The profile name has to equal the AWS_PROFILE value that prepareAWSCredentialProxyLaunch sets,
// or the AWS tools do not find this section.
std::string AWSCredentialProxyRuntimeFiles::configContent(const std::string& region) {
    return "[profile pallinor]\n"
           "credential_process = /run/aws-credential-proxy/credential-process\n"
           "region = " +
           region + "\noutput = json\n";
}

std::vector<std::string> AWSCredentialProxyRuntimeFiles::endpointURIs(std::uint16_t port,
                                                                      const AWSCredentialProxyHostNames& hostNames) {
    const std::string suffix = ":" + std::to_string(port) + "/credential-process";
    return {"http://" + hostNames.containerRuntime + suffix, "http://" + hostNames.docker + suffix};
}

std::string AWSCredentialProxyRuntimeFiles::credentialProcessScript(std::uint16_t port,
                                                                    const AWSCredentialProxyHostNames& hostNames) {
    std::string uris;
    for (const std::string& uri : endpointURIs(port, hostNames)) {
        if (!uris.empty()) {
            uris.push_back(' ');
        }
        uris += "\"" + uri + "\"";
    }
    // Each exec replaces the shell, so the loop below runs only where no python exists. Requests
    // stand inside "if" because "set -e" would otherwise end the script at the first host that
    // fails.
    return "#!/bin/sh\n"
           "set -eu\n"
           "\n"
           "if command -v python3 >/dev/null 2>&1; then\n"
           "  exec python3 /run/aws-credential-proxy/fetch-credentials.py " +
           uris +
           "\n"
           "fi\n"
           "if command -v python >/dev/null 2>&1; then\n"
           "  exec python /run/aws-credential-proxy/fetch-credentials.py " +
           uris +
           "\n"
           "fi\n"
           "TOKEN=\"$(cat /run/aws-credential-proxy/token)\"\n"
           "for uri in " +
           uris +
           "; do\n"
           "  if command -v curl >/dev/null 2>&1; then\n"
           "    if curl -fsS --connect-timeout 2 -H \"Authorization: $TOKEN\" \"$uri\"; then\n"
           "      exit 0\n"
           "    fi\n"
           "  fi\n"
           "  if command -v wget >/dev/null 2>&1; then\n"
           "    if wget -qO- --timeout=2 --header \"Authorization: $TOKEN\" \"$uri\"; then\n"
           "      exit 0\n"
           "    fi\n"
           "  fi\n"
           "done\n"
           "echo \"No supported HTTP client found for AWS credential_process.\" >&2\n"
           "exit 1\n";
}

std::string AWSCredentialProxyRuntimeFiles::fetchScript() {
    // Every failed URI is remembered and the next tried; the last error is raised only when none
    // answered, which ends python with a non-zero status.
    return R"(import sys
import urllib.request


def main():
    with open("/run/aws-credential-proxy/token", encoding="utf-8") as handle:
        token = handle.read().strip()
    uris = sys.argv[1:]
    if not uris:
        sys.exit("No credential proxy URI was provided.")
    last_error = None
    for uri in uris:
        request = urllib.request.Request(uri, headers={"Authorization": token})
        try:
            with urllib.request.urlopen(request, timeout=2) as response:
                sys.stdout.write(response.read().decode("utf-8"))
                return 0
        except Exception as error:
            last_error = error
    raise last_error


if __name__ == "__main__":
    sys.exit(main())
)";
}

} // namespace pallinor
