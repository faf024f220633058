// ImageReference: an image name as Docker's distribution reference grammar writes it, "[domain/]path[:tag][@digest]".
// Path components are lower case, a name has at most 255 characters, a tag at most 128 word characters, dots and
// hyphens, a digest is "sha256:" and 64 lower-case hex digits. The first component is the domain when a "/"
// follows it and it begins with "localhost" or holds "." or ":". A reference with a tag and a digest keeps both.
// parse() throws ContainerRuntimeError(invalidArgument). A plain value.
//   ImageReference reference = ImageReference::parse("alpine");
//   reference.normalize();            // path "library/alpine", tag "latest"
//   reference.text();                 // "library/alpine:latest"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Cofferly {

// Docker Hub's short domain, which references are written with, and the host its registry API answers on.
inline constexpr std::string_view dockerHubDomain = "docker.io";
inline constexpr std::string_view dockerHubAPIHost = "registry-1.docker.io";

class ImageReference {
public:
    static ImageReference parse(std::string_view text);

    const std::optional<std::string>& domain() const { return domain_; }
    // The domain, Docker Hub's short domain mapped to its API host.
    std::optional<std::string> resolvedDomain() const;
    const std::string& path() const { return path_; }
    const std::optional<std::string>& tag() const { return tag_; }
    const std::optional<std::string>& digest() const { return digest_; }

    // On Docker Hub's two domains a path without "/" gains "library/"; with neither tag nor digest the tag
    // becomes "latest". No domain is added.
    void normalize();

    // domain "/" path (the path alone without a domain), then ":" tag, then "@" digest.
    std::string text() const;

private:
    std::optional<std::string> domain_;
    std::string path_;
    std::optional<std::string> tag_;
    std::optional<std::string> digest_;
};

} // namespace Cofferly
