/*
 * Reads image content from one registry over its HTTP API: it resolves a tag to a descriptor,
 * downloads content by descriptor, and lists the referrers of a digest. These three methods check
 * their arguments, then send their requests through exchange(), which adds the authorization,
 * answers a login challenge once and turns failing statuses into errors. Authorizations are kept
 * per repository name under a mutex, so later requests for that name reuse them. Bodies are
 * collected up to a limit, and downloaded content is returned only after its size and digest match
 * the descriptor.
 */
#include "Cofferly/Registry/OCIRegistryClient.h"

#include "Cofferly/ConcurrentContentHasher.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/ContentDigest.h"
#include "Cofferly/ImageReference.h"
#include "Cofferly/OCIMediaTypes.h"
#include "Cofferly/Registry/AuthenticationChallenge.h"
#include "Cofferly/Registry/RegistryTransport.h"

#include "app/base/Base64.h"
#include "app/base/TextPattern.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <sys/mman.h>

namespace Cofferly {

using Code = ContainerRuntimeError::Code;

namespace {

// The list serves both as what the client accepts and as the test of whether content is a
// manifest, so a type added here is at once requested, allowed by resolve() and fetched from the
// manifest path.
constexpr std::array<std::string_view, 4> manifestTypes{
    OCIMediaTypes::index, OCIMediaTypes::manifest, OCIMediaTypes::dockerManifestList, OCIMediaTypes::dockerManifest};
constexpr std::uint64_t tokenSizeLimit = 1024 * 1024;

std::string acceptAllManifests() {
    std::string line = "Accept: ";
    for (const std::string_view type : manifestTypes) {
        line += std::string(type) + (type == manifestTypes.back() ? "" : ", ");
    }
    return line;
}

bool isManifestType(std::string_view mediaType) {
    return std::find(manifestTypes.begin(), manifestTypes.end(), mediaType) != manifestTypes.end();
}

// A Content-Type without its parameters.
std::string mediaTypeOf(const std::optional<std::string>& contentType) {
    if (!contentType) {
        return {};
    }
    // Without a ";" find gives npos and the whole text is taken; "application/json ;
    // charset=utf-8" becomes "application/json".
    std::string type = contentType->substr(0, contentType->find(';'));
    while (!type.empty() && type.back() == ' ') {
        type.pop_back();
    }
    return type;
}

// The name is put into request paths unescaped, so this check is what keeps "?", "..", empty
// segments and upper-case letters out of them. "library/alpine" passes; "library//alpine" does
// not.
void checkName(const std::string& name) {
    static const pallinor::TextPattern pattern(
        "[a-z0-9]+(?:(?:[._]|__|-+)[a-z0-9]+)*(?:/[a-z0-9]+(?:(?:[._]|__|-+)[a-z0-9]+)*)*");
    if (!pattern.matchesWhole(name)) {
        throw ContainerRuntimeError(Code::invalidArgument, "invalid repository name " + name);
    }
}

void checkDigest(const std::string& digest) {
    if (!isSHA256Digest(digest)) {
        throw ContainerRuntimeError(Code::invalidArgument, "unsupported digest " + digest);
    }
}

// A tag has at most 128 characters, one first character that is no "." or "-" and up to 127 more.
// A digest holds a ":", which the tag pattern excludes, so it needs its own test.
void checkTagOrDigest(const std::string& reference) {
    static const pallinor::TextPattern tag("[A-Za-z0-9_][A-Za-z0-9_.-]{0,127}");
    if (!tag.matchesWhole(reference) && !isSHA256Digest(reference)) {
        throw ContainerRuntimeError(Code::invalidArgument, "invalid tag or digest " + reference);
    }
}

// Collects a body up to a limit; the transfer stops at the first byte beyond it.
struct BoundedBody {
    std::uint64_t limit;
    std::vector<std::uint8_t> bytes{};
    bool overflowed = false;

