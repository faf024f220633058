/*
 * Serves AWS credentials over a minimal HTTP endpoint, with the work split between one socket
 * thread and a small reply pool. An accepted socket becomes a Connection, which collects bytes
 * until the head is complete, then posts response() to the pool and gets the finished text posted
 * back for writing. response() picks the route, checks the token and, for the two credential
 * routes, goes through credentials(), where a cache and a shared future let simultaneous requests
 * share one resolution. Socket state needs no lock because it stays on its thread; the cache, the
 * callback and the port are guarded by mutex_.
 */
#include "app/aws/AWSCredentialProxyHelper.h"

#include "app/aws/AWSDateCoding.h"
#include "app/base/JsonWriter.h"
#include "app/base/UnicodeText.h"
#include "app/base/Utf8.h"

#include <asio.hpp>
#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <list>
#include <thread>
#include <unistd.h>

namespace pallinor {

namespace {

// A request that reaches this size without an empty line counts as complete and is answered from
// what it holds.
constexpr std::size_t requestLimit = 65'536;
// At most four replies are computed at once; further ones queue in the pool, while the socket
// thread keeps accepting and reading.
constexpr std::size_t replyThreads = 4;

// Where a request's head ends: behind its first empty line (CRLF CRLF, or LF LF from a peer that ends its lines in
// line feeds only); nothing while that has not arrived.
std::optional<std::size_t> headEnd(std::string_view request) {
    // For "GET / HTTP/1.1" followed by CRLF CRLF the match is at 14 and the head ends at 18, so
    // the empty line belongs to the head.
    const std::size_t crlf = request.find("\r\n\r\n");
    const std::size_t lf = request.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) {
        return std::nullopt;
    }
    // npos is the largest size_t, so min picks whichever ending was found. The offset is added
    // only to a real match, since npos + 4 would wrap round to 3 and win.
    return std::min(crlf == std::string_view::npos ? crlf : crlf + 4, lf == std::string_view::npos ? lf : lf + 2);
}

bool requestComplete(const std::string& request) {
    return request.size() >= requestLimit || headEnd(request).has_value();
}

// Gives at least one element, even for empty text, which is why response() may call front()
// unchecked. A text that ends in CRLF yields a final empty string.
std::vector<std::string> splitAtCRLF(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// Takes the second word of the request line; runs of spaces count as one, so "GET  /health
// HTTP/1.1" still gives "/health". With fewer than two words the result is "/", which response()
// answers with 404. A query string stays part of the path.
std::string pathOf(const std::string& firstLine) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < firstLine.size()) {
        const std::size_t end = firstLine.find(' ', at);
        const std::size_t stop = end == std::string::npos ? firstLine.size() : end;
        if (stop > at) {
            pieces.push_back(firstLine.substr(at, stop - at));
        }
        at = stop + 1;
    }
    return pieces.size() >= 2 ? pieces[1] : "/";
}

Json errorBody(const std::string& text) {
    return ObjectWriter().set("error", text).take();
}

} // namespace

namespace {

// Declared ahead so that Server can hold the list. A std::list keeps the other iterators valid
// when one entry is erased, and each connection relies on that for its stored place.
class Connection;
// The connections whose request is still being read, oldest first; used on the socket thread only.
using ReadingConnections = std::list<std::shared_ptr<Connection>>;

} // namespace

// Members are destroyed from the bottom up, so the acceptor, like the connections, goes before
// `io`. After start() the acceptor and the list belong to the socket thread, while `port` is read
// and written under the helper's mutex_.
struct AWSCredentialProxyHelper::Server {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor{io};
    asio::thread_pool replies{replyThreads};
    ConnectionLimits limits;
    ReadingConnections reading; // after `io`: the connections go before the context their sockets use
    std::optional<std::uint16_t> port;
    std::jthread thread;
};

