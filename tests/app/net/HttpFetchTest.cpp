/*
 * Exercises fetchURL against real cpp-httplib servers on the loopback address, one with TLS and
 * one plain. For each test the fixture writes a fresh certificate, starts both servers, adds the
 * common routes and prepares options that trust this certificate; a test decides about trust by
 * passing or omitting them. Request counters, raised in the /file handler, show whether a fetch
 * got as far as that handler. Handlers run on server threads, so the state they share with the
 * test is atomic.
 */
#include "app/net/HttpFetch.h"

#include "support/ServeOnThread.h"
#include "support/TemporaryDirectory.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace pallinor {
namespace {

using ::testing::HasSubstr;

// A throw-away self-signed certificate for 127.0.0.1, written as cert.pem and key.pem into `folder`.
void writeLoopbackCertificate(const std::filesystem::path& folder) {
    // The unique_ptrs free the key and the certificate even when an ASSERT below returns early.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    ASSERT_TRUE(key);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    X509* cert = certificate.get();
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour from now, in seconds relative to the current time.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key.get());
    // This pointer belongs to the certificate and must not be freed; the entry added next changes
    // the subject in place.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same, which makes the certificate self-signed. The name is
    // copied, so its entry has to be added first.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // The address must be listed as an IP alternative name for a client to match it against the
    // host in the URL.
    X509_EXTENSION* alternativeName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    ASSERT_NE(alternativeName, nullptr);
    X509_add_ext(cert, alternativeName, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(alternativeName);
    // Signing comes last because the signature covers all fields set above; a later change would
    // invalidate it.
    ASSERT_GT(X509_sign(cert, key.get(), EVP_sha256()), 0);

    FILE* certFile = std::fopen((folder / "cert.pem").c_str(), "wb");
    ASSERT_NE(certFile, nullptr);
    PEM_write_X509(certFile, cert);
    std::fclose(certFile);
    FILE* keyFile = std::fopen((folder / "key.pem").c_str(), "wb");
    ASSERT_NE(keyFile, nullptr);
    PEM_write_PrivateKey(keyFile, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(keyFile);
}

// A server of cpp-httplib on a loopback port of its own, listening on its own thread until the end of the test.
class LoopbackServer {
public:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server)
        : server_(std::move(server)) {
        // Binding happens before the thread starts, so the port the system picked is known, and
        // base() usable, once the constructor returns.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = pallinor::test::serveOnThread(*server_);
    }
    ~LoopbackServer() {
        // The flag goes up before the join: a handler that waits for it could otherwise keep the
        // server thread, and so the join, from ever finishing.
        stopping = true;
        server_->stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return *server_; }
    std::string base(const char* scheme) const { return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_); }

    std::atomic<bool> stopping{false};
    std::atomic<int> requests{0};

private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
};

class HttpFetchTest : public test::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        // The base class goes first, as the certificate is written to the temporary folder right
        // afterwards.
        TemporaryDirectoryTest::SetUp();
        writeLoopbackCertificate(tempPath());
        secure = std::make_unique<LoopbackServer>(
            std::make_unique<httplib::SSLServer>((tempPath() / "cert.pem").c_str(), (tempPath() / "key.pem").c_str()));
        plain = std::make_unique<LoopbackServer>(std::make_unique<httplib::Server>());
        for (LoopbackServer* server : {secure.get(), plain.get()}) {
            // The handler keeps a plain pointer to its LoopbackServer, which stays valid because
            // the destructor joins the server thread before the members go.
            server->server().Get("/file", [server](const httplib::Request&, httplib::Response& response) {
                ++server->requests;
                response.set_content("FROM scratch\n", "text/plain");
            });
            server->server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
                response.status = 404;
                response.set_content("not here", "text/plain");
            });
        }
        trusted.trustedCertificates = tempPath() / "cert.pem";
    }
    void TearDown() override {
        // Both servers are stopped and joined before the base class tears down the folder their
        // certificate lies in.
        secure.reset();
        plain.reset();
        TemporaryDirectoryTest::TearDown();
    }

    std::unique_ptr<LoopbackServer> secure;
    std::unique_ptr<LoopbackServer> plain;
    HttpFetchOptions trusted;
};

TEST_F(HttpFetchTest, HTTPSWithATrustedCertificateGivesTheStatusAndBody) {
    const HttpFetchResponse response = fetchURL(secure->base("https") + "/file", trusted);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "FROM scratch\n");
    // A 404 comes back as an ordinary response with its body, not as an exception.
    const HttpFetchResponse missing = fetchURL(secure->base("https") + "/missing", trusted);
    EXPECT_EQ(missing.status, 404) << "a status outside 200 to 299 is the caller's to judge";
    EXPECT_EQ(missing.body, "not here");
}

TEST_F(HttpFetchTest, ACertificateTheSystemDoesNotTrustFails) {
    try {
        // No options are passed, so the self-signed certificate is unknown to the client.
        fetchURL(secure->base("https") + "/file");
        FAIL() << "an untrusted certificate was accepted";
    } catch (const HttpFetchError& error) {
        EXPECT_EQ(error.kind(), HttpFetchError::Kind::requestFailed);
        EXPECT_THAT(error.what(), HasSubstr("Could not fetch " + secure->base("https") + "/file: "));
    }
    // The TLS handshake fails before any HTTP request is sent, so the handler never ran.
    EXPECT_EQ(secure->requests, 0);
}

TEST_F(HttpFetchTest, RedirectsAreFollowedOnTheSameSchemeOnlyNeverDownToPlainHTTP) {
    const std::string plainFile = plain->base("http") + "/file";
    // Both servers redirect to the same plain file, so the two fetches below differ only in the
    // scheme they start from.
    for (LoopbackServer* server : {secure.get(), plain.get()}) {
        server->server().Get("/to-plain", [plainFile](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(plainFile);
        });
    }
    const HttpFetchResponse followed = fetchURL(plain->base("http") + "/to-plain");
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "FROM scratch\n");
    // The redirect just followed raised the counter to one; it is cleared so that the check below
    // sees only the HTTPS fetch.
    plain->requests = 0;
    EXPECT_THROW(fetchURL(secure->base("https") + "/to-plain", trusted), HttpFetchError);
    EXPECT_EQ(plain->requests, 0);
}

TEST_F(HttpFetchTest, ASilentServerFailsAfterTheIdleTimeOut) {
    LoopbackServer* server = plain.get();
    // Holds the response back until the server is being destroyed, so no data arrives within the
    // one-second idle limit and the fetch has to give up by itself.
    server->server().Get("/silent", [server](const httplib::Request&, httplib::Response& response) {
        while (!server->stopping) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        response.set_content("too late", "text/plain");
    });
    HttpFetchOptions options;
    options.idleTimeout = std::chrono::seconds(1);
    EXPECT_THROW(fetchURL(plain->base("http") + "/silent", options), HttpFetchError);
}

TEST_F(HttpFetchTest, OtherSchemesAreRefusedBeforeAnyRequest) {
    // The third address has one slash and so no host part, and the last is empty; both count as
    // unsupported, just like the foreign schemes.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/file", "HTTP:/file", ""}) {
        try {
            fetchURL(url);
            ADD_FAILURE() << url << " was fetched";
        } catch (const HttpFetchError& error) {
            EXPECT_EQ(error.kind(), HttpFetchError::Kind::unsupportedAddress) << url;
        }
    }
}

} // namespace
} // namespace pallinor