    // The function holds a pointer to this object, so the object must stay in place and outlive
    // the transfer.
    std::function<bool(std::string_view)> sink() {
        return [this](std::string_view piece) {
            // A piece that would cross the limit is refused whole: with a limit of 10 and 8 bytes
            // held, a piece of 3 adds nothing. The flag lets a caller tell this stop from a failed
            // transfer.
            if (bytes.size() + piece.size() > limit) {
                overflowed = true;
                return false;
            }
            // As bytes, so the insert is one copy into the reserved room (chars would convert one by one).
            const auto* start = reinterpret_cast<const std::uint8_t*>(piece.data());
            bytes.insert(bytes.end(), start, start + piece.size());
            return true;
        };
    }
};

// Layers run to hundreds of MiB: faulting their buffer in 4 KiB pages costs more than receiving them (each fault
// traps, dearly so in a virtual machine), so the kernel is asked for 2 MiB pages where it grants them.
void preferHugePages(std::vector<std::uint8_t>& buffer) {
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    // The start is rounded up and the end down, so only whole 2 MiB pages inside the buffer are
    // named. A buffer at 3 MiB with room for 10 MiB gives 4 to 12 MiB; one too small to hold a
    // whole page gives no range, and the call is skipped. Capacity is used, not size, because the
    // buffer is still empty at this point. The result is ignored, as this is only a hint.
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + buffer.capacity()) & ~(hugePage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string basicAuthorization(const RegistryAuthentication& login) {
    const std::string pair = login.username + ":" + login.password;
    return "Basic " +
           pallinor::encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(pair.data()), pair.size()));
}

// A filter the registry applied is named in OCI-Filters-Applied; otherwise the client applies it.
bool filterApplied(const std::optional<std::string>& header) {
    if (!header) {
        return false;
    }
    std::string_view rest = *header;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        if (item == "artifactType") {
            return true;
        }
        // After the last item the rest becomes empty, which ends the loop.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    return false;
}

OCIIndex emptyIndex() {
    OCIIndex index;
    index.mediaType = OCIMediaTypes::index;
    return index;
}

} // namespace

// Only the registry host is taken from the reference; the repository name is passed to each
// method. No request is sent here.
OCIRegistryClient::OCIRegistryClient(std::string_view reference, bool insecure,
                                     std::optional<RegistryAuthentication> login)
    : insecure_(insecure)
    , login_(std::move(login)) {
    const std::optional<std::string> domain = ImageReference::parse(reference).resolvedDomain();
    if (!domain) {
        throw ContainerRuntimeError(Code::invalidArgument, "no registry host in reference " + std::string(reference));
    }
    host_ = *domain;
    baseURL_ = (insecure_ ? "http://" : "https://") + host_;
}

// Finds the digest, size and type behind a tag or digest. HEAD is tried first because its headers
// can answer without a body; otherwise the manifest is downloaded and measured.
OCIDescriptor OCIRegistryClient::resolve(const std::string& name, const std::string& tagOrDigest) {
    checkName(name);
    checkTagOrDigest(tagOrDigest);
    const std::string path = "/v2/" + name + "/manifests/" + tagOrDigest;
    OCIDescriptor descriptor;
    const RegistryResponse head = exchange("HEAD", name, path, acceptAllManifests(), {});
    const std::optional<std::string> digest = head.header("docker-content-digest");
    const std::optional<std::string> length = head.header("content-length");
    // The headers are used only when the digest is well formed and a length is present. If either
    // is missing, the GET below derives both from the same bytes.
    if (digest && isSHA256Digest(*digest) && length) {
        descriptor.digest = *digest;
        descriptor.size = std::strtoll(length->c_str(), nullptr, 10);
        descriptor.mediaType = mediaTypeOf(head.header("content-type"));
    } else {
        BoundedBody body{manifestSizeLimit};
        const RegistryResponse get = exchange("GET", name, path, acceptAllManifests(), body.sink());
        descriptor.digest = contentDigest(std::span<const std::uint8_t>(body.bytes));
        descriptor.size = static_cast<std::int64_t>(body.bytes.size());
        descriptor.mediaType = mediaTypeOf(get.header("content-type"));
        if (!isManifestType(descriptor.mediaType)) {
            // Some registries answer application/json: the manifest names its own type.
            const pallinor::Json manifest = pallinor::parseJson(textOf(body.bytes));
            if (manifest.is_object() && manifest.contains("mediaType") && manifest["mediaType"].is_string()) {
                descriptor.mediaType = manifest["mediaType"].get<std::string>();
            }
        }
    }
    // A request by digest must come back with that very digest; for a tag there is nothing to
    // compare with.
    if (isSHA256Digest(tagOrDigest) && descriptor.digest != tagOrDigest) {
        throw ContainerRuntimeError(Code::internalError, "registry " + host_ + " answered " + name + "@" + tagOrDigest +
                                                             " with the content of " + descriptor.digest);
    }
    // fetchData() chooses its path by media type, so a descriptor of another type must not leave
    // here as a manifest.
    if (!isManifestType(descriptor.mediaType)) {
        throw ContainerRuntimeError(Code::unsupported, "unsupported manifest type " + descriptor.mediaType + " of " +
                                                           name + ":" + tagOrDigest);
    }
    return descriptor;
}