namespace {

// One accepted connection: read one request, hand it to the reply pool, write the reply, close. While it is read
// it sits in the server's list of reading connections, from which the oldest is closed when there are too many.
// Every member is used on the socket thread only, except `request`, which the pool reads once reading is over.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::ip::tcp::socket socket, AWSCredentialProxyHelper& helper, asio::io_context& io,
               asio::thread_pool& replies, ReadingConnections& reading)
        : socket_(std::move(socket))
        , deadline_(io)
        , helper_(helper)
        , io_(io)
        , replies_(replies)
        , reading_(reading) {}

    // The head must be complete within `deadline` of now, however slowly its bytes come.
    void begin(std::chrono::milliseconds deadline) {
        // shared_from_this() needs an owning shared_ptr, so this cannot move into the constructor.
        // Appending at the back keeps the oldest connection at the front, where acceptNext() looks
        // for the one to drop.
        place_ = reading_.insert(reading_.end(), shared_from_this());
        // Set once and not renewed by later reads, so a peer sending one byte a second is still
        // answered when the deadline passes.
        deadline_.expires_after(deadline);
        // Cancelling the timer also runs this handler, but with an error, so only a real expiry
        // answers. An expiry already queued when the timer is cancelled is caught by answered_.
        deadline_.async_wait([self = shared_from_this()](std::error_code error) {
            if (!error) {
                self->answer();
            }
        });
        read();
    }

    // Closes a connection still being read, without a reply.
    void drop() {
        if (answered_) {
            return;
        }
        answered_ = true;
        const std::shared_ptr<Connection> self = shared_from_this(); // the list may hold the last reference
        leaveReading();
        std::error_code ignored;
        // Closing ends the outstanding read with an error; its handler then finds answered_ set
        // and does nothing more.
        socket_.close(ignored);
    }

private:
    // One read is outstanding at a time, so chunk_ is not overwritten before onRead() has copied
    // it. The captured pointer keeps the buffer alive until the handler has run.
    void read() {
        socket_.async_read_some(
            asio::buffer(chunk_),
            [self = shared_from_this()](std::error_code error, std::size_t count) { self->onRead(error, count); });
    }

    void onRead(std::error_code error, std::size_t count) {
        // After a deadline the pending read can still deliver bytes while the pool is reading
        // request_. Returning before the append keeps the string unchanged, so no lock is needed.
        if (answered_) {
            return;
        }
        if (error) { // the peer's half-close, or a failed read: answer what arrived
            answer();
            return;
        }
        // The subtraction cannot wrap, because reading stops as soon as the limit is reached. With
        // 65,000 bytes held, a chunk of 4,096 adds only 536.
        request_.append(chunk_.data(), std::min(count, requestLimit - request_.size()));
        if (requestComplete(request_)) {
            answer();
            return;
        }
        read();
    }

    // Erasing releases the list's reference, so callers must hold their own pointer across this
    // call. Clearing place_ makes a second call harmless, as the iterator is dead after the erase.
    void leaveReading() {
        deadline_.cancel();
        if (place_) {
            reading_.erase(*place_);
            place_.reset();
        }
    }

    void answer() {
        if (answered_) {
            return;
        }
        // Set before anything else, so that a late read, the timer or drop() cannot lead to a
        // second reply.
        answered_ = true;
        const std::shared_ptr<Connection> self = shared_from_this(); // the list may hold the last reference
        leaveReading();
        // response() may block until `aws` ends, which would halt every connection if it ran on
        // the socket thread. The reply is posted back to io_ because the socket may be used only
        // there.
        asio::post(replies_, [self] {
            std::string reply = self->helper_.response(self->request_);
            asio::post(self->io_, [self, reply = std::move(reply)]() mutable { self->write(std::move(reply)); });
        });
    }

    void write(std::string reply) {
        // The buffer passed to async_write only points at the text, so the text is kept in a
        // member until the write is done.
        reply_ = std::move(reply);
        // The write's result is ignored: sent or failed, the connection is closed, as its
        // "Connection: close" header announces.
        asio::async_write(socket_, asio::buffer(reply_), [self = shared_from_this()](std::error_code, std::size_t) {
            std::error_code ignored;
            self->socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            self->socket_.close(ignored);
        });
    }

    asio::ip::tcp::socket socket_;
    asio::steady_timer deadline_;
    AWSCredentialProxyHelper& helper_;
    asio::io_context& io_;
    asio::thread_pool& replies_;
    ReadingConnections& reading_;
    // Holds a value exactly while the connection is in the reading list.
    std::optional<ReadingConnections::iterator> place_;
    std::array<char, 4096> chunk_{};
    std::string request_;
    std::string reply_;
    bool answered_ = false;
};

} // namespace

