/*
 * Collects a streamed transfer into one in-memory response, leaving address checks, redirects and
 * errors to transferURL.
 */
#include "app/net/HttpFetch.h"

#include "app/net/HttpTransfer.h"

#include <utility>

namespace pallinor {

HttpFetchError::HttpFetchError(Kind kind, std::string description)
    : kind_(kind)
    , description_(std::move(description)) {}

HttpFetchResponse fetchURL(const std::string& url, const HttpFetchOptions& options) {
    HttpFetchResponse response;
    // One option bounds two separate phases: with 60 seconds, connecting may take 60 and each
    // later stall another 60.
    const HttpTransferSettings settings{
        .trustedCertificates = options.trustedCertificates,
        .connectTimeout = options.idleTimeout,
        .idleTimeout = options.idleTimeout,
    };
    // Capturing by reference is sound because transferURL blocks until the last chunk.
    response.status = transferURL(url, settings, {.body = [&](std::string_view chunk) {
                                      response.body += chunk;
                                  }});
    return response;
}

} // namespace pallinor