// Downloads one manifest or blob into memory and hashes it while it arrives. Throws unless exactly
// the described size and digest come back.
std::vector<std::uint8_t> OCIRegistryClient::fetchData(const std::string& name, const OCIDescriptor& descriptor,
                                                       std::uint64_t maxBytes) {
    checkName(name);
    checkDigest(descriptor.digest);
    // The sign is tested before the cast, which would turn -1 into a huge number. The limit is
    // tested before the reservation below, so a descriptor cannot make the client reserve more
    // than maxBytes.
    if (descriptor.size < 0 || static_cast<std::uint64_t>(descriptor.size) > maxBytes) {
        throw ContainerRuntimeError(Code::invalidArgument,
                                    "content " + descriptor.digest + " of " + std::to_string(descriptor.size) +
                                        " bytes is over the limit of " + std::to_string(maxBytes) + " bytes");
    }
    const std::uint64_t expected = static_cast<std::uint64_t>(descriptor.size);
    // The API serves manifests and blobs under different paths, and the descriptor's type decides
    // which one is asked.
    const bool manifest = isManifestType(descriptor.mediaType);
    const std::string path = "/v2/" + name + (manifest ? "/manifests/" : "/blobs/") + descriptor.digest;
    // The limit equals the reserved size, so the sink can never make the vector grow and move. The
    // hasher depends on this, as it holds the plain pointer.
    BoundedBody body{expected};
    body.bytes.reserve(expected);
    preferHugePages(body.bytes);
    // The room is reserved whole, so the bytes never move while the hasher reads them.
    ConcurrentContentHasher hasher(body.bytes.data());
    const auto sink = body.sink();
    const auto hashingSink = [&sink, &body, &hasher](std::string_view piece) {
        if (!sink(piece)) {
            return false;
        }
        // Published only after the bytes are in the buffer, and as the total so far, so the hasher
        // is not told of bytes that are not yet written.
        hasher.publish(body.bytes.size());
        return true;
    };
    const std::string accept = manifest ? "Accept: " + descriptor.mediaType : "Accept: */*";
    try {
        exchange("GET", name, path, accept, hashingSink);
    } catch (const ContainerRuntimeError& error) {
        // When the sink stopped the transfer, the error is dropped in favour of the clearer one
        // below; any other failure passes on unchanged.
        if (!body.overflowed) {
            throw;
        }
    }
    // A short body can end without a transfer error, so the size is compared even when the
    // exchange succeeded.
    if (body.overflowed || body.bytes.size() != expected) {
        throw ContainerRuntimeError(Code::internalError, "content " + descriptor.digest + " from " + host_ + " is " +
                                                             (body.overflowed ? "larger" : "smaller") +
                                                             " than its descriptor's " + std::to_string(expected) +
                                                             " bytes");
    }
    if (hasher.finish() != descriptor.digest) {
        throw ContainerRuntimeError(Code::internalError,
                                    "content " + descriptor.digest + " from " + host_ + " does not match its digest");
    }
    // The move is needed: a member of a local is not moved on return by itself, and the whole
    // content would be copied.
    return std::move(body.bytes);
}

