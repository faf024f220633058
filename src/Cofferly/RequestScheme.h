// RequestScheme: how an image registry is reached: always plain HTTP, always HTTPS, or decided per host ("auto":
// plain HTTP for internal hosts). Constants::keychainID names the keyring service of the registry logins.
// Pure values and functions, safe from any thread; the parsers and schemeFor throw
// ContainerRuntimeError(invalidArgument).
//   const RequestScheme scheme = parseRequestScheme("auto");
//   schemeFor(scheme, "localhost", std::nullopt);   // RequestScheme::http
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Cofferly {

// `automatic` is the case whose raw text is "auto", a keyword of the language.
enum class RequestScheme { http, https, automatic };

// The case whose raw text equals the text exactly; otherwise "unsupported scheme <text>".
RequestScheme parseRequestScheme(std::string_view text);
// The same match without a failure.
std::optional<RequestScheme> requestSchemeFromRawValue(std::string_view text);
std::string_view rawValue(RequestScheme scheme);

// http or https, never automatic. An empty host fails with "host cannot be empty" whatever the scheme. The host
// is compared as given: one that carries a port is no internal host.
RequestScheme schemeFor(RequestScheme scheme, std::string_view host,
                        const std::optional<std::string>& internalDnsDomain);

// "localhost"; a name strictly under the internal domain; an IPv4 address in 10/8, 127/8, 172.16/12 or
// 192.168/16.
bool isInternalHost(std::string_view host, const std::optional<std::string>& internalDnsDomain);

namespace Constants {
// The keyring service under which the container system keeps its registry logins.
inline constexpr const char* keychainID = "div.azeva.ririzurud.registry";
} // namespace Constants

} // namespace Cofferly