// Accepts one connection after another on the socket thread. Peers that open connections and drip (or send
// nothing) cannot crowd out a real request: past the cap, and whenever the process is out of descriptors, the
// oldest connection still being read is closed to make room.
void AWSCredentialProxyHelper::acceptNext(Server& server) {
    server.acceptor.async_accept([this, &server](std::error_code error, asio::ip::tcp::socket socket) {
        // Closing the acceptor makes the pending accept finish with an error; returning here
        // without a new accept ends the chain.
        if (!server.acceptor.is_open()) {
            return;
        }
        if (!error) {
            // The floor of 1 ensures that front() exists even if the cap is set to 0. drop()
            // leaves the list at once, so with a cap of 256 the 257th connection replaces the
            // first and the count stays at 256.
            if (server.reading.size() >= std::max<std::size_t>(server.limits.maximumConnections, 1)) {
                server.reading.front()->drop();
            }
            std::make_shared<Connection>(std::move(socket), *this, server.io, server.replies, server.reading)
                ->begin(server.limits.requestDeadline);
            acceptNext(server);
            return;
        }
        // no_descriptors is the limit of this process and ENFILE that of the whole system; closing
        // one of our sockets can relieve either.
        const bool outOfDescriptors =
            error == asio::error::no_descriptors || error == asio::error_code(ENFILE, asio::system_category());
        if (outOfDescriptors && !server.reading.empty()) {
            server.reading.front()->drop();
            acceptNext(server);
            return;
        }
        // Nothing to close: wait a moment instead of spinning on the same error.
        auto pause = std::make_shared<asio::steady_timer>(server.io, std::chrono::milliseconds(50));
        // The handler holds the timer's own pointer, since destroying the timer would cancel the
        // wait. The acceptor is checked again because stopListening() may have closed it during
        // the pause.
        pause->async_wait([this, pause, &server](std::error_code) {
            if (server.acceptor.is_open()) {
                acceptNext(server);
            }
        });
    });
}

AWSCredentialProxyHelper::AWSCredentialProxyHelper(UUID id, std::string token, AWSTokenMetadata tokenMetadata,
                                                   AWSCLIResolver resolver, std::string profile, std::string region,
                                                   std::string tokenPath, std::optional<AWSIdentity> identity,
                                                   std::string listenAddress, Clock clock)
    : id_(id)
    , profile_(std::move(profile))
    , region_(std::move(region))
    , tokenPath_(std::move(tokenPath))
    , token_(std::move(token))
    , tokenMetadata_(std::move(tokenMetadata))
    , resolver_(std::move(resolver))
    , identity_(std::move(identity))
    , listenAddress_(std::move(listenAddress))
    , clock_(std::move(clock))
    , server_(std::make_unique<Server>()) {}

// The order matters. The stop request ends a running `aws`, so the pool is not held up by it; the
// socket thread is joined next, after which no connection can post new work; only then is the pool
// joined. The thread is not joinable if start() was not called or failed.
AWSCredentialProxyHelper::~AWSCredentialProxyHelper() {
    stopListening();
    server_->io.stop();
    if (server_->thread.joinable()) {
        server_->thread.join();
    }
    server_->replies.join();
}

void AWSCredentialProxyHelper::start() {
    Server& server = *server_;
    // Port 0 lets the system choose a free port, which is read back once the listener exists.
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4(listenAddress_), 0);
    try {
        server.acceptor.open(endpoint.protocol());
        server.acceptor.bind(endpoint);
        server.acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::system_error&) {
        // Closing through the error-code overload keeps a second failure from replacing the
        // exception being rethrown.
        std::error_code ignored;
        server.acceptor.close(ignored);
        throw;
    }
    {
        const std::lock_guard lock(mutex_);
        server.port = server.acceptor.local_endpoint().port();
    }
    // The first accept must be pending before the thread starts, because run() returns at once
    // when the context has no work.
    acceptNext(server);
    server.thread = std::jthread([&server] { server.io.run(); });
}

