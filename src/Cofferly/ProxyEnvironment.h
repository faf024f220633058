// ProxyEnvironment: the HTTP proxy that the environment names for a request, as command-line tools read it:
// `http_proxy` (else `HTTP_PROXY`) for http, `https_proxy` (else `HTTPS_PROXY`) for https, none for any other
// scheme, and none when `NO_PROXY` (else `no_proxy`) lists the host: "*", the host itself, or a domain the host
// lies in ("example.com" and ".example.com" both take "a.example.com", never "badexample.com"). Empty variables
// count as unset; hosts and schemes compare without case. A value without a scheme reads as http. Pure.
//   const auto proxy = ProxyEnvironment::proxyURL("https", "ghcr.io", {{"HTTPS_PROXY", "proxy.lan:3128"}});
//   proxy->host;   // "proxy.lan"; proxy->port 3128
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Cofferly {

// A proxy URL as the variable gave it, with the parts of its authority; the credentials it may hold are not kept.
struct ProxyURL {
    std::string text;
    // Absent when the URL names none (or is no URL); an IPv6 address without its brackets.
    std::optional<std::string> host;
    // Absent when the URL names none or names one outside 1 to 65535.
    std::optional<std::uint16_t> port;
};

struct ProxyEnvironment {
    using Environment = std::map<std::string, std::string>;

    static std::optional<ProxyURL> proxyURL(std::optional<std::string_view> scheme, std::string_view host,
                                            const Environment& environment);
    // The authority of a proxy URL text, read as proxyURL reads a variable's value.
    static ProxyURL parse(std::string_view text);
};

} // namespace Cofferly
