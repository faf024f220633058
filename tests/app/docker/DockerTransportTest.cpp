/*
 * Drives RealDockerTransport over a Unix socket against servers that script each reply as timed
 * pieces, so that late, slow, cut and endless replies can be produced at will. One group of tests
 * calls execute(), which returns the whole reply whatever its status, and checks its limits on
 * size, head delay and body speed. The other calls executeStreaming() and pulls lines from the
 * ChunkStream, where a bad status or a broken body shows up in next(). Both kinds share one socket
 * path and one captured log, and a test must start its server before it sends a request.
 */
#include "app/docker/DockerSocketError.h"
#include "app/docker/RealDockerTransport.h"
#include "app/docker/UnixHttpServer.h"
#include "support/CapturedLog.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace pallinor {
namespace {

using test::UnixHttpServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

class DockerTransportTest : public test::TemporaryDirectoryTest {
protected:
    std::string socketPath() const { return (tempPath() / "engine.sock").string(); }

    void serve(UnixHttpServer::Handler handler) {
        server_ = std::make_unique<UnixHttpServer>(socketPath(), std::move(handler));
    }
    void serveReply(int status, std::string body) {
        serve([status, body](const auto&) { return UnixHttpServer::reply(status, body); });
    }

    // The 5 is the number of seconds allowed for the head of the reply to arrive, and limit is the
    // largest body accepted, in bytes.
    DockerTransportReply get(const std::string& path, std::size_t limit = 1024) {
        return transport_.execute("GET", path, std::nullopt, "application/json", 5, limit);
    }

    static DockerSocketError captureError(const std::function<void()>& call) {
        try {
            call();
        } catch (const DockerSocketError& error) {
            return error;
        }
        throw std::runtime_error("no DockerSocketError");
    }

    // Stops only at std::nullopt, the end of the stream. An empty line is an optional that holds
    // an empty string, so it is collected too. An error from next() passes to the caller and the
    // lines read so far are lost.
    static std::vector<std::string> readAll(ChunkStream& stream) {
        std::vector<std::string> lines;
        while (auto line = stream.next()) {
            lines.push_back(*line);
        }
        return lines;
    }

    test::CapturedLog log_;
    std::unique_ptr<UnixHttpServer> server_;
    // Built before the test body runs, when no server listens yet, so the transport has to connect
    // per call and not in its constructor. It takes log_'s logger and therefore stays below it.
    RealDockerTransport transport_{"unix://" + socketPath(), log_.logger()};
};

TEST_F(DockerTransportTest, GetWithoutBodySendsNoContentTypeAndLogsRequestAndReply) {
    serveReply(200, R"({"ok":true})");
    const DockerTransportReply reply = get("/v1.40/info");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.data, R"({"ok":true})");
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/v1.40/info");
    EXPECT_EQ(requests[0].headers.count("content-type"), 0u);
    EXPECT_EQ(requests[0].headers.at("host"), "localhost");
    EXPECT_THAT(log_.lines(),
                ElementsAre("[DockerSocket] GET /v1.40/info", "[DockerSocket] GET /v1.40/info -> HTTP 200",
                            R"([DockerSocket] response: {"ok":true})"));
}

TEST_F(DockerTransportTest, PostBodyIsSentWithItsTypeAndOnlyItsSizeIsLogged) {
    serveReply(201, "");
    const std::string body = R"({"Name":"secret-value"})";
    const DockerTransportReply reply =
        transport_.execute("POST", "/v1.40/networks/create", body, "application/json", 5, 1024);
    EXPECT_EQ(reply.status, 201);
    const auto request = server_->requests().at(0);
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    // libcurl can add an Expect header by itself and then hold the body back for an interim reply;
    // the request must carry none.
    EXPECT_EQ(request.headers.count("expect"), 0u);
    // An empty reply writes the status line but no response line.
    EXPECT_THAT(log_.lines(), ElementsAre("[DockerSocket] POST /v1.40/networks/create body=<" +
                                              std::to_string(body.size()) + " bytes application/json>",
                                          "[DockerSocket] POST /v1.40/networks/create -> HTTP 201"));
}

