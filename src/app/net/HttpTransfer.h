// transferURL: one blocking HTTP or HTTPS GET on libcurl whose final response goes to a receiver as it arrives:
// its head once (status and headers), then its body chunk by chunk. Redirects are followed only on the scheme
// of the address asked for, so an HTTPS transfer never ends on plain HTTP; TLS is verified against the system's
// certificates (or the file the settings name). The proxy is libcurl's reading of the environment, none, or one
// HTTP proxy server by host and port, as the settings say. Any status comes back as it is: judging it is the
// receiver's. Throws HttpFetchError, or what a receiver threw, which ends the transfer. Thread-safe: each call
// has its own handle.
//   HttpTransferReceiver receiver{.head = [](const HttpResponseHead& head) { ... }, .body = [](auto chunk) {}};
//   transferURL("https://example.org/file", {.connectTimeout = std::chrono::seconds(30)}, receiver);
#pragma once

#include "app/net/HttpFetch.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

// Which proxy a transfer goes through.
struct HttpProxyRoute {
    enum class Kind {
        environment, // libcurl's own reading of http_proxy, HTTPS_PROXY, NO_PROXY and the like
        direct,      // none, whatever the environment says
        server,      // the HTTP proxy at host and port, with no credentials
    };
    Kind kind = Kind::environment;
    std::string host{};
    std::uint16_t port = 0;
};

struct HttpTransferSettings {
    // Certificates to trust instead of the system's; absent: the system's.
    std::optional<std::filesystem::path> trustedCertificates{};
    std::chrono::seconds connectTimeout{60};
    // Each wait for more data may take this long at most; absent: a slow transfer is never cut.
    std::optional<std::chrono::seconds> idleTimeout{};
    long maxRedirects = 10;
    HttpProxyRoute proxy{};
    // The most bytes one body chunk brings; larger chunks mean fewer calls on a fast link.
    long chunkSize = 16 * 1024;
};

// The head of the final response, valid during the call it is handed to.
class HttpResponseHead {
public:
    HttpResponseHead(long status, std::function<std::optional<std::string>(const std::string&)> firstValue)
        : status_(status)
        , firstValue_(std::move(firstValue)) {}

    long status() const { return status_; }
    // The first value of the header of that name (any case), absent when the response has none.
    std::optional<std::string> header(const std::string& name) const { return firstValue_(name); }

private:
    long status_;
    std::function<std::optional<std::string>(const std::string&)> firstValue_;
};

struct HttpTransferReceiver {
    // Called once, before the first body chunk (also when the body is empty).
    std::function<void(const HttpResponseHead&)> head{};
    std::function<void(std::string_view chunk)> body{};
};

// `url` must be an http:// or https:// address; anything else throws unsupportedAddress before any request.
// Returns the final response's status.
long transferURL(const std::string& url, const HttpTransferSettings& settings, const HttpTransferReceiver& receiver);

} // namespace pallinor
