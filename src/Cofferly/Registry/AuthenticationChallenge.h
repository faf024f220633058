// AuthenticationChallenge: the challenge of a registry's 401 answer, the WWW-Authenticate header
// `Bearer realm="https://auth.example/token",service="registry.example"` or `Basic realm="x"`. Parameter names
// are lower-cased, values unquoted. Pure; parse() gives none for a header that names no scheme.
//   const auto challenge = AuthenticationChallenge::parse(header);
//   if (challenge && challenge->scheme == "bearer") challenge->parameters.at("realm");
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Cofferly {

struct AuthenticationChallenge {
    std::string scheme; // lower case: "bearer", "basic"
    std::map<std::string, std::string> parameters;

    static std::optional<AuthenticationChallenge> parse(std::string_view header);
};

} // namespace Cofferly
