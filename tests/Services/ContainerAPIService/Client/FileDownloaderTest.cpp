/*
 * Downloads over real loopback HTTP and checks the saved bytes, the progress events and the
 * failures. The fixture serves a temporary folder through a python3 child process, and startProxy
 * adds a second child that logs what it forwards; a cpp-httplib server inside the test covers
 * chunked bodies and redirects. Tests pass FileDownloader::downloadFile a source URL and a file
 * URL, then read the result from disk. Proxy settings travel through environment variables, so
 * SetUp blanks them before a test sets its own.
 */
#include "Services/ContainerAPIService/Client/FileDownloader.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/FileURL.h"
#include "app/net/HttpFetch.h"
#include "app/process/StreamingProcess.h"
#include "support/LoopbackRegistry.h"
#include "support/ScopedEnvironment.h"
#include "support/ServeOnThread.h"
#include "support/TemporaryDirectory.h"

#include <httplib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ContainerAPIClient {
namespace {

namespace fs = std::filesystem;
using pallinor::test::readFile;
using pallinor::test::writeFile;
using TerminalProgress::ProgressUpdateEvent;
using Kind = ProgressUpdateEvent::Kind;

// A python3 peer listening at address:port, up once it accepts connections and ended with the test.
class PythonPeer {
public:
    // The child's output and exit status are dropped; readiness is judged only by probing the
    // port, and failure to come up is thrown as an exception, which fails the test.
    PythonPeer(const std::vector<std::string>& arguments, const std::string& address, int port) {
        process_ = pallinor::StreamingProcess::start(
            {"/usr/bin/python3", arguments}, [](pallinor::StreamingProcess::Output, std::string_view) {},
            [](std::int32_t) {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The wait ends when the port answers, after 20 s, or as soon as the child has exited, so
        // a peer that dies at once does not cost the full wait.
        while (!pallinor::test::loopbackPortAnswers(port, address) && std::chrono::steady_clock::now() < deadline &&
               !process_->hasExited()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The loop has three ways out, so the port is probed once more to tell success from the
        // other two.
        if (!pallinor::test::loopbackPortAnswers(port, address)) {
            throw std::runtime_error("python3 peer did not start on " + address + ":" + std::to_string(port));
        }
    }
    ~PythonPeer() { process_->terminate(); }
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

private:
    std::shared_ptr<pallinor::StreamingProcess> process_;
};

// cpp-httplib on a loopback port of its own, for responses python's server does not give.
class InTestServer {
public:
    // The port is bound before the serving thread starts, so url() already holds the right number
    // when the constructor returns.
    InTestServer() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = pallinor::test::serveOnThread(server_);
    }
    // stop() makes the serving loop return, which lets join() finish; destroying a thread that is
    // still joinable would end the whole test program.
    ~InTestServer() {
        server_.stop();
        thread_.join();
    }
    InTestServer(const InTestServer&) = delete;
    InTestServer& operator=(const InTestServer&) = delete;

    httplib::Server& server() { return server_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Bytes that depend on their position: index 9 gives 279 + 1 = 280, kept as 24. The index / 7 term
// stops the pattern from repeating every 256 bytes, so a block that is lost, doubled or shifted by
// 256 shows in the comparison.
std::string payloadOf(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<char>((index * 31 + index / 7) & 0xFF);
    }
    return bytes;
}

class FileDownloaderTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        // The process's own proxy settings must not leak in; an empty variable counts as unset.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "NO_PROXY", "no_proxy"}) {
            environment.set(name, "");
        }
        // The folder has to exist before python's server is started on it.
        fs::create_directories(served());
        writeFile(served() / "payload.bin", payload);
        port = pallinor::test::freeLoopbackPort();
        server = std::make_unique<PythonPeer>(std::vector<std::string>{"-m", "http.server", "--bind", "127.0.0.1",
                                                                       "--directory", served().string(),
                                                                       std::to_string(port)},
                                              "127.0.0.1", port);
    }

    fs::path served() const { return tempPath() / "served"; }
    std::string url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + name; }
    // A file URL rather than a path, so special characters come out percent-encoded and the
    // downloader has to decode them.
    std::string destination(const std::string& name) const { return Cofferly::fileURL((tempPath() / name).string()); }

    // The handler captures the fixture and appends to its events without a lock; the tests read
    // them only after downloadFile has returned or thrown.
    TerminalProgress::ProgressUpdateHandler recorder() {
        return [this](std::vector<ProgressUpdateEvent> batch) {
            EXPECT_EQ(batch.size(), 1U) << "every report carries one event";
            events.insert(events.end(), batch.begin(), batch.end());
        };
    }