void AWSCredentialProxyHelper::stopListening() {
    // A stop request cannot be withdrawn: a resolution started later on this helper receives a
    // token that is already stopped. Cached credentials do not depend on it.
    stopResolving_.request_stop();
    Server& server = *server_;
    // Posted rather than closed here, because the caller may be on another thread and the acceptor
    // belongs to the socket thread.
    asio::post(server.io, [&server] {
        std::error_code ignored;
        server.acceptor.close(ignored);
    });
}

void AWSCredentialProxyHelper::setConnectionLimits(ConnectionLimits limits) {
    // Written without a lock, which is why it has to happen before the socket thread starts
    // reading the limits.
    server_->limits = limits;
}

std::optional<std::uint16_t> AWSCredentialProxyHelper::port() const {
    const std::lock_guard lock(mutex_);
    return server_->port;
}

void AWSCredentialProxyHelper::setOnRequest(RequestCallback callback) {
    const std::lock_guard lock(mutex_);
    onRequest_ = std::move(callback);
}

std::string AWSCredentialProxyHelper::response(std::string_view request) {
    // What follows the head (a body, or bytes of any kind in the same read) plays no part.
    const std::string_view head = request.substr(0, headEnd(request).value_or(request.size()));
    // A head that is not valid UTF-8 becomes empty text, whose path is "/", and so ends as a 404.
    const std::string text = isValidUtf8(head) ? std::string(head) : std::string();
    const std::vector<std::string> lines = splitAtCRLF(text);
    const std::string path = pathOf(lines.front());
    // Paths must match exactly, and an unknown one gets its 404 before the token is looked at;
    // every known route needs the token.
    const bool credentialRoute = path == "/credentials" || path == "/credential-process";
    if (!credentialRoute && path != "/health" && path != "/identity" && path != "/version") {
        return jsonResponse(404, errorBody("not found"));
    }
    if (!isAuthorized(lines)) {
        return jsonResponse(401, errorBody("unauthorized"));
    }
    if (path == "/health") {
        return jsonResponse(200,
                            ObjectWriter().set("status", "ok").set("profile", profile_).set("region", region_).take());
    }
    if (path == "/identity") {
        return jsonResponse(200, identityBody());
    }
    if (path == "/version") {
        return jsonResponse(200, ObjectWriter()
                                     .set("name", "aws-credential-proxy-helper")
                                     .set("version", "1.0.0")
                                     .set("protocolVersion", 1)
                                     .take());
    }
    try {
        const AWSCredentialSet set = credentials();
        RequestCallback callback;
        {
            // The callback is copied out so that it runs without mutex_ held and may itself call
            // members that lock it.
            const std::lock_guard lock(mutex_);
            callback = onRequest_;
        }
        if (callback) {
            callback(clock_(), set.expiration);
        }
        return jsonResponse(200, path == "/credentials" ? credentialBody(set) : credentialProcessBody(set));
    } catch (const std::exception& error) {
        return jsonResponse(503, errorBody(error.what()));
    }
}

bool AWSCredentialProxyHelper::isAuthorized(const std::vector<std::string>& lines) const {
    // The grant ends at expiresAt itself: a request at exactly that instant is refused.
    if (!(clock_() < tokenMetadata_.expiresAt)) {
        return false;
    }
    // The first Authorization line decides, and later ones are not considered. Only the name is
    // matched without regard to case; the value comes from the original line, as the token is
    // case-sensitive, and is compared whole, with no scheme word removed.
    for (const std::string& line : lines) {
        if (!lowercased(line).starts_with("authorization:")) {
            continue;
        }
        const std::string value = trimmingWhitespaceAndNewlines(std::string_view(line).substr(line.find(':') + 1));
        // CRYPTO_memcmp reads token_.size() bytes from both sides, so the lengths must be found
        // equal first.
        return value.size() == token_.size() && CRYPTO_memcmp(value.data(), token_.data(), token_.size()) == 0;
    }
    return false;
}