// Lists what refers to a digest, optionally of one artifact type. The referrers API is asked
// first, then the fallback tag; if neither exists, the answer is an empty index and not an error.
OCIIndex OCIRegistryClient::referrers(const std::string& name, const std::string& digest,
                                      const std::string& artifactType) {
    checkName(name);
    checkDigest(digest);
    const std::string accept = std::string("Accept: ") + OCIMediaTypes::index;
    // Only "not found" becomes an empty result, which leads to the next place to look. Other
    // errors pass through, so a failing registry is not mistaken for one without referrers.
    const auto read = [&](const std::string& path) -> std::optional<std::pair<OCIIndex, RegistryResponse>> {
        BoundedBody body{manifestSizeLimit};
        try {
            RegistryResponse response = exchange("GET", name, path, accept, body.sink());
            return std::pair(pallinor::decodeJson<OCIIndex>(textOf(body.bytes)), std::move(response));
        } catch (const ContainerRuntimeError& error) {
            if (error.isCode(Code::notFound)) {
                return std::nullopt;
            }
            throw;
        }
    };
    std::string path = "/v2/" + name + "/referrers/" + digest;
    if (!artifactType.empty()) {
        // A media type may hold "+", which in a query can be read as a blank, so it is escaped.
        path += "?artifactType=" + RegistryTransport::escape(artifactType);
    }
    std::optional<std::pair<OCIIndex, RegistryResponse>> answer = read(path);
    bool filtered = answer && filterApplied(answer->second.header("oci-filters-applied"));
    if (!answer) {
        // The referrers tag schema: an index tagged after the subject's digest.
        answer = read("/v2/" + name + "/manifests/sha256-" + std::string(digestHex(digest)));
        filtered = false;
    }
    if (!answer) {
        return emptyIndex();
    }
    OCIIndex index = std::move(answer->first);
    // The registry may leave the filter out, so the client applies it unless the response says it
    // was done. An empty artifactType means no filter.
    if (!filtered && !artifactType.empty()) {
        std::erase_if(index.manifests, [&](const OCIDescriptor& entry) { return entry.artifactType != artifactType; });
    }
    return index;
}

// Sends one request to the registry, with at most one more attempt after a 401. It returns only
// responses with a status from 200 to 299.
RegistryResponse OCIRegistryClient::exchange(const std::string& method, const std::string& name,
                                             const std::string& path, const std::string& accept,
                                             const std::function<bool(std::string_view)>& sink) {
    // An authorization kept from an earlier request goes along at once and saves the round trip of
    // a challenge.
    RegistryRequest request{method, baseURL_ + path, {accept}, authorizationFor(name), sink, {}};
    RegistryResponse response = RegistryTransport::perform(request);
    if (response.status == 401) {
        const std::optional<std::string> challenge = response.header("www-authenticate");
        if (!challenge) {
            throw ContainerRuntimeError(Code::internalError, "registry " + host_ + " refused " + method + " " + path +
                                                                 " without saying how to log in");
        }
        // A kept token that is no longer accepted also ends up here and is replaced. If the new
        // authorization is refused too, the second 401 falls through to the status check below and
        // throws.
        request.authorization = answerChallenge(name, *challenge);
        response = RegistryTransport::perform(request);
    }
    // This status has its own error code because referrers() relies on it to go on to its
    // fallback.
    if (response.status == 404) {
        throw ContainerRuntimeError(Code::notFound, "registry " + host_ + " has no " + path);
    }
    if (response.status < 200 || response.status >= 300) {
        throw ContainerRuntimeError(Code::internalError, "registry " + host_ + " answered " + method + " " + path +
                                                             " with status " + std::to_string(response.status));
    }
    return response;
}

