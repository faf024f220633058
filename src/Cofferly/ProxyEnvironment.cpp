/*
 * Decides which proxy, if any, a request goes through, and takes a proxy value apart into host and
 * port. proxyURL() picks the variable by scheme, lets the exclusion list veto it, and hands what
 * remains to parse(). The environment comes in as a map, so nothing here reads the process's own
 * variables. parse() never refuses its input: parts it cannot read are left absent.
 */
#include "Cofferly/ProxyEnvironment.h"

#include "app/base/AsciiText.h"

#include <charconv>

namespace Cofferly {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The first of the two variables that is set and not empty.
std::optional<std::string> firstSet(const ProxyEnvironment::Environment& environment, const char* first,
                                    const char* second) {
    for (const char* name : {first, second}) {
        if (const auto found = environment.find(name); found != environment.end() && !found->second.empty()) {
            return found->second;
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> portNumber(std::string_view digits) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check refuses trailing characters, as in "3128x". Reading into an unsigned rather
    // than 16 bits lets 70000 be seen and refused instead of wrapping.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

bool excluded(std::string_view host, std::string_view noProxy) {
    const std::string name = pallinor::asciiLowercased(host);
    while (!noProxy.empty()) {
        const std::size_t comma = noProxy.find(',');
        std::string_view entry = trimmed(noProxy.substr(0, comma));
        // The rest is cut off before the entry is judged, so each pass shortens the list and the
        // loop ends.
        noProxy = comma == std::string_view::npos ? std::string_view() : noProxy.substr(comma + 1);
        if (entry == "*") {
            return true;
        }
        if (entry.starts_with('.')) {
            entry.remove_prefix(1);
        }
        const std::string domain = pallinor::asciiLowercased(entry);
        // The added dot keeps the match on a label boundary. The empty check skips entries such as
        // the middle one of "a,,b", which would otherwise match a host ending in a dot.
        if (!domain.empty() && (name == domain || name.ends_with("." + domain))) {
            return true;
        }
    }
    return false;
}

} // namespace

ProxyURL ProxyEnvironment::parse(std::string_view text) {
    ProxyURL url{.text = std::string(text), .host = std::nullopt, .port = std::nullopt};
    std::string_view rest = trimmed(text);
    if (const std::size_t schemeEnd = rest.find("://"); schemeEnd != std::string_view::npos) {
        rest.remove_prefix(schemeEnd + 3);
    }
    // The authority is cut out before the search for "@", so an "@" in a path or query is not
    // taken for the end of credentials.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The last "@" counts, because a password may hold one: "user:p@ss@proxy:3128" leaves
    // "proxy:3128".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // Brackets are handled first because an IPv6 address has colons of its own: "[::1]:8080" gives
    // host "::1" and port 8080. Without the closing bracket neither part is set.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return url;
        }
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        port = after.starts_with(':') ? after.substr(1) : std::string_view();
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (!host.empty()) {
        url.host = std::string(host);
    }
    // An empty port text, from a value without a colon, gives no port.
    url.port = portNumber(port);
    return url;
}

std::optional<ProxyURL> ProxyEnvironment::proxyURL(std::optional<std::string_view> scheme, std::string_view host,
                                                   const Environment& environment) {
    if (!scheme) {
        return std::nullopt;
    }
    const std::string lowered = pallinor::asciiLowercased(*scheme);
    std::optional<std::string> value;
    if (lowered == "http") {
        value = firstSet(environment, "http_proxy", "HTTP_PROXY");
    } else if (lowered == "https") {
        value = firstSet(environment, "https_proxy", "HTTPS_PROXY");
    }
    if (!value) {
        return std::nullopt;
    }
    // Here the upper-case name wins over the lower-case one, the reverse of the proxy variables
    // above.
    if (const auto noProxy = firstSet(environment, "NO_PROXY", "no_proxy"); noProxy && excluded(host, *noProxy)) {
        return std::nullopt;
    }
    return parse(*value);
}

} // namespace Cofferly
