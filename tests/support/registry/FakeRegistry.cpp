/*
 * Serves manifests, blobs, referrer lists and tokens over HTTP from maps in memory. A request
 * first passes the pre-routing handler, which records it and checks its login, and then reaches
 * the route that looks the content up. Manifests and blobs share one map keyed by name and digest,
 * and tags are a second map that leads into it. The server runs on its own thread while the test
 * changes the maps and modes, so both sides take the mutex or use atomics. Handlers must be
 * registered before that thread starts.
 */
#include "support/registry/FakeRegistry.h"

#include "Cofferly/ContentDigest.h"
#include "Cofferly/OCIMediaTypes.h"

#include "app/base/Base64.h"
#include "app/base/Json.h"
#include "support/ServeOnThread.h"

#include <httplib.h>


namespace pallinor::test {

using Cofferly::OCIDescriptor;

namespace {

std::string basic(const Cofferly::RegistryAuthentication& login) {
    const std::string pair = login.username + ":" + login.password;
    return "Basic " + encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(pair.data()), pair.size()));
}

} // namespace

FakeRegistry::FakeRegistry()
    : server_(std::make_unique<httplib::Server>()) {
    // Binding comes before serving because the port is chosen here, and both the host and the
    // token address sent in challenges are built from it.
    const int port = server_->bind_to_any_port("127.0.0.1");
    host_ = "127.0.0.1:" + std::to_string(port);
    tokenRealm_ = "http://" + host_ + "/token";

    // Runs ahead of the routes for each request, so refused requests are recorded too. Its lock
    // ends with the handler; the routes lock the same non-recursive mutex afterwards and would
    // otherwise hang.
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        std::string path = request.path;
        if (!request.params.empty()) {
            std::string query;
            // httplib has already split off and decoded the query, so it is put together again
            // from the parsed parameters: one parameter artifactType with value x is recorded as
            // "?artifactType=x". Escapes the client sent do not show in the record.
            for (const auto& [key, value] : request.params) {
                query += (query.empty() ? "?" : "&") + key + "=" + value;
            }
            path += query;
        }
        const std::string authorization = request.get_header_value("Authorization");
        const std::lock_guard lock(mutex_);
        requests_.push_back({request.method, path, authorization});
        // Only /v2/ paths are guarded. The token route has to stay open, since a client asks it
        // for the token it does not have yet. Unhandled passes the request on to the routes;
        // Handled sends the 401 as it stands.
        if (!request.path.starts_with("/v2/") || authorized(authorization)) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        response.status = 401;
        response.set_header("WWW-Authenticate", login_ == Login::bearer
                                                    ? "Bearer realm=\"" + tokenRealm_ + "\",service=\"fake-registry\""
                                                    : std::string("Basic realm=\"fake-registry\""));
        response.set_content(R"({"errors":[{"code":"UNAUTHORIZED"}]})", "application/json");
        return httplib::Server::HandlerResponse::Handled;
    });

    server_->Get("/token", [this](const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard lock(mutex_);
        // Without stored credentials the token goes to whoever asks. With them, the request must
        // carry exactly the Basic header that basic() builds from the login.
        if (credentials_ && request.get_header_value("Authorization") != basic(*credentials_)) {
            response.status = 401;
            return;
        }
        // Token services answer "token" or, in the OAuth form, "access_token": anonymous tokens come in the
        // first, logins in the second, so both are read.
        const Json body = credentials_ ? Json{{"access_token", token_}} : Json{{"token", token_}};
        response.set_content(dumpJson(body), "application/json");
    });

    // The first group is greedy and takes names with slashes: /v2/pallinor/app/manifests/1 gives
    // "pallinor/app" and "1". The tag lookup "pallinor/app:1" swaps the reference for a digest; a
    // reference that is no known tag is tried as a digest unchanged, and an unknown one ends in
    // the 404. httplib sends HEAD requests through Get routes as well.
    server_->Get(R"(/v2/(.+)/manifests/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard lock(mutex_);
        const std::string name = request.matches[1];
        std::string reference = request.matches[2];
        if (const auto tagged = tags_.find(name + ":" + reference); tagged != tags_.end()) {
            reference = tagged->second;
        }
        const auto found = content_.find(name + "@" + reference);
        if (found == content_.end()) {
            response.status = 404;
            response.set_content(R"({"errors":[{"code":"MANIFEST_UNKNOWN"}]})", "application/json");
            return;
        }
        if (request.method != "HEAD" || !headWithoutDigest_) {
            // The reference is a digest by now, taken from the key and not computed from the
            // bytes, so corrupted content still goes out under its old digest.
            response.set_header("Docker-Content-Digest", reference);
        }
        response.set_content(found->second.bytes, found->second.mediaType);
    });

    server_->Get(R"(/v2/(.+)/blobs/(sha256:[a-f0-9]{64}))",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     const std::lock_guard lock(mutex_);
                     const std::string digest = request.matches[2];
                     // The redirect wins over endless and stored content, so a blob need not exist
                     // here, but the other registry must hold it under the same name.
                     if (redirectHost_) {
                         response.set_redirect("http://" + *redirectHost_ + request.path, 307);
                         return;
                     }
                     if (const auto endless = endless_.find(digest); endless != endless_.end()) {
                         const std::uint64_t total = endless->second;
                         // The provider runs after this handler has returned and released the
                         // lock, which is why it captures total by value and counts in an atomic.
                         // Chunks are always 64 KiB, so the total is rounded up: for 100000 bytes
                         // it writes at offsets 0 and 65536 and finishes at 131072. A failed
                         // write, as when the client hangs up, returns false and stops the
                         // transfer uncounted.
                         response.set_chunked_content_provider(
                             "application/octet-stream", [this, total](std::size_t offset, httplib::DataSink& sink) {
                                 if (offset >= total) {
                                     sink.done();
                                     return true;
                                 }
                                 const std::string chunk(64 * 1024, 'x');
                                 if (!sink.write(chunk.data(), chunk.size())) {
                                     return false;
                                 }
                                 endlessWritten_ += chunk.size();
                                 return true;
                             });
                         return;
                     }
                     const auto found = content_.find(std::string(request.matches[1]) + "@" + digest);
                     if (found == content_.end()) {
                         response.status = 404;
                         return;
                     }
                     response.set_content(found->second.bytes, found->second.mediaType);
                 });

    server_->Get(R"(/v2/(.+)/referrers/(sha256:[a-f0-9]{64}))",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     const Referrers mode = referrers_;
                     if (mode == Referrers::absent) {
                         response.status = 404;
                         return;
                     }
                     const std::lock_guard lock(mutex_);
                     const std::string prefix = std::string(request.matches[1]) + "@";
                     const std::string artifactType = request.get_param_value("artifactType");
                     // A request without the parameter gets the full list and no filter header,
                     // even in filtering mode.
                     const bool filter = mode == Referrers::filtering && !artifactType.empty();
                     Json manifests = Json::array();
                     for (const auto& [key, content] : content_) {
                         // An empty subjectDigest never equals the requested digest, so blobs and
                         // manifests without a subject drop out here. The prefix limits the list
                         // to one repository, and cutting it off the key leaves the digest.
                         if (!key.starts_with(prefix) || content.subjectDigest != std::string(request.matches[2]) ||
                             (filter && content.artifactType != artifactType)) {
                             continue;
                         }
                         Json entry = {{"mediaType", content.mediaType},
                                       {"digest", key.substr(prefix.size())},
                                       {"size", content.bytes.size()}};
                         if (content.artifactType) {
                             entry["artifactType"] = *content.artifactType;
                         }
                         manifests.push_back(entry);
                     }
                     if (filter) {
                         // This header tells the client that the list is already filtered; in
                         // ignoringFilter mode it is missing and the client has to filter for
                         // itself.
                         response.set_header("OCI-Filters-Applied", "artifactType");
                     }
                     const Json index = {
                         {"schemaVersion", 2}, {"mediaType", Cofferly::OCIMediaTypes::index}, {"manifests", manifests}};
                     response.set_content(dumpJson(index), Cofferly::OCIMediaTypes::index);
                 });

    thread_ = test::serveOnThread(*server_);
}

