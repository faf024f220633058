// RegistryTransport: one HTTP exchange with a registry over libcurl, redirects followed by hand so that the
// Authorization header goes only to the scheme, host and port it was meant for. The body of a 2xx answer streams
// into a sink that may stop it; other answers keep at most a few KiB for the error text. Connects time out after
// 15 s and an answer slower than 1 KiB/s over 30 s is dropped, so a registry cannot hang its caller. Only http
// and https are spoken; TLS is checked against the system's CA store. Stateless; perform() blocks, may run from
// several threads at once, and throws ContainerRuntimeError for transport failures (never with a header value).
//   RegistryResponse response = RegistryTransport::perform({"GET", url, {"Accept: ..."}, authorization, sink});
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Cofferly {

struct RegistryRequest {
    std::string method = "GET"; // GET, HEAD, PUT or POST
    std::string url;
    std::vector<std::string> headers;         // "Name: value" lines
    std::optional<std::string> authorization; // the Authorization value, for the request's origin only
    // Receives the body of a 2xx answer in pieces; false stops the transfer, which then throws `stopped`.
    std::function<bool(std::string_view)> sink;
    std::string body; // sent with PUT and POST
};

struct RegistryResponse {
    long status = 0;
    std::map<std::string, std::string> headers; // lower-case names; a repeated header keeps its first value
    std::string url;                            // where the answer came from, after redirects
    std::string errorBody;                      // the start of a non-2xx answer's body

    std::optional<std::string> header(const std::string& lowerCaseName) const;
};

namespace RegistryTransport {

// Thrown (as ContainerRuntimeError's cause-free message) when the sink stopped the transfer.
inline constexpr std::string_view stopped = "transfer stopped by its receiver";

RegistryResponse perform(const RegistryRequest& request);

// Percent-encodes a query value.
std::string escape(std::string_view text);

} // namespace RegistryTransport

} // namespace Cofferly
