/*
 * Splits an image reference into domain, path, tag and digest, and joins them again. parse works
 * from the right: it cuts off the digest, then the tag, and only then decides whether the first
 * component is a domain. A piece that does not match its whole pattern ends the parse through
 * refuse, which quotes the full input. Defaults are a separate step: until the caller runs
 * normalize, text() gives back the reference as it was parsed.
 */
#include "Cofferly/ImageReference.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "app/base/TextPattern.h"

namespace Cofferly {
namespace {

constexpr std::size_t nameLengthMax = 255;

[[noreturn]] void refuse(std::string_view text, std::string_view reason) {
    throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument,
                                "invalid image reference '" + std::string(text) + "': " + std::string(reason));
}

// One dot, one or two underscores or a run of hyphens may stand between alphanumerics: "a__b" and
// "a--b" match, "a..b" and "-a" do not. The static pattern is built once, on first use.
const pallinor::TextPattern& pathComponentPattern() {
    static const pallinor::TextPattern pattern("[a-z0-9]+(?:(?:[._]|__|-+)[a-z0-9]+)*");
    return pattern;
}

// A host name's labels neither begin nor end with a hyphen. The other form is a bracketed IPv6
// address, and a port may follow either.
const pallinor::TextPattern& domainPattern() {
    static const pallinor::TextPattern pattern("(?:(?:[a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9])(?:\\.(?:[a-zA-"
                                               "Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9]))*"
                                               "|\\[[a-fA-F0-9:]+\\])(?::[0-9]+)?");
    return pattern;
}

const pallinor::TextPattern& tagPattern() {
    static const pallinor::TextPattern pattern("[A-Za-z0-9_][A-Za-z0-9_.-]{0,127}");
    return pattern;
}

const pallinor::TextPattern& digestPattern() {
    static const pallinor::TextPattern pattern("sha256:[a-f0-9]{64}");
    return pattern;
}

bool namesDomain(std::string_view component) {
    return component.starts_with("localhost") || component.find_first_of(".:") != std::string_view::npos;
}

bool isDockerHub(const std::optional<std::string>& domain) {
    return domain && (*domain == dockerHubDomain || *domain == dockerHubAPIHost);
}

} // namespace

ImageReference ImageReference::parse(std::string_view text) {
    ImageReference reference;
    std::string_view rest = text;
    // The split is at the first "@". A second one would land in the digest and fail its pattern.
    if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
        const std::string_view digest = rest.substr(at + 1);
        if (!digestPattern().matchesWhole(digest)) {
            refuse(text, "the digest must be sha256: and 64 lower-case hex digits");
        }
        reference.digest_ = std::string(digest);
        rest = rest.substr(0, at);
    }
    const std::size_t lastSlash = rest.rfind('/');
    // A colon before the last slash belongs to the domain's port. In "localhost:5000/app" the
    // colon is at 9 and the slash at 14, so there is no tag; "localhost:5000" alone reads as name
    // "localhost" with tag "5000".
    if (const std::size_t colon = rest.rfind(':');
        colon != std::string_view::npos && (lastSlash == std::string_view::npos || colon > lastSlash)) {
        const std::string_view tag = rest.substr(colon + 1);
        if (!tagPattern().matchesWhole(tag)) {
            refuse(text, "invalid tag");
        }
        reference.tag_ = std::string(tag);
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) {
        refuse(text, "the name is empty");
    }
    // The domain still counts towards the limit, as it is split off only below; the tag and digest
    // are already gone.
    if (rest.size() > nameLengthMax) {
        refuse(text, "the name is longer than 255 characters");
    }
    std::string_view path = rest;
    if (const std::size_t slash = rest.find('/');
        slash != std::string_view::npos && namesDomain(rest.substr(0, slash))) {
        const std::string_view domain = rest.substr(0, slash);
        if (!domainPattern().matchesWhole(domain)) {
            refuse(text, "invalid domain");
        }
        reference.domain_ = std::string(domain);
        path = rest.substr(slash + 1);
    }
    std::size_t begin = 0;
    while (true) {
        const std::size_t slash = path.find('/', begin);
        // For the last component slash is npos, which as a length means the rest of the path. A
        // leading, doubled or trailing slash yields an empty component, which the pattern refuses.
        const std::string_view component = path.substr(begin, slash == std::string_view::npos ? slash : slash - begin);
        if (!pathComponentPattern().matchesWhole(component)) {
            refuse(text, "path components must be lower-case letters and digits with single separators");
        }
        if (slash == std::string_view::npos) {
            break;
        }
        begin = slash + 1;
    }
    reference.path_ = std::string(path);
    return reference;
}

std::optional<std::string> ImageReference::resolvedDomain() const {
    if (domain_ && *domain_ == dockerHubDomain) {
        return std::string(dockerHubAPIHost);
    }
    return domain_;
}

void ImageReference::normalize() {
    if (isDockerHub(domain_) && path_.find('/') == std::string::npos) {
        path_ = "library/" + path_;
    }
    // A reference with a digest alone gets no tag, since the digest already fixes the content.
    if (!tag_ && !digest_) {
        tag_ = "latest";
    }
}

std::string ImageReference::text() const {
    std::string result = domain_ ? *domain_ + "/" + path_ : path_;
    if (tag_) {
        result += ":" + *tag_;
    }
    if (digest_) {
        result += "@" + *digest_;
    }
    return result;
}

} // namespace Cofferly