    // A forward proxy on a loopback address of its own at port 8080, so no other server on 127.0.0.1:8080 matters.
    std::string startProxy() {
        std::mt19937 random(std::random_device{}());
        const std::string address = "127." + std::to_string(10 + random() % 200) + "." +
                                    std::to_string(random() % 250) + "." + std::to_string(2 + random() % 250);
        proxy = std::make_unique<PythonPeer>(
            std::vector<std::string>{PALLINOR_FORWARD_PROXY, address, "8080", proxyLog().string()}, address, 8080);
        // Emptied once the peer is up, so nothing logged during startup counts, and the file
        // exists even if no request ever reaches the proxy.
        writeFile(proxyLog(), "");
        return address;
    }
    fs::path proxyLog() const { return tempPath() / "proxy.log"; }

    pallinor::test::EnvironmentChanges environment;
    // 716813 bytes, deliberately not a multiple of 1024, so the transfer cannot end on an even
    // block.
    const std::string payload = payloadOf(700 * 1024 + 13);
    int port = 0;
    std::unique_ptr<PythonPeer> server;
    std::unique_ptr<PythonPeer> proxy;
    std::vector<ProgressUpdateEvent> events;
};

// Values after the total are running counts, not increments: each must exceed the one before, and
// the last must equal the 716813 announced first.
TEST_F(FileDownloaderTest, ContentLengthGivesOneTotalThenTheBytesSoFarInOrder) {
    FileDownloader::downloadFile(url("payload.bin"), destination("payload.bin"), recorder());

    EXPECT_EQ(readFile(tempPath() / "payload.bin"), payload);
    ASSERT_GE(events.size(), 2U);
    EXPECT_EQ(events.front().kind, Kind::addTotalSize);
    EXPECT_EQ(events.front().value, static_cast<std::int64_t>(payload.size()));
    std::int64_t previous = 0;
    for (std::size_t index = 1; index < events.size(); ++index) {
        ASSERT_EQ(events[index].kind, Kind::setSize) << "only the first report is a total";
        EXPECT_GT(events[index].value, previous);
        previous = events[index].value;
    }
    EXPECT_EQ(previous, static_cast<std::int64_t>(payload.size()));
}

// A chunked response carries no Content-Length, so no addTotalSize event may appear.
TEST_F(FileDownloaderTest, AChunkedResponseGivesNoTotalButItsSizes) {
    InTestServer chunked;
    chunked.server().Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
                // The provider is called again with the number of bytes produced so far: offsets
                // 0, 4096 and 8192 give blocks of a, b and c, and 12288 ends the body. Returning
                // false would abort the response instead.
                if (offset >= 3 * 4096) {
                    sink.done();
                } else {
                    const std::string piece(4096, static_cast<char>('a' + offset / 4096));
                    sink.write(piece.data(), piece.size());
                }
                return true;
            });
    });
    FileDownloader::downloadFile(chunked.url("/chunked"), destination("chunked.bin"), recorder());

    EXPECT_EQ(readFile(tempPath() / "chunked.bin"),
              std::string(4096, 'a') + std::string(4096, 'b') + std::string(4096, 'c'));
    ASSERT_FALSE(events.empty());
    for (const ProgressUpdateEvent& event : events) {
        EXPECT_EQ(event.kind, Kind::setSize);
    }
    EXPECT_EQ(events.back().value, 3 * 4096);
}

TEST_F(FileDownloaderTest, WithoutAHandlerTheFileStillArrives) {
    FileDownloader::downloadFile(url("payload.bin"), destination("quiet.bin"));
    EXPECT_EQ(readFile(tempPath() / "quiet.bin"), payload);
}

// The proxy's address is known only after startProxy, so the variable is set afterwards. The
// single log line shows that one request arrived, with the full URL and without the user and
// password from the variable.
TEST_F(FileDownloaderTest, AProxyWithoutAPortIsReachedAt8080WithoutItsCredentials) {
    const std::string proxyAddress = startProxy();
    environment.set("http_proxy", "http://user:secret@" + proxyAddress);

    FileDownloader::downloadFile(url("payload.bin"), destination("proxied.bin"));

    EXPECT_EQ(readFile(tempPath() / "proxied.bin"), payload);
    EXPECT_EQ(readFile(proxyLog()), url("payload.bin") + " no-credentials\n");
}