FakeRegistry::~FakeRegistry() {
    // stop() has to come first, since it makes the serving thread's listen call return; join would
    // otherwise wait forever. The join then keeps the server and maps alive until no handler uses
    // them.
    server_->stop();
    thread_.join();
}

OCIDescriptor FakeRegistry::putManifest(const std::string& name, const std::optional<std::string>& tag,
                                        const std::string& mediaType, const std::string& content) {
    const std::string digest = Cofferly::contentDigest(content);
    Content stored{content, mediaType, std::nullopt, std::nullopt};
    // Parsing happens before the lock is taken and before anything is stored, so the content must
    // be JSON.
    const Json document = parseJson(content);
    if (document.contains("subject")) {
        stored.subjectDigest = document["subject"]["digest"].get<std::string>();
    }
    if (document.contains("artifactType")) {
        stored.artifactType = document["artifactType"].get<std::string>();
    } else if (document.contains("config")) {
        // Without an artifactType of its own, a manifest is listed under its config's media type,
        // as the OCI referrers rules have it.
        stored.artifactType = document["config"]["mediaType"].get<std::string>();
    }
    const std::lock_guard lock(mutex_);
    content_[name + "@" + digest] = stored;
    // Putting another manifest under the same tag moves the tag; the earlier manifest stays
    // reachable by digest.
    if (tag) {
        tags_[name + ":" + *tag] = digest;
    }
    return OCIDescriptor{mediaType, digest, static_cast<std::int64_t>(content.size())};
}