// The first caller to miss the cache stores a shared future, becomes the resolver and runs `aws`
// without the lock; callers arriving meanwhile wait on the same future. All of them get the same
// set or the same exception.
AWSCredentialSet AWSCredentialProxyHelper::credentials() {
    std::promise<AWSCredentialSet> promise;
    std::shared_future<AWSCredentialSet> pending;
    bool runsResolution = false;
    {
        const std::lock_guard lock(mutex_);
        if (cachedCredentials_ && cachedCredentials_->isUsable(clock_())) {
            return *cachedCredentials_;
        }
        if (!resolutionInFlight_) {
            resolutionInFlight_ = promise.get_future().share();
            runsResolution = true;
        }
        // Each caller takes its own copy, because the member is reset before the result is
        // delivered.
        pending = *resolutionInFlight_;
    }
    if (runsResolution) {
        try {
            AWSCredentialSet set = resolver_.resolveCredentials(profile_, stopResolving_.get_token());
            {
                const std::lock_guard lock(mutex_);
                // The cache is filled and the run cleared under one lock, so a new caller sees
                // either the run or its result and does not start a needless second one.
                cachedCredentials_ = set;
                resolutionInFlight_.reset();
            }
            promise.set_value(std::move(set));
        } catch (...) {
            {
                const std::lock_guard lock(mutex_);
                // Failures are not cached: those already waiting receive this exception, and the
                // next call tries again.
                resolutionInFlight_.reset();
            }
            promise.set_exception(std::current_exception());
        }
    }
    return pending.get();
}

Json AWSCredentialProxyHelper::identityBody() const {
    std::optional<Date> expiration;
    {
        const std::lock_guard lock(mutex_);
        // Reports only what the cache holds and starts no resolution, so credentialExpiration is
        // absent until credentials have been fetched once.
        if (cachedCredentials_) {
            expiration = cachedCredentials_->expiration;
        }
    }
    ObjectWriter writer;
    writer.set("status", "ok").set("resolver", "cli").set("profile", profile_).set("region", region_);
    if (identity_) {
        writer.set("accountId", identity_->accountId).set("arn", identity_->arn);
    }
    if (expiration) {
        writer.set("credentialExpiration", awsTimestamp(*expiration));
    }
    return writer.set("helperPid", static_cast<std::int64_t>(::getpid())).take();
}

Json AWSCredentialProxyHelper::credentialBody(const AWSCredentialSet& set) {
    ObjectWriter writer;
    writer.set("AccessKeyId", set.accessKeyId).set("SecretAccessKey", set.secretAccessKey);
    // The session token is named "Token" here but "SessionToken" in credentialProcessBody(), which
    // also carries a Version; the two shapes serve different kinds of AWS client and are not
    // interchangeable.
    writer.setOptional("Token", set.sessionToken);
    if (set.expiration) {
        writer.set("Expiration", awsTimestamp(*set.expiration));
    }
    return writer.take();
}

Json AWSCredentialProxyHelper::credentialProcessBody(const AWSCredentialSet& set) {
    ObjectWriter writer;
    writer.set("Version", 1).set("AccessKeyId", set.accessKeyId).set("SecretAccessKey", set.secretAccessKey);
    writer.setOptional("SessionToken", set.sessionToken);
    if (set.expiration) {
        writer.set("Expiration", awsTimestamp(*set.expiration));
    }
    return writer.take();
}

std::string AWSCredentialProxyHelper::jsonResponse(int status, const Json& body) {
    const std::string bytes = encodeSortedCompactJSONEscapingSlashes(body);
    // Any status not listed here is labelled "Service Unavailable", so a new status needs its own
    // branch.
    const char* reason = status == 200   ? "OK"
                         : status == 404 ? "Not Found"
                         : status == 401 ? "Unauthorized"
                                         : "Service Unavailable";
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    reply += "Content-Type: application/json\r\n";
    // Counts the encoded bytes, not characters, so the JSON must be encoded before the headers are
    // built.
    reply += "Content-Length: " + std::to_string(bytes.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += bytes;
    return reply;
}

} // namespace pallinor