// The content type is passed in but left out of the request, since it would describe a body that
// is not there. The length of 0 is still declared.
TEST_F(DockerTransportTest, PostWithoutBodySendsNeitherContentTypeNorBody) {
    serveReply(204, "");
    transport_.execute("POST", "/v1.40/containers/x/start", std::nullopt, "application/json", 5, 1024);
    const auto request = server_->requests().at(0);
    EXPECT_EQ(request.headers.count("content-type"), 0u);
    EXPECT_EQ(request.headers.at("content-length"), "0");
}

TEST_F(DockerTransportTest, ErrorStatusIsReturnedNotRaised) {
    serveReply(404, R"({"message":"page not found"})");
    const DockerTransportReply reply = get("/nowhere");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.data, R"({"message":"page not found"})");
}

TEST_F(DockerTransportTest, BodyOfExactlyTheLimitIsAcceptedAndOneMoreByteIsNot) {
    std::string body(1024, 'x');
    serve([&body](const UnixHttpServer::Request& request) {
        return UnixHttpServer::reply(200, request.target == "/exact" ? body : body + "y");
    });
    // The limit is inclusive: 1024 bytes pass, and the 1025 bytes of the other path fail the call
    // instead of being cut to size.
    EXPECT_EQ(get("/exact", 1024).data.size(), 1024u);
    const DockerSocketError error = captureError([this] { get("/over", 1024); });
    EXPECT_EQ(error.kind(), DockerSocketError::Kind::connectionFailed);
    EXPECT_THAT(error.what(), HasSubstr("Socket connection failed: "));
}

// Without a Content-Length the head gives nothing to refuse, so the 2000 bytes have to be counted
// against the limit of 1024 as they arrive.
TEST_F(DockerTransportTest, BodyCountedPastTheLimitWithoutDeclaredLengthFails) {
    serve([](const auto&) {
        return UnixHttpServer::Response{
            {{0ms, UnixHttpServer::head(200, "Connection: close\r\n") + std::string(2000, 'x')}}};
    });
    EXPECT_EQ(captureError([this] { get("/stream", 1024); }).kind(), DockerSocketError::Kind::connectionFailed);
}