OCIDescriptor FakeRegistry::putBlob(const std::string& name, const std::string& content, const std::string& mediaType) {
    const std::string digest = Cofferly::contentDigest(content);
    const std::lock_guard lock(mutex_);
    content_[name + "@" + digest] = Content{content, mediaType, std::nullopt, std::nullopt};
    return OCIDescriptor{mediaType, digest, static_cast<std::int64_t>(content.size())};
}

void FakeRegistry::corrupt(const std::string& digest) {
    const std::lock_guard lock(mutex_);
    // Flips the lowest bit of the first byte under every name that holds the digest, so '{' (0x7B)
    // becomes 'z' (0x7A). The key stays, which is what makes bytes and digest disagree. A second
    // call flips the bit back, and empty content is left alone.
    for (auto& [key, content] : content_) {
        if (key.ends_with("@" + digest) && !content.bytes.empty()) {
            content.bytes[0] = static_cast<char>(content.bytes[0] ^ 0x01);
        }
    }
}

void FakeRegistry::makeEndless(const std::string& digest, std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    endless_[digest] = bytes;
}

void FakeRegistry::redirectBlobsTo(const FakeRegistry& other) {
    const std::lock_guard lock(mutex_);
    redirectHost_ = other.host();
}

void FakeRegistry::requireBearer(std::optional<Cofferly::RegistryAuthentication> login) {
    const std::lock_guard lock(mutex_);
    // Replaces the earlier mode and login as a pair under one lock, so no request sees the new
    // mode with the old credentials.
    login_ = Login::bearer;
    credentials_ = std::move(login);
}

void FakeRegistry::requireBasic(Cofferly::RegistryAuthentication login) {
    const std::lock_guard lock(mutex_);
    login_ = Login::basic;
    credentials_ = std::move(login);
}

std::vector<FakeRegistry::Request> FakeRegistry::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

// The caller must hold mutex_, since the mode and login are read here and the mutex cannot be
// locked twice. The whole header is compared, so the scheme's letter case counts too.
bool FakeRegistry::authorized(const std::string& authorization) const {
    switch (login_) {
    case Login::none:
        return true;
    case Login::bearer:
        return authorization == "Bearer " + token_;
    case Login::basic:
        return credentials_ && authorization == basic(*credentials_);
    }
    return false;
}

} // namespace pallinor::test
