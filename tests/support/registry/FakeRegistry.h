// FakeRegistry: a loopback OCI registry (cpp-httplib) for what Debian's docker-registry cannot show: the
// referrers interface with or without its filter, Bearer and Basic challenges, content that does not match its
// digest, endless content, and blobs that redirect to another loopback port. It serves what a test puts in it
// and records every request with its Authorization header. Stopped and joined in the destructor.
//   FakeRegistry registry;
//   const OCIDescriptor manifest = registry.putManifest("pallinor/app", "1", OCIMediaTypes::manifest, text);
//   registry.requireBearer(RegistryAuthentication{"octo", "s3cret"});
#pragma once

#include "Cofferly/OCIDescriptor.h"
#include "Cofferly/Registry/RegistryAuthentication.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace pallinor::test {

class FakeRegistry {
public:
    struct Request {
        std::string method;
        std::string path; // with the query
        std::string authorization;
    };
    enum class Referrers { absent, filtering, ignoringFilter };

    FakeRegistry();
    ~FakeRegistry();
    FakeRegistry(const FakeRegistry&) = delete;
    FakeRegistry& operator=(const FakeRegistry&) = delete;

    // "127.0.0.1:<port>"
    const std::string& host() const { return host_; }

    // Served under its digest and, when given, a tag.
    Cofferly::OCIDescriptor putManifest(const std::string& name, const std::optional<std::string>& tag,
                                        const std::string& mediaType, const std::string& content);
    Cofferly::OCIDescriptor putBlob(const std::string& name, const std::string& content,
                                    const std::string& mediaType = "application/octet-stream");
    // The digest is served with other bytes of the same length.
    void corrupt(const std::string& digest);
    // The blob is served as `bytes` bytes without end in sight (chunked, no length).
    void makeEndless(const std::string& digest, std::uint64_t bytes);
    // Blob requests answer 307 to the same path on the other registry.
    void redirectBlobsTo(const FakeRegistry& other);

    // HEAD of a manifest answers without Docker-Content-Digest, as some registries do.
    void setHeadWithoutDigest(bool without) { headWithoutDigest_ = without; }
    // The manifests that name a subject are listed by /v2/<name>/referrers/<digest> as the mode says.
    void setReferrers(Referrers mode) { referrers_ = mode; }
    // Challenges with Bearer: the token service on this server gives a token to the login (or to anyone without
    // one), and only that token opens the /v2/ routes. Basic: the /v2/ routes want the login itself.
    void requireBearer(std::optional<Cofferly::RegistryAuthentication> login);
    void requireBasic(Cofferly::RegistryAuthentication login);

    std::vector<Request> requests() const;
    // The bytes the endless content provider wrote before the client stopped reading.
    std::uint64_t endlessBytesWritten() const { return endlessWritten_; }

private:
    struct Content {
        std::string bytes;
        std::string mediaType;
        std::optional<std::string> subjectDigest;
        std::optional<std::string> artifactType;
    };
    enum class Login { none, bearer, basic };

    bool authorized(const std::string& authorization) const;

    std::unique_ptr<httplib::Server> server_;
    std::string host_;
    std::string tokenRealm_;
    mutable std::mutex mutex_;
    std::map<std::string, Content> content_;       // "name@digest"
    std::map<std::string, std::string> tags_;      // "name:tag" to digest
    std::map<std::string, std::uint64_t> endless_; // digest to bytes
    std::vector<Request> requests_;
    std::optional<std::string> redirectHost_;
    Login login_ = Login::none;
    std::optional<Cofferly::RegistryAuthentication> credentials_;
    std::string token_ = "fake-registry-token";
    std::atomic<Referrers> referrers_{Referrers::filtering};
    std::atomic<bool> headWithoutDigest_{false};
    std::atomic<std::uint64_t> endlessWritten_{0};
    std::thread thread_;
};

} // namespace pallinor::test