std::optional<std::string> OCIRegistryClient::authorizationFor(const std::string& name) {
    const std::lock_guard lock(mutex_);
    // The text is copied out while the lock is held, so a later replacement by another thread
    // cannot affect it.
    if (const auto found = authorizations_.find(name); found != authorizations_.end()) {
        return found->second;
    }
    return std::nullopt;
}

// Turns a challenge into the value of the Authorization header and keeps it for the repository.
// Basic needs a stored login; bearer can do without one, since a token may be asked for
// anonymously.
std::string OCIRegistryClient::answerChallenge(const std::string& name, const std::string& header) {
    const std::optional<AuthenticationChallenge> challenge = AuthenticationChallenge::parse(header);
    std::string authorization;
    if (challenge && challenge->scheme == "bearer") {
        authorization = "Bearer " + bearerToken(name, challenge->parameters);
    } else if (challenge && challenge->scheme == "basic") {
        if (!login_) {
            throw ContainerRuntimeError(Code::internalError,
                                        "registry " + host_ + " requires a login, and none is stored for it");
        }
        authorization = basicAuthorization(*login_);
    } else {
        throw ContainerRuntimeError(Code::unsupported, "registry " + host_ + " asks for an unsupported login");
    }
    // The lock is taken only now, so other threads do not wait during the token request. Two
    // threads may fetch a token for the same name at once; the later one stays in the map.
    const std::lock_guard lock(mutex_);
    authorizations_[name] = authorization;
    return authorization;
}

std::string OCIRegistryClient::bearerToken(const std::string& name,
                                           const std::map<std::string, std::string>& parameters) {
    const auto realm = parameters.find("realm");
    // The login goes to the realm: over HTTPS only, unless the registry itself is asked over plain HTTP.
    const bool acceptable = realm != parameters.end() && (realm->second.starts_with("https://") ||
                                                          (insecure_ && realm->second.starts_with("http://")));
    if (!acceptable) {
        throw ContainerRuntimeError(Code::internalError,
                                    "registry " + host_ + " names no usable token service in its challenge");
    }
    // The realm may already carry a query, in which case the parameters are joined with "&"
    // instead of opening a second "?".
    std::string url = realm->second + (realm->second.find('?') == std::string::npos ? "?" : "&");
    if (const auto service = parameters.find("service"); service != parameters.end()) {
        url += "service=" + RegistryTransport::escape(service->second) + "&";
    }
    // The token is asked for pulling this one repository only, which is why authorizations are
    // kept by name.
    url += "scope=" + RegistryTransport::escape("repository:" + name + ":pull");
    BoundedBody body{tokenSizeLimit};
    const std::optional<std::string> authorization = login_ ? std::optional(basicAuthorization(*login_)) : std::nullopt;
    // Sent straight through the transport and not through exchange(), so a 401 from the token
    // service is an error here and does not start another challenge.
    const RegistryResponse response =
        RegistryTransport::perform({"GET", url, {"Accept: application/json"}, authorization, body.sink(), {}});
    if (response.status < 200 || response.status >= 300) {
        throw ContainerRuntimeError(Code::internalError, "the token service of registry " + host_ +
                                                             " answered with status " +
                                                             std::to_string(response.status));
    }
    try {
        const pallinor::Json document = pallinor::parseJson(textOf(body.bytes));
        const pallinor::ObjectReader reader(document);
        // The token may come under either name; "token" is preferred, and an empty value counts as
        // absent.
        if (auto token = reader.optional<std::string>("token"); token && !token->empty()) {
            return *token;
        }
        if (auto token = reader.optional<std::string>("access_token"); token && !token->empty()) {
            return *token;
        }
    } catch (const pallinor::DecodingError&) {
        // Told below without the body, which may hold a secret.
    }
    // Reached both when the body cannot be decoded and when neither name holds a token.
    throw ContainerRuntimeError(Code::internalError, "the token service of registry " + host_ + " sent no token");
}

} // namespace Cofferly
