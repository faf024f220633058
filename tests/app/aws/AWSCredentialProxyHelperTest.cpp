/*
 * Checks the credential server inside one grant, first through `response`, which maps a raw
 * request to raw reply bytes, and then over real sockets. The fixture joins a fake AWS command, a
 * clock the test can move and the helper, so that caching and expiry can be tested without
 * waiting. A request is first matched to a route, then its token is checked, and only the
 * credential routes go on to the cache or the command. The socket tests set any limits before
 * `start`, then read the port and connect. They cover split, silent, slow and excess connections,
 * and end with the real AWS client.
 */
#include "app/aws/AWSCredentialProxyHelper.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/CaseName.h"
#include "support/FakeAWSCommand.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pallinor {
namespace {

// 44 characters, the length of a granted token; the "token_prefix_only" case cuts off the last
// one.
const std::string helperToken = "c2VjcmV0LXRva2VuLWZvci10aGUtdGVzdHMtb25seQ==";
// A fixed origin for the fixture's clock, so expiry arithmetic does not depend on when the tests
// run.
const Date start = Date::fromUnixSeconds(1'900'000'000.0);
// Its expiry lies about ten weeks before `start`. A fresh result is handed out all the same, but
// by the five-minute rule tested below it is too old to be served from the cache.
const std::string credentialsOutput = test::credentialProcessOutput("AKIA", "s/1", "t/2", "2030-01-02T03:04:05Z");

// Builds the full expected reply. Tests compare exact bytes, so the order of the header lines
// matters, and the length counts bytes of the body.
std::string reply(int status, const std::string& reason, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The keys come in alphabetical order, slashes are escaped and the expiry gains milliseconds. This
// form has a version and `SessionToken`; the one below names the same value `Token` and has no
// version.
const std::string processBody =
    R"({"AccessKeyId":"AKIA","Expiration":"2030-01-02T03:04:05.000Z","SecretAccessKey":"s\/1","SessionToken":"t\/2","Version":1})";
const std::string credentialsBody =
    R"({"AccessKeyId":"AKIA","Expiration":"2030-01-02T03:04:05.000Z","SecretAccessKey":"s\/1","Token":"t\/2"})";

// Joins a helper with its fake command and its clock. Requests can go straight to `response`, or
// through a socket after `start`.
class ProxyHelperFixture {
public:
    // The token's lifetime counts from `start`: the default is one day, and -1 makes a token that
    // ran out a second before the clock begins.
    explicit ProxyHelperFixture(double expiresAfterSeconds = 86'400, std::optional<AWSIdentity> identity = {})
        : clockSeconds_(std::make_shared<std::atomic<double>>(start.unixSeconds())) {
        // The hash here does not belong to `helperToken`, and requests still pass, so the helper
        // compares against the token it was given.
        const AWSTokenMetadata metadata{"sha256:x",  "dev",
                                        "eu-west-1", "pending-x",
                                        start,       Date::fromUnixSeconds(start.unixSeconds() + expiresAfterSeconds)};
        // The clock function holds its own share of the counter, so the helper can still ask for
        // the time while the fixture is being destroyed.
        helper = std::make_unique<AWSCredentialProxyHelper>(
            UUID::random(), helperToken, metadata, AWSCLIResolver{aws.path(), std::make_shared<RealCLIProcessRunner>()},
            "dev", "eu-west-1", "/tmp/token", std::move(identity), "127.0.0.1",
            [seconds = clockSeconds_] { return Date::fromUnixSeconds(seconds->load()); });
    }
    // Counts from `start`, not from the last call: 240 and then 301 leaves the clock at 301
    // seconds.
    void advance(double seconds) { clockSeconds_->store(start.unixSeconds() + seconds); }

    // Declared before the helper and so destroyed after it; the command exists for as long as the
    // helper could run it.
    test::FakeAWSCommand aws;
    std::unique_ptr<AWSCredentialProxyHelper> helper;

private:
    // Atomic because a helper that listens may read the time on its own threads while the test
    // moves it.
    std::shared_ptr<std::atomic<double>> clockSeconds_;
};

// One raw request and the exact bytes that must answer it.
struct ResponseCase {
    std::string name;
    std::string request;
    std::string reply;
};

class ProxyResponseTest : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ProxyResponseTest, AnswersRawRequestWithExactBytes) {
    // A fixture for each case, so no cached credentials pass from one row to the next.
    ProxyHelperFixture fixture;
    fixture.aws.reply({"configure", "export-credentials"}, credentialsOutput);
    EXPECT_EQ(fixture.helper->response(GetParam().request), GetParam().reply);
}

// An unknown path gives this reply with or without a token, because the route is matched before
// the token is checked.
const std::string notFound = reply(404, "Not Found", R"({"error":"not found"})");
const std::string unauthorized = reply(401, "Unauthorized", R"({"error":"unauthorized"})");

// The header name matches in any case and blanks around its value are cut, but a scheme word makes
// the token wrong, and the first authorization line decides. A path must match exactly, without
// slash or query added. With bare line feeds the request is one single line: its second word still
// names the route, but no authorization line is found, hence 401 and not 404. Bytes that are not
// UTF-8 spoil a request when they are in the head, not after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ProxyResponseTest,
    ::testing::Values(
        ResponseCase{"empty_request", "", notFound},
        ResponseCase{"credential_process",
                     "GET /credential-process HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n",
                     reply(200, "OK", processBody)},
        ResponseCase{"lower_case_header",
                     "GET /credential-process HTTP/1.1\r\nauthorization:" + helperToken + "\r\n\r\n",
                     reply(200, "OK", processBody)},
        ResponseCase{"upper_case_header", "GET /credentials HTTP/1.1\r\nAUTHORIZATION:  " + helperToken + " \r\n\r\n",
                     reply(200, "OK", credentialsBody)},
        ResponseCase{"post_like_get",
                     "POST /credentials HTTP/1.1\r\nHost: x\r\nAuthorization: " + helperToken + "\r\n\r\n",
                     reply(200, "OK", credentialsBody)},
        ResponseCase{"scheme_word", "GET /credentials HTTP/1.1\r\nAuthorization: Bearer " + helperToken + "\r\n\r\n",
                     unauthorized},
        ResponseCase{"first_authorization_decides",
                     "GET /credentials HTTP/1.1\r\nAuthorization: wrong\r\nAuthorization: " + helperToken + "\r\n\r\n",
                     unauthorized},
        ResponseCase{"token_prefix_only",
                     "GET /health HTTP/1.1\r\nAuthorization: " + helperToken.substr(0, 43) + "\r\n\r\n", unauthorized},
        ResponseCase{"no_token", "GET /version HTTP/1.1\r\n\r\n", unauthorized},
        ResponseCase{"trailing_slash", "GET /credentials/ HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n",
                     notFound},
        ResponseCase{"query_part", "GET /credentials?x=1 HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n",
                     notFound},
        ResponseCase{"lf_only_lines", "GET /credentials HTTP/1.1\nAuthorization: " + helperToken + "\n\n",
                     unauthorized},
        ResponseCase{"not_utf8", "GET /credentials \xFF\r\nAuthorization: " + helperToken + "\r\n\r\n", notFound},
        // Only the head is read: what follows it, UTF-8 or not, changes nothing.
        ResponseCase{"no_utf8_after_the_head",
                     "GET /health HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n\xFF\xFE\x80",
                     reply(200, "OK", R"({"profile":"dev","region":"eu-west-1","status":"ok"})")},
        ResponseCase{"no_utf8_after_a_lf_only_head", "GET /health HTTP/1.1\n\n\xFF", unauthorized},
        ResponseCase{"authorization_in_the_body", "GET /health HTTP/1.1\r\n\r\nAuthorization: " + helperToken + "\r\n",
                     unauthorized},
        ResponseCase{"one_word", "GET\r\n\r\n", notFound},
        ResponseCase{
            "version", "GET /version HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n",
            reply(200, "OK", R"({"name":"aws-credential-proxy-helper","protocolVersion":1,"version":"1.0.0"})")},
        ResponseCase{"health", "GET /health HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n",
                     reply(200, "OK", R"({"profile":"dev","region":"eu-west-1","status":"ok"})")}),
    test::CaseName());

TEST(AWSCredentialProxyHelperTest, ExpiredTokenIsRefusedOnEveryAuthorizedRoute) {
    ProxyHelperFixture fixture(-1);
    for (const char* path : {"/credentials", "/credential-process", "/health", "/identity", "/version"}) {
        EXPECT_EQ(fixture.helper->response("GET " + std::string(path) + " HTTP/1.1\r\nAuthorization: " + helperToken +
                                           "\r\n\r\n"),
                  unauthorized)
            << path;
    }
    // Expiry does not change the order of checks: an unknown path is still 404, not 401.
    EXPECT_EQ(fixture.helper->response("GET /other HTTP/1.1\r\n\r\n"), notFound);
    // Refused requests must not start the AWS command, whichever route they name.
    EXPECT_TRUE(fixture.aws.calls().empty());
}

TEST(AWSCredentialProxyHelperTest, FailedCommandGives503WithItsText) {
    ProxyHelperFixture fixture;
    // Standard error holds only blanks, so the resolver's fallback text becomes the error in the
    // reply.
    fixture.aws.reply({"configure"}, "", 1, "  \n");
    EXPECT_EQ(fixture.helper->response("GET /credentials HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n"),
              reply(503, "Service Unavailable", R"({"error":"AWS CLI failed."})"));
}

TEST(AWSCredentialProxyHelperTest, CacheServesUntilFiveMinutesBeforeExpiryAndReportsHandOuts) {
    ProxyHelperFixture fixture(86'400, AWSIdentity{"123", "arn:aws:iam::123:role/a/b", std::nullopt});
    // Expires 600 seconds after `start`. With the margin of 300 seconds, the cache may serve until
    // second 300.
    fixture.aws.reply({"configure"}, test::credentialProcessOutput("AKIA", "s", "t", "2030-03-17T17:56:40Z"));
    // 600 seconds after `start`, which is 2030-03-17T17:46:40Z.
    std::vector<std::optional<Date>> reported;
    // The callback writes to a local vector without a lock, which works because `response` is
    // called directly on this thread.
    fixture.helper->setOnRequest([&](Date, std::optional<Date> expiration) { reported.push_back(expiration); });
    const std::string request = "GET /credential-process HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n";

    const std::string identity =
        fixture.helper->response("GET /identity HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n");
    // Nothing has been fetched yet, so the key is left out; the last check finds it once
    // credentials are cached.
    EXPECT_EQ(identity.find("credentialExpiration"), std::string::npos);
    EXPECT_NE(identity.find(R"("arn":"arn:aws:iam::123:role\/a\/b")"), std::string::npos) << identity;
    // The helper runs inside the test process, so its process id is the test's own.
    EXPECT_NE(identity.find(R"("helperPid":)" + std::to_string(::getpid())), std::string::npos) << identity;

    fixture.helper->response(request);
    // At 240 seconds the credentials have 360 left, more than the margin, so no second command
    // runs.
    fixture.advance(240);
    fixture.helper->response(request);
    EXPECT_EQ(fixture.aws.calls().size(), 1u);
    // At 301 seconds 299 are left, just inside the margin, so the command runs again although the
    // credentials have not expired.
    fixture.advance(301);
    fixture.helper->response(request);
    EXPECT_EQ(fixture.aws.calls().size(), 2u);
    // Three fetches give three reports, the cached one included, while the identity request before
    // them gives none.
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0]->iso8601(Iso8601Fraction::none), "2030-03-17T17:56:40Z");
    EXPECT_NE(fixture.helper->response("GET /identity HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n")
                  .find(R"("credentialExpiration":"2030-03-17T17:56:40.000Z")"),
              std::string::npos);
}

TEST(AWSCredentialProxyHelperTest, IdentityWithoutGrantIdentityHasNoAccount) {
    ProxyHelperFixture fixture;
    const std::string identity =
        fixture.helper->response("GET /identity HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n");
    EXPECT_EQ(identity.find("accountId"), std::string::npos);
    // The quotes are part of the search, so just the key itself matches and not text that happens
    // to contain those letters.
    EXPECT_EQ(identity.find("\"arn\""), std::string::npos);
    EXPECT_NE(identity.find(R"("resolver":"cli")"), std::string::npos);
}

TEST(AWSCredentialProxyHelperTest, MissesThatArriveTogetherRunOneCommand) {
    ProxyHelperFixture fixture;
    // The command takes 800 ms, long enough for all eight requests to arrive while it runs. As its
    // credentials are too old to cache, one single command shows that the waiting requests shared
    // its result.
    fixture.aws.reply({"configure"}, credentialsOutput, 0, "", 800);
    const std::string request = "GET /credentials HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n";
    std::vector<std::future<std::string>> replies;
    for (int index = 0; index < 8; ++index) {
        // The launch policy forces a thread for each request; without it the calls could be put
        // off until `get` and run one after another.
        replies.push_back(std::async(std::launch::async, [&] { return fixture.helper->response(request); }));
    }
    for (std::future<std::string>& each : replies) {
        EXPECT_EQ(each.get(), reply(200, "OK", credentialsBody));
    }
    EXPECT_EQ(fixture.aws.calls().size(), 1u);
}

TEST(AWSCredentialProxyHelperTest, StoppingKillsTheRunningCommand) {
    ProxyHelperFixture fixture;
    // The command would run for a minute, far beyond the 20 seconds waited below, so a reply in
    // that time means it was cut short.
    fixture.aws.reply({"configure"}, credentialsOutput, 0, "", 60'000);
    auto pending = std::async(std::launch::async, [&] {
        return fixture.helper->response("GET /credentials HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n");
    });
    // Waits up to 200 times 25 ms, five seconds, until the command has really started. Stopping
    // earlier would leave no process to kill.
    for (int wait = 0; wait < 200 && fixture.aws.calls().empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(fixture.aws.calls().size(), 1u);
    fixture.helper->stopListening();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(pending.get(), reply(503, "Service Unavailable", R"({"error":"AWS CLI was stopped."})"));
    // Signal 0 sends nothing and just asks whether the process exists. A process that ended but
    // was not waited for would still count, so -1 means killed and collected.
    EXPECT_EQ(::kill(static_cast<pid_t>(fixture.aws.calls()[0].pid), 0), -1);
}

// A blocking loopback client; every call has a receive time-out so a fault cannot hang the test.
class Client {
public:
    // A failed connection is kept in `connected_` instead of failing here, so the test can decide
    // what it means.
    explicit Client(std::uint16_t port) {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // 15 seconds, well above the five idle seconds after which the server answers an
        // unfinished request.
        timeval timeout{15, 0};
        ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(descriptor_); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns writing to a closed connection into an error; otherwise the signal would
    // end the whole test process. The ASSERT leaves this method but not the calling test.
    void send(const std::string& bytes) {
        ASSERT_EQ(::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Ends the sending side only, so the server sees the end of the request while the reply can
    // still come back.
    void halfClose() { ::shutdown(descriptor_, SHUT_WR); }
    // True when a reply or the end of the connection is there to read within `wait`.
    bool readable(std::chrono::milliseconds wait) const {
        pollfd ready{descriptor_, POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(wait.count())) > 0;
    }
    // Reads until the server closes, which each reply announces in its header. A time-out or an
    // error also ends the loop and gives what came so far.
    std::string receiveAll() {
        std::string bytes;
        char buffer[4096];
        for (ssize_t count; (count = ::recv(descriptor_, buffer, sizeof buffer, 0)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }

private:
    int descriptor_ = -1;
    bool connected_ = false;
};

TEST(AWSCredentialProxyHelperSocketTest, ReadsUntilTheHeadersEndAndAnswersHalfClosedPeers) {
    ProxyHelperFixture fixture;
    fixture.helper->start();
    const std::uint16_t port = fixture.helper->port().value();

    Client split(port);
    ASSERT_TRUE(split.connected());
    split.send("GET /version HTTP/1.1\r\n");
    // The pause makes the two parts arrive as separate reads, so the server must keep the first
    // part and wait for the blank line.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    split.send("Authorization: " + helperToken + "\r\n\r\n");
    EXPECT_EQ(split.receiveAll(),
              reply(200, "OK", R"({"name":"aws-credential-proxy-helper","protocolVersion":1,"version":"1.0.0"})"));

    Client silent(port);
    silent.halfClose();
    // A connection closed without a byte is answered like the empty request in the table above.
    EXPECT_EQ(silent.receiveAll(), notFound);
}

TEST(AWSCredentialProxyHelperSocketTest, IdleConnectionsDoNotHoldUpARealRequest) {
    ProxyHelperFixture fixture;
    fixture.helper->start();
    const std::uint16_t port = fixture.helper->port().value();
    // Held by pointer, because a copied client would close the same descriptor a second time.
    std::vector<std::unique_ptr<Client>> idle;
    for (int index = 0; index < 100; ++index) {
        idle.push_back(std::make_unique<Client>(port));
        idle.back()->send("GET /health HTTP/1.1\r\n"); // never finished
    }
    // If requests were read one at a time, a hundred idle peers of five seconds each would outlast
    // this client's 15 seconds.
    Client real(port);
    real.send("GET /health HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n");
    EXPECT_EQ(real.receiveAll(), reply(200, "OK", R"({"profile":"dev","region":"eu-west-1","status":"ok"})"));
}

TEST(AWSCredentialProxyHelperSocketTest, BytesAfterTheHeadInTheSameReadChangeNothing) {
    ProxyHelperFixture fixture;
    fixture.helper->start();
    Client client(fixture.helper->port().value());
    client.send("GET /health HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n\xC3\x28\xFF");
    EXPECT_EQ(client.receiveAll(), reply(200, "OK", R"({"profile":"dev","region":"eu-west-1","status":"ok"})"));
}

TEST(AWSCredentialProxyHelperSocketTest, ADrippingPeerIsAnsweredAndCutAtTheDeadlineFromItsConnection) {
    ProxyHelperFixture fixture;
    // Limits are set before `start`, so they already hold for the first connection.
    fixture.helper->setConnectionLimits({.requestDeadline = std::chrono::milliseconds(300)});
    fixture.helper->start();
    Client dripping(fixture.helper->port().value());
    // A byte every 50 ms never leaves the line idle; 60 bytes take ten times the deadline.
    const std::string head = "GET /health HTTP/1.1\r\nX-Slow: " + std::string(60, 'x');
    std::size_t sent = 0;
    // `readable` is both the 50 ms pause between bytes and the check that ends the drip as soon as
    // the server reacts.
    while (sent < head.size() && !dripping.readable(std::chrono::milliseconds(50))) {
        dripping.send(head.substr(sent++, 1));
    }
    ASSERT_LT(sent, head.size()) << "the connection was still open after the whole drip";
    // The status depends on how far the drip got, about six bytes in 300 ms, so only the start of
    // the status line is compared.
    EXPECT_TRUE(dripping.receiveAll().starts_with("HTTP/1.1 "));
}

TEST(AWSCredentialProxyHelperSocketTest, PastTheCapTheOldestConnectionBeingReadIsClosedFirst) {
    ProxyHelperFixture fixture;
    // The long deadline leaves the cap of three as the reason why a connection closes this early.
    fixture.helper->setConnectionLimits({.requestDeadline = std::chrono::minutes(5), .maximumConnections = 3});
    fixture.helper->start();
    const std::uint16_t port = fixture.helper->port().value();
    std::vector<std::unique_ptr<Client>> idle;
    for (int index = 0; index < 4; ++index) {
        idle.push_back(std::make_unique<Client>(port));
        idle.back()->send("GET /health HTTP/1.1\r\n"); // never finished
    }
    // The fourth made room by closing the first, unanswered.
    ASSERT_TRUE(idle[0]->readable(std::chrono::seconds(10)));
    // Empty text marks a connection closed to make room; one that ran into a time limit would have
    // received a reply.
    EXPECT_EQ(idle[0]->receiveAll(), "");
    // The fifth connection pushes out the second. The third and fourth must stay open, which the
    // loop at the end checks without waiting.
    Client real(port);
    real.send("GET /health HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n");
    EXPECT_EQ(real.receiveAll(), reply(200, "OK", R"({"profile":"dev","region":"eu-west-1","status":"ok"})"));
    ASSERT_TRUE(idle[1]->readable(std::chrono::seconds(10)));
    EXPECT_EQ(idle[1]->receiveAll(), "");
    for (std::size_t index = 2; index < idle.size(); ++index) {
        EXPECT_FALSE(idle[index]->readable(std::chrono::milliseconds(0))) << "connection " << index;
    }
}

// A credential server in a child process whose descriptor limit leaves room for `spare` connections only. The
// child serves until the test closes its end of a pipe, then ends.
class ServerWithFewDescriptors {
public:
    // One pipe brings the port from the child, the other tells the child when to end. Each side
    // closes the ends it does not use; otherwise the end of the pipe would never be seen.
    explicit ServerWithFewDescriptors(rlim_t spare) {
        int portPipe[2];
        int stopPipe[2];
        if (::pipe(portPipe) != 0 || ::pipe(stopPipe) != 0) {
            ADD_FAILURE() << "no pipes";
            // Leaves the port empty, which a test can check before it connects.
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(portPipe[0]);
            ::close(stopPipe[1]);
            // Does not return, so the child never runs on into the parent's test code.
            serveInChild(spare, portPipe[1], stopPipe[0]);
        }
        ::close(portPipe[1]);
        ::close(stopPipe[0]);
        stop_ = stopPipe[1];
        pollfd ready{portPipe[0], POLLIN, 0};
        std::uint16_t port = 0;
        // Waits at most ten seconds. If the child ends early, the read gives no bytes and the port
        // stays empty.
        if (::poll(&ready, 1, 10'000) == 1 && ::read(portPipe[0], &port, sizeof port) == sizeof port) {
            port_ = port;
        }
        ::close(portPipe[0]);
    }
    // Closes the pipe first and waits second, because the child ends only once it sees the pipe
    // closed; the other way round would wait forever.
    ~ServerWithFewDescriptors() {
        ::close(stop_);
        int status = 0;
        // With -1, waitpid would wait for any child of the process, so it is skipped when no child
        // was started.
        if (child_ > 0) {
            ::waitpid(child_, &status, 0);
        }
    }
    // A copy would close the same pipe and wait for the same child twice.
    ServerWithFewDescriptors(const ServerWithFewDescriptors&) = delete;
    ServerWithFewDescriptors& operator=(const ServerWithFewDescriptors&) = delete;

    std::optional<std::uint16_t> port() const { return port_; }

private:
    // Runs the server until the parent closes its pipe. The inner block destroys the helper before
    // the process ends, and _exit skips the exit handlers and buffers inherited from the test
    // program.
    [[noreturn]] static void serveInChild(rlim_t spare, int portOut, int stopIn) {
        {
            // The real time, as this helper gets no clock of its own to set.
            const Date now = Date::now();
            AWSCredentialProxyHelper helper(
                UUID::random(), helperToken,
                AWSTokenMetadata{"sha256:x", "dev", "eu-west-1", "pending-x", now,
                                 Date::fromUnixSeconds(now.unixSeconds() + 86'400)},
                AWSCLIResolver{"/nonexistent/aws", std::make_shared<RealCLIProcessRunner>()}, "dev", "eu-west-1",
                "/tmp/token", std::nullopt, "127.0.0.1");
            // Neither the deadline nor the cap would make room in time: only running out of descriptors does.
            helper.setConnectionLimits({.requestDeadline = std::chrono::minutes(5), .maximumConnections = 10'000});
            helper.start();
            const std::uint16_t port = *helper.port();
            // Answered once before the limit, so the helper's serving thread has started: the sanitizers' checks
            // of its start need descriptors of their own, and a late start under the limit failed them.
            {
                Client first(port);
                first.send("GET /health HTTP/1.1\r\n\r\n");
                first.receiveAll();
            }
            // Counts the descriptors open now, including the one the directory walk itself uses.
            // With 20 entries and four spare, the limit becomes 24.
            rlim_t open = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
                ++open;
            }
            const rlimit limit{open + spare, open + spare};
            // The port is sent only after the limit is in force, so every connection the parent
            // makes already meets it.
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || ::write(portOut, &port, sizeof port) != sizeof port) {
                ::_exit(1);
            }
            // Blocks here while the helper's own threads serve. The read gives 0, and the loop
            // ends, when the parent closes its end.
            char ignored = 0;
            while (::read(stopIn, &ignored, 1) > 0) {
            }
        }
        ::_exit(0);
    }

    pid_t child_ = -1;
    int stop_ = -1;
    std::optional<std::uint16_t> port_;
};

TEST(AWSCredentialProxyHelperSocketTest, OutOfDescriptorsTheOldestConnectionBeingReadMakesRoom) {
    // Room for about four connections against the twelve opened below, so the server has to close
    // old ones to accept new ones.
    const ServerWithFewDescriptors server(4);
    ASSERT_TRUE(server.port().has_value());
    std::vector<std::unique_ptr<Client>> dripping;
    for (int index = 0; index < 12; ++index) {
        // Connecting can succeed before the server accepts, because the system completes it in the
        // listen queue; a server short of descriptors shows up only later.
        dripping.push_back(std::make_unique<Client>(*server.port()));
        dripping.back()->send("GET /health HTTP/1.1\r\n");
    }
    Client real(*server.port());
    real.send("GET /health HTTP/1.1\r\nAuthorization: " + helperToken + "\r\n\r\n");
    ASSERT_TRUE(real.readable(std::chrono::seconds(10))) << "the real request was not answered";
    EXPECT_EQ(real.receiveAll(), reply(200, "OK", R"({"profile":"dev","region":"eu-west-1","status":"ok"})"));
    ASSERT_TRUE(dripping[0]->readable(std::chrono::seconds(10)));
    // Closed without a reply, the sign that it made room and did not run into a time limit.
    EXPECT_EQ(dripping[0]->receiveAll(), "");
}

TEST(AWSCredentialProxyHelperSocketTest, SilentPeerIsAnsweredAfterFiveIdleSeconds) {
    ProxyHelperFixture fixture;
    fixture.helper->start();
    // No limits are set here, so this covers the idle time the helper uses by default.
    Client silent(fixture.helper->port().value());
    silent.send("GET /health HTTP/1.1\r\n");
    EXPECT_EQ(silent.receiveAll(), unauthorized); // what arrived is answered: no authorization line
}

TEST(AWSCredentialProxyHelperSocketTest, RealAWSClientFetchesContainerCredentialsAndWrongTokenFails) {
    ProxyHelperFixture fixture;
    fixture.aws.reply({"configure"}, credentialsOutput);
    fixture.helper->start();
    // An empty home with empty files leaves the container address as the one source of
    // credentials; the host's own profiles cannot step in.
    const test::TemporaryDirectory home;
    test::writeFile(home.path() / "config", "");
    test::writeFile(home.path() / "credentials", "");
    // Passes a complete environment, so nothing from the test process leaks in. The metadata
    // service is turned off, or the client would try it after a refusal.
    const auto run = [&](const std::string& givenToken) {
        return RealCLIProcessRunner().run(
            test::awsCLIPath, {"configure", "export-credentials", "--format", "process"},
            std::map<std::string, std::string>{
                {"HOME", home.path().string()},
                {"PATH", "/usr/bin:/bin"},
                {"AWS_CONFIG_FILE", (home.path() / "config").string()},
                {"AWS_SHARED_CREDENTIALS_FILE", (home.path() / "credentials").string()},
                {"AWS_EC2_METADATA_DISABLED", "true"},
                {"AWS_CONTAINER_CREDENTIALS_FULL_URI",
                 "http://127.0.0.1:" + std::to_string(*fixture.helper->port()) + "/credentials"},
                {"AWS_CONTAINER_AUTHORIZATION_TOKEN", givenToken}},
            std::nullopt, 120.0);
    };
    const CLICommandResult good = run(helperToken);
    ASSERT_EQ(good.exitCode, 0) << good.stderr;
    const Json credentials = parseJson(good.stdout);
    EXPECT_EQ(credentials["AccessKeyId"], "AKIA");
    EXPECT_EQ(credentials["SecretAccessKey"], "s/1");
    // The server sends this value as `Token`, and the client prints it under its own name for it.
    EXPECT_EQ(credentials["SessionToken"], "t/2");
    // The refusal leaves the client without any credentials, so the command itself has to fail.
    EXPECT_NE(run("not-the-token").exitCode, 0);
}

} // namespace
} // namespace pallinor