// The matching entry is the second in the list and follows a space, so entries must be trimmed
// before they are compared.
TEST_F(FileDownloaderTest, AHostThatNoProxyListsIsReachedDirectlyWhateverLibcurlWouldRead) {
    const std::string proxyAddress = startProxy();
    environment.set("HTTP_PROXY", "http://" + proxyAddress + ":8080");
    environment.set("no_proxy", "example.org, 127.0.0.1");
    // libcurl by itself would take this one; port 1 refuses every connection.
    environment.set("ALL_PROXY", "http://127.0.0.1:1");

    FileDownloader::downloadFile(url("payload.bin"), destination("direct.bin"));

    EXPECT_EQ(readFile(tempPath() / "direct.bin"), payload);
    // The payload would be the same through the proxy; only the empty log proves that the
    // connection was direct.
    EXPECT_EQ(readFile(proxyLog()), "");
}

TEST_F(FileDownloaderTest, ASpaceInTheDestinationLandsUnderTheDecodedName) {
    const std::string target = destination("with space.bin");
    // Confirms that the target really is encoded; otherwise the checks below would prove nothing
    // about decoding.
    ASSERT_THAT(target, ::testing::EndsWith("/with%20space.bin"));

    FileDownloader::downloadFile(url("payload.bin"), target);

    EXPECT_EQ(readFile(tempPath() / "with space.bin"), payload);
    EXPECT_FALSE(fs::exists(tempPath() / "with%20space.bin"));
}

// The destination exists beforehand, so this also shows that a 404 neither truncates nor replaces
// it, and that its error body causes no progress events.
TEST_F(FileDownloaderTest, AStatusOutsideSuccessFailsAndWritesNothing) {
    writeFile(tempPath() / "kept.bin", "what was there");
    try {
        FileDownloader::downloadFile(url("missing.bin"), destination("kept.bin"), recorder());
        FAIL() << "a 404 was saved as the download";
    } catch (const Cofferly::ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Cofferly::ContainerRuntimeError::Code::internalError);
        EXPECT_STREQ(error.what(), ("failed to download " + url("missing.bin") + ": HTTP status 404").c_str());
    }
    EXPECT_EQ(readFile(tempPath() / "kept.bin"), "what was there");
    EXPECT_TRUE(events.empty());
}

// /hop/5 goes through 4, 3, 2, 1 and 0, which is exactly five redirects; /hop/6 needs a sixth, so
// it throws and leaves no file.
TEST_F(FileDownloaderTest, RedirectsAreFollowedFiveTimesAtMost) {
    InTestServer hops;
    hops.server().Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        const int left = std::stoi(request.matches[1]);
        if (left == 0) {
            response.set_content("arrived", "text/plain");
        } else {
            response.set_redirect("/hop/" + std::to_string(left - 1));
        }
    });
    FileDownloader::downloadFile(hops.url("/hop/5"), destination("five.txt"));
    EXPECT_EQ(readFile(tempPath() / "five.txt"), "arrived");
    EXPECT_THROW(FileDownloader::downloadFile(hops.url("/hop/6"), destination("six.txt")), pallinor::HttpFetchError);
    EXPECT_FALSE(fs::exists(tempPath() / "six.txt"));
}

TEST_F(FileDownloaderTest, FailuresOfTheTransferAndOfTheFilePassOnAndLeaveNoFile) {
    // The label names the expected kind of failure. Each handler compares it with the kind it
    // stands for, so an exception of the wrong type fails the check as surely as none at all.
    const auto expectFailure = [&](const std::string& source, const std::string& name, const char* what) {
        try {
            FileDownloader::downloadFile(source, destination(name), recorder());
            ADD_FAILURE() << what << ": no failure";
        } catch (const pallinor::HttpFetchError& error) {
            EXPECT_STREQ(what,
                         error.kind() == pallinor::HttpFetchError::Kind::unsupportedAddress ? "unsupported" : "request")
                << error.what();
        } catch (const std::system_error& error) {
            EXPECT_STREQ(what, "file") << error.what();
        }
        EXPECT_FALSE(fs::exists(tempPath() / name)) << what;
    };
    expectFailure("ftp://127.0.0.1/payload.bin", "ftp.bin", "unsupported");
    // A free port is picked and left without a listener, so the connection itself fails.
    expectFailure("http://127.0.0.1:" + std::to_string(pallinor::test::freeLoopbackPort()) + "/payload.bin",
                  "refused.bin", "request");
    // The source is good here; the missing parent folder makes the destination impossible to open,
    // which surfaces as std::system_error.
    expectFailure(url("payload.bin"), "no-such-folder/payload.bin", "file");
}

} // namespace
} // namespace ContainerAPIClient
