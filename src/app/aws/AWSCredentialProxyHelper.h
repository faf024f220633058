// AWSCredentialProxyHelper: the small HTTP/1.1 server behind one credential grant. It listens on TCP at the
// given IPv4 address (all interfaces in the application, so containers reach it through their gateway) on a
// port the system picks, and answers each connection with one JSON reply, then closes it. The credential
// routes hand out the grant's profile credentials, resolved through the `aws` command line and cached until
// five minutes before they expire; misses that arrive together run one `aws` process.
// Threads: one thread owns the sockets (accepting, reading, writing); replies are computed on a small pool of
// its own, so a slow `aws` run holds only the connections that wait for it. A request is read until the end of
// its head, 65,536 bytes, the peer's half-close or 5 seconds from the connection, and answered as its head says
// (bytes after it play no part). At most 256 connections are read at once: past that, and whenever the process
// runs out of descriptors, the oldest still being read is closed unanswered, so that peers that drip or stay
// silent cannot crowd out a real request. Every member may be called from any thread. stopListening() and the
// destructor stop accepting and kill a running `aws`; the destructor joins every thread. Nothing is logged; the token
// is compared in constant time and never stored elsewhere.
//   AWSCredentialProxyHelper helper(id, token, metadata, resolver, "dev", "eu-west-1", tokenPath, identity);
//   helper.start();                     // throws std::system_error when it cannot listen
//   const std::uint16_t port = *helper.port();
#pragma once

#include "app/aws/AWSCLIResolver.h"
#include "app/aws/AWSRecords.h"
#include "app/base/Json.h"
#include "app/base/UUID.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class AWSCredentialProxyHelper {
public:
    // Called on a reply thread after each credential hand-out: the request's time and the expiry of what was sent.
    using RequestCallback = std::function<void(Date requestedAt, std::optional<Date> credentialExpiration)>;
    using Clock = std::function<Date()>;

    struct ConnectionLimits {
        // From the connection to the end of the request's head; then what arrived is answered.
        std::chrono::milliseconds requestDeadline{5'000};
        // Connections being read at once; a new one past this closes the oldest.
        std::size_t maximumConnections = 256;
    };

    AWSCredentialProxyHelper(UUID id, std::string token, AWSTokenMetadata tokenMetadata, AWSCLIResolver resolver,
                             std::string profile, std::string region, std::string tokenPath,
                             std::optional<AWSIdentity> identity, std::string listenAddress = "0.0.0.0",
                             Clock clock = &Date::now);
    ~AWSCredentialProxyHelper();
    AWSCredentialProxyHelper(const AWSCredentialProxyHelper&) = delete;
    AWSCredentialProxyHelper& operator=(const AWSCredentialProxyHelper&) = delete;

    // Call before start(); the defaults above serve the application.
    void setConnectionLimits(ConnectionLimits limits);
    // Returns once the listener accepts connections; throws std::system_error when it cannot be made.
    void start();
    // Stops accepting and kills a running `aws`; connections already read still get their reply.
    void stopListening();
    std::optional<std::uint16_t> port() const;
    void setOnRequest(RequestCallback callback);

    const UUID& id() const { return id_; }
    const std::string& profile() const { return profile_; }
    const std::string& region() const { return region_; }
    const std::string& tokenPath() const { return tokenPath_; }

    // The complete reply (status line, headers, body) to the bytes of one request. Blocks while credentials are
    // resolved; never throws.
    std::string response(std::string_view request);
    bool isAuthorized(const std::vector<std::string>& lines) const;
    Json identityBody() const;
    static Json credentialBody(const AWSCredentialSet& set);
    static Json credentialProcessBody(const AWSCredentialSet& set);
    static std::string jsonResponse(int status, const Json& body);

private:
    struct Server;

    AWSCredentialSet credentials();
    void acceptNext(Server& server);

    UUID id_;
    std::string profile_;
    std::string region_;
    std::string tokenPath_;
    std::string token_;
    AWSTokenMetadata tokenMetadata_;
    AWSCLIResolver resolver_;
    std::optional<AWSIdentity> identity_;
    std::string listenAddress_;
    Clock clock_;

    mutable std::mutex mutex_; // guards the callback, the cache and the run in flight
    RequestCallback onRequest_;
    std::optional<AWSCredentialSet> cachedCredentials_;
    std::optional<std::shared_future<AWSCredentialSet>> resolutionInFlight_;
    std::stop_source stopResolving_;

    std::unique_ptr<Server> server_; // last: its threads are joined before the members above go
};

} // namespace pallinor
