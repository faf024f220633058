// fetchURL: one blocking HTTP or HTTPS GET of a whole body into memory, on libcurl. Redirects are followed only
// on the scheme of the address asked for, so an HTTPS fetch never ends on plain HTTP; TLS is verified against
// the system's certificates (or the file the options name); a transfer that receives nothing for the idle
// time-out fails rather than hang. Any status comes back as it is: judging it is the caller's. Throws
// HttpFetchError. Thread-safe: each call has its own handle.
//   const HttpFetchResponse response = fetchURL("https://example.org/file");
//   if (response.status >= 200 && response.status < 300) use(response.body);
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace pallinor {

struct HttpFetchOptions {
    // Certificates to trust instead of the system's; absent: the system's.
    std::optional<std::filesystem::path> trustedCertificates{};
    // Connecting, and each wait for more data, may take this long at most.
    std::chrono::seconds idleTimeout{60};
};

struct HttpFetchResponse {
    long status = 0;
    std::string body{};
};

class HttpFetchError : public std::exception {
public:
    enum class Kind { unsupportedAddress, requestFailed };

    HttpFetchError(Kind kind, std::string description);

    Kind kind() const { return kind_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    std::string description_;
};

// `url` must be an http:// or https:// address; anything else throws unsupportedAddress before any request.
HttpFetchResponse fetchURL(const std::string& url, const HttpFetchOptions& options = {});

} // namespace pallinor