TEST_F(DockerTransportTest, DeclaredLengthOverTheLimitIsRefusedBeforeTheBodyIsRead) {
    // The head promises more than the limit and no body ever comes: only a refusal from the head ends the call.
    serve([](const auto&) {
        return UnixHttpServer::Response{{{0ms, UnixHttpServer::head(200, "Content-Length: 5000\r\n")}}, true};
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(captureError([this] { get("/big", 1024); }).kind(), DockerSocketError::Kind::connectionFailed);
    // The bound lies below the 5 seconds that get() allows for the head, so running into a
    // deadline of that length would not pass for a refusal.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

TEST_F(DockerTransportTest, BodyCutMidwayFails) {
    serve([](const auto&) {
        return UnixHttpServer::Response{{{0ms, UnixHttpServer::head(200, "Content-Length: 100\r\n") + "partial"}}};
    });
    EXPECT_EQ(captureError([this] { get("/cut"); }).kind(), DockerSocketError::Kind::connectionFailed);
}

// Both replies have a part that comes after 2500 ms, against a deadline of 1 second. The late head
// fails the call, but the late body is still read, because the deadline stops counting once the
// head is there.
TEST_F(DockerTransportTest, HeadDeadlineBoundsOnlyTheWaitForTheHead) {
    serve([](const UnixHttpServer::Request& request) {
        if (request.target == "/late-head") {
            return UnixHttpServer::Response{{{2500ms, UnixHttpServer::head(200, "Content-Length: 0\r\n")}}};
        }
        // The head at once, the body well after the deadline.
        return UnixHttpServer::Response{{{0ms, UnixHttpServer::head(200, "Content-Length: 4\r\n")}, {2500ms, "done"}}};
    });
    const DockerSocketError late =
        captureError([this] { transport_.execute("GET", "/late-head", std::nullopt, "application/json", 1, 1024); });
    EXPECT_EQ(late.kind(), DockerSocketError::Kind::connectionFailed);
    EXPECT_EQ(transport_.execute("GET", "/slow-body", std::nullopt, "application/json", 1, 1024).data, "done");
}

// Hostile bodies after a prompt head, against a low-speed limit short enough for a test: each sends far less than the
// limit asks per period, and sends it for longer than the call may take, then the server closes.
struct StallingBodyCase {
    const char* name;
    std::string head;
    // Sent every 50 ms after the head. For the chunked case it must be a complete chunk, here the
    // size 1 and a single x, or the failure would come from broken framing and not from the low
    // speed.
    std::string piece;
};

class DockerTransportLowSpeedTest : public DockerTransportTest,
                                    public ::testing::WithParamInterface<StallingBodyCase> {};

TEST_P(DockerTransportLowSpeedTest, BodyThatComesTooSlowlyFailsWithinAFewPeriods) {
    const StallingBodyCase& bodyCase = GetParam();
    serve([&bodyCase](const auto&) {
        UnixHttpServer::Response response{{{0ms, UnixHttpServer::head(200, bodyCase.head)}}};
        for (int step = 0; step < 200; ++step) { // 10 seconds in all
            response.steps.push_back({50ms, bodyCase.piece});
        }
        return response;
    });
    RealDockerTransport transport("unix://" + socketPath(), log_.logger(), {.bytes = 1024, .period = 500ms});
    const auto started = std::chrono::steady_clock::now();
    // The size limit of 64 MiB is far out of reach, so only the low-speed limit can end the call:
    // ten pieces of one body byte each in 500 ms, where 1024 bytes are asked for.
    const DockerSocketError error =
        captureError([&] { transport.execute("GET", "/info", std::nullopt, "application/json", 5, 64 << 20); });
    EXPECT_EQ(error.kind(), DockerSocketError::Kind::connectionFailed);
    EXPECT_EQ(error.detail(), "The Docker Engine sent fewer than 1024 bytes of the reply in 500 milliseconds.");
    // Half of the 10 seconds for which the server goes on sending, so the failure cannot come from
    // the server closing the connection.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

INSTANTIATE_TEST_SUITE_P(Table, DockerTransportLowSpeedTest,
                         ::testing::Values(StallingBodyCase{"one byte at a time", "Content-Length: 100000\r\n", "x"},
                                           StallingBodyCase{"endless small chunks", "Transfer-Encoding: chunked\r\n",
                                                            "1\r\nx\r\n"}),
                         test::CaseName());

TEST_F(DockerTransportTest, BodyThatKeepsUpWithTheLowSpeedLimitIsReadWhole) {
    serve([](const auto&) {
        UnixHttpServer::Response response{{{0ms, UnixHttpServer::head(200, "Transfer-Encoding: chunked\r\n")}}};
        for (int step = 0; step < 25; ++step) {
            // Chunk sizes are hexadecimal, so 40 announces 64 bytes. Ten chunks a second make
            // about 640 bytes against the 16 required, and the 25 chunks take 2.5 seconds, longer
            // than two periods of the limit.
            response.steps.push_back({100ms, "40\r\n" + std::string(64, 'x') + "\r\n"});
        }
        response.steps.push_back({0ms, "0\r\n\r\n"});
        return response;
    });
    // A second without 16 bytes would take a stall of the server's thread ten times its pace.
    RealDockerTransport transport("unix://" + socketPath(), log_.logger(), {.bytes = 16, .period = 1s});
    EXPECT_EQ(transport.execute("GET", "/images/create", std::nullopt, "application/json", 5, 1 << 20).data.size(),
              25u * 64u);
}

TEST_F(DockerTransportTest, LargeReplyIsLoggedCutBetweenCharactersWithItsSize) {
    std::string body = "a";
    for (int i = 0; i < 5000; ++i) {
        body += "\xC3\xA9"; // the limit falls inside one of these
    }
    serveReply(200, body);
    EXPECT_EQ(get("/containers/json", 1 << 20).data, body);
    ASSERT_EQ(log_.lines().size(), 3u);
    // The body is 1 byte and 5000 pairs, 10001 bytes in all. Since the pairs start at odd offsets,
    // a cut after 4096 bytes would split one; it moves back to 4095, which is the "a" and 2047
    // whole pairs. The caller still gets the full body.
    EXPECT_EQ(log_.lines()[2], "[DockerSocket] response: " + body.substr(0, 4095) + "... (10001 bytes in all)");
}

TEST_F(DockerTransportTest, MissingSocketIsAConnectionFailureAndUppercasePrefixIsKept) {
    RealDockerTransport missing((tempPath() / "none.sock").string(), log_.logger());
    EXPECT_EQ(captureError([&] { missing.execute("GET", "/_ping", std::nullopt, "application/json", 5, 10); }).kind(),
              DockerSocketError::Kind::connectionFailed);
    serveReply(200, "OK");
    RealDockerTransport bare(socketPath(), log_.logger());
    EXPECT_EQ(bare.execute("GET", "/_ping", std::nullopt, "application/json", 5, 10).data, "OK");
    RealDockerTransport uppercase("UNIX://" + socketPath(), log_.logger());
    EXPECT_EQ(captureError([&] { uppercase.execute("GET", "/_ping", std::nullopt, "application/json", 5, 10); }).kind(),
              DockerSocketError::Kind::connectionFailed);
}

TEST_F(DockerTransportTest, TargetThatFormsNoUrlIsARequestFailure) {
    const DockerSocketError error = captureError([this] { get("/a b"); });
    EXPECT_EQ(error.kind(), DockerSocketError::Kind::requestFailed);
    EXPECT_EQ(error.detail(), "Could not create a URL for socket " + socketPath());
    // The target is turned down before the request line is logged, so the log lists no request
    // that was never sent.
    EXPECT_TRUE(log_.lines().empty());
}

// Lines are split at "\n" only, wherever the pieces of the reply happen to break. What follows the
// last "\n" is yielded at the end even when it is empty, hence the fourth element.
TEST_F(DockerTransportTest, StreamYieldsLinesAcrossChunksAndTheRestAtTheEnd) {
    serve([](const auto&) {
        return UnixHttpServer::Response{{{0ms, UnixHttpServer::head(200, "Connection: close\r\n") + "first li"},
                                         {50ms, "ne\nsecond\r\nthird"},
                                         {50ms, "\xC3"},
                                         {50ms, "\xA9\n"}}};
    });
    ChunkStream stream =
        transport_.executeStreaming("POST", "/v1.40/build", std::string("tar"), "application/x-tar", 5);
    // The carriage return of "\r\n" stays with its line; a cut UTF-8 sequence waits for its rest.
    EXPECT_THAT(readAll(stream), ElementsAre("first line", "second\r", "third\xC3\xA9", ""));
    EXPECT_THAT(log_.lines(), ElementsAre("[DockerSocket] POST /v1.40/build body=<3 bytes application/x-tar>"));
}

// The rest after the last line break is yielded here too, and it is the empty string. Unlike
// execute(), the streaming call logs a missing body as 0 bytes.
TEST_F(DockerTransportTest, EmptyStreamYieldsOneEmptyElement) {
    serveReply(200, "");
    ChunkStream stream = transport_.executeStreaming("GET", "/events", std::nullopt, "application/json", 5);
    EXPECT_THAT(readAll(stream), ElementsAre(""));
    EXPECT_THAT(log_.lines(), ElementsAre("[DockerSocket] GET /events body=<0 bytes application/json>"));
}

// Even 201 counts as a failure here. executeStreaming() itself returns normally; the error comes
// from the first next(), with the message taken from the JSON body, so no part of that body is
// handed out as a line.
TEST_F(DockerTransportTest, StreamWithAnyStatusButOkEndsWithApiErrorAndYieldsNothing) {
    for (const int status : {201, 500}) {
        serveReply(status, R"({"message":"no build for you"})");
        ChunkStream stream = transport_.executeStreaming("POST", "/v1.40/build", std::nullopt, "application/json", 5);
        std::optional<std::string> first;
        try {
            first = stream.next();
            ADD_FAILURE() << "stream of status " << status << " did not fail";
        } catch (const DockerSocketError& error) {
            EXPECT_EQ(error.kind(), DockerSocketError::Kind::apiError);
            EXPECT_EQ(error.statusCode(), status);
            EXPECT_EQ(error.detail(), "no build for you");
        }
        server_.reset();
    }
}

// After the head the connection stood: what breaks the body ends the stream with libcurl's own error, unwrapped.
TEST_F(DockerTransportTest, ABodyFailureAfterTheHeadEndsTheStreamWithTheClientsOwnError) {
    // The first reply breaks off after 8 of 100 bytes, and its complete line is still delivered
    // before the error. The second has an error status but its promised body never comes, and the
    // broken transfer is reported rather than an apiError for the 500.
    const std::pair<std::string, std::string> heads[] = {
        {UnixHttpServer::head(200, "Content-Length: 100\r\n") + "partial\n", "partial"},
        {UnixHttpServer::head(500, "Content-Length: 300000000\r\n"), ""},
    };
    for (const auto& [head, firstLine] : heads) {
        serve([head = head](const auto&) { return UnixHttpServer::Response{{{0ms, head}}}; });
        ChunkStream stream = transport_.executeStreaming("GET", "/events", std::nullopt, "application/json", 5);
        std::vector<std::string> lines;
        try {
            while (auto line = stream.next()) {
                lines.push_back(*line);
            }
            ADD_FAILURE() << "the stream ended without an error";
        } catch (const DockerSocketError& error) {
            ADD_FAILURE() << "wrapped: " << error.what();
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(std::string(error.what()).empty());
        }
        EXPECT_EQ(lines, firstLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{firstLine});
        server_.reset();
    }
}

TEST_F(DockerTransportTest, DroppingTheStreamClosesTheConnectionWithinASecond) {
    serve([](const auto&) {
        return UnixHttpServer::Response{
            {{0ms, UnixHttpServer::head(200, "Transfer-Encoding: chunked\r\n") + "6\r\nline1\n\r\n"}}, true};
    });
    {
        // The chunk holds 6 bytes, "line1" and its line break. The server keeps the connection
        // open afterwards, so the close awaited below can only come from the stream's destructor
        // at the end of this block.
        ChunkStream stream = transport_.executeStreaming("POST", "/v1.40/build", std::nullopt, "application/json", 5);
        EXPECT_EQ(stream.next(), "line1");
    }
    EXPECT_TRUE(server_->waitForClientClose(1500ms));
}

// The server sends not even a head, and the head deadline is 60 seconds, so the stop request after
// 200 ms is what ends the wait. A stop counts as the end of the stream: next() returns
// std::nullopt and does not throw.
TEST_F(DockerTransportTest, StopTokenEndsAWaitingStream) {
    serve([](const auto&) { return UnixHttpServer::Response{{}, true}; });
    ChunkStream stream = transport_.executeStreaming("GET", "/hang", std::nullopt, "application/json", 60);
    std::stop_source stop;
    // Declared after stop, which it uses by reference: the jthread joins in its destructor, before
    // stop is destroyed.
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    EXPECT_EQ(stream.next(stop.get_token()), std::nullopt);
    EXPECT_TRUE(server_->waitForClientClose(1500ms));
}

} // namespace
} // namespace pallinor
