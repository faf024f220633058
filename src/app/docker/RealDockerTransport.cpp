#include "app/docker/RealDockerTransport.h"

#include "app/base/Utf8.h"
#include "app/docker/DockerErrorMessage.h"
#include "app/docker/DockerSocketError.h"
#include "app/docker/RequestTargetRedaction.h"
#include "app/process/JobStop.h"
#include "app/process/LineSplitter.h"
#include "app/process/Utf8ChunkDecoder.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace pallinor {
namespace {

using Clock = std::chrono::steady_clock;

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::string socketFilePath(const std::string& location) {
    constexpr std::string_view prefix = "unix://";
    return location.starts_with(prefix) ? location.substr(prefix.size()) : location;
}

// A deadline that cannot overflow the clock, however large the seconds.
Clock::time_point headDeadline(std::int64_t timeoutSeconds) {
    constexpr std::int64_t century = 100LL * 365 * 24 * 3600;
    return Clock::now() + std::chrono::seconds(std::clamp<std::int64_t>(timeoutSeconds, 0, century));
}

// What a request tells its callbacks, and what they leave behind when they abort it.
struct Transfer {
    CURL* handle = nullptr;
    Clock::time_point deadline;
    std::int64_t timeoutSeconds = 0;
    std::function<bool()> isCancelled;
    // Called once the head is in, with the status and the declared length; false aborts.
    std::function<bool(int status, std::optional<std::uint64_t> length)> onHead;
    // Called with each piece of the body; false aborts.
    std::function<bool(std::string_view bytes)> onBody;
    // Only for execute: a stream's body may rightly pause for as long as a build step runs.
    std::optional<DockerReplyLowSpeedLimit> lowSpeedLimit;

    bool headComplete = false;
    Clock::time_point periodStart; // of the low-speed limit, from the head on
    std::size_t periodBytes = 0;
    int status = 0;
    std::optional<std::string> abortReason; // our own description of why a callback stopped the transfer
    bool cancelled = false;
};

std::size_t onHeaderLine(char* buffer, std::size_t size, std::size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    const std::string_view line(buffer, size * count);
    if (transfer.headComplete || (line != "\r\n" && line != "\n")) {
        return size * count;
    }
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) {
        return size * count; // an interim 1xx head; the real one follows
    }
    transfer.headComplete = true;
    transfer.periodStart = Clock::now();
    transfer.status = static_cast<int>(status);
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> declared;
    if (length >= 0) {
        declared = static_cast<std::uint64_t>(length);
    }
    return transfer.onHead(transfer.status, declared) ? size * count : 0;
}

std::size_t onBodyBytes(char* buffer, std::size_t size, std::size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    transfer.periodBytes += size * count;
    return transfer.onBody(std::string_view(buffer, size * count)) ? size * count : 0;
}

std::string periodText(std::chrono::milliseconds period) {
    return period.count() % 1000 == 0 ? std::to_string(period.count() / 1000) + " seconds"
                                      : std::to_string(period.count()) + " milliseconds";
}

// Each period that has passed must have brought the limit's bytes; a period is judged once it is over.
bool bodyIsTooSlow(Transfer& transfer, Clock::time_point now) {
    const DockerReplyLowSpeedLimit& limit = *transfer.lowSpeedLimit;
    if (now - transfer.periodStart < limit.period) {
        return false;
    }
    if (transfer.periodBytes < limit.bytes) {
        transfer.abortReason = "The Docker Engine sent fewer than " + std::to_string(limit.bytes) +
                               " bytes of the reply in " + periodText(limit.period) + ".";
        return true;
    }
    transfer.periodStart = now;
    transfer.periodBytes = 0;
    return false;
}

int onProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(userData);
    if (transfer.isCancelled && transfer.isCancelled()) {
        transfer.cancelled = true;
        transfer.abortReason = "The request was cancelled.";
        return 1;
    }
    const Clock::time_point now = Clock::now();
    if (!transfer.headComplete && now >= transfer.deadline) {
        transfer.abortReason =
            "No reply from the Docker Engine within " + std::to_string(transfer.timeoutSeconds) + " seconds.";
        return 1;
    }
    return transfer.headComplete && transfer.lowSpeedLimit && bodyIsTooSlow(transfer, now) ? 1 : 0;
}

struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One request: builds the easy handle, runs it on this thread and describes a failure.
class CurlRequest {
public:
    CurlRequest(const std::string& socketPath, const std::string& method, const std::string& path,
                const std::optional<std::string>& body, const std::string& contentType)
        : socketPath_(socketFilePath(socketPath))
        , url_("http://localhost" + path) {
        initialiseCurlOnce();
        if (!urlIsWellFormed(url_)) {
            throw DockerSocketError::requestFailed("Could not create a URL for socket " + socketPath_);
        }
        handle_.reset(curl_easy_init());
        if (!handle_) {
            throw DockerSocketError::requestFailed("Could not create a URL for socket " + socketPath_);
        }
        CURL* handle = handle_.get();
        curl_easy_setopt(handle, CURLOPT_UNIX_SOCKET_PATH, socketPath_.c_str());
        curl_easy_setopt(handle, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(handle, CURLOPT_PROXY, ""); // the socket is local: never a proxy from the environment
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer_);
        // libcurl would otherwise wait for "100 Continue" before sending a large body.
        headers_.reset(curl_slist_append(headers_.release(), "Expect:"));
        if (body) {
            body_ = *body;
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body_.data());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
            headers_.reset(curl_slist_append(headers_.release(), ("Content-Type: " + contentType).c_str()));
        } else if (method == "POST" || method == "PUT") {
            // An empty body with its length, and without libcurl's form content type.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
            headers_.reset(curl_slist_append(headers_.release(), "Content-Type:"));
        }
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers_.get());
    }

    // Runs the transfer; on failure returns the description of what went wrong.
    std::optional<std::string> perform(Transfer& transfer) {
        CURL* handle = handle_.get();
        transfer.handle = handle;
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeaderLine);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBodyBytes);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
        const CURLcode code = curl_easy_perform(handle);
        if (code == CURLE_OK) {
            return std::nullopt;
        }
        if (transfer.abortReason) {
            return transfer.abortReason;
        }
        return errorBuffer_[0] != '\0' ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code));
    }

private:
    static bool urlIsWellFormed(const std::string& url) {
        CURLU* parsed = curl_url();
        const CURLUcode code = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS);
        curl_url_cleanup(parsed);
        return code == CURLUE_OK;
    }

    std::string socketPath_;
    std::string url_;
    std::string body_;
    std::unique_ptr<CURL, CurlHandleDeleter> handle_;
    std::unique_ptr<curl_slist, CurlListDeleter> headers_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

std::string requestLogLine(const std::string& method, const std::string& path) {
    return "[DockerSocket] " + method + " " + redactedRequestTarget(path);
}

std::string bodyLogPart(std::size_t size, const std::string& contentType) {
    return " body=<" + std::to_string(size) + " bytes " + contentType + ">";
}

// The whole text of a small reply; of a large one its start, cut between UTF-8 sequences, and its size.
std::string loggedReplyText(const std::string& text) {
    constexpr std::size_t limit = RealDockerTransport::loggedReplyLimitBytes;
    if (text.size() <= limit) {
        return text;
    }
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes in all)";
}

std::string tooLargeDescription(std::size_t limit) {
    return "The reply is larger than the limit of " + std::to_string(limit) + " bytes.";
}

// A body of at most `limit` bytes: a larger declared length is refused before reading, and counting stops the
// transfer as soon as the limit is passed.
bool declaredLengthFits(Transfer& transfer, std::optional<std::uint64_t> length, std::size_t limit) {
    if (length && *length > limit) {
        transfer.abortReason = tooLargeDescription(limit);
        return false;
    }
    return true;
}

bool appendBounded(Transfer& transfer, std::string& data, std::string_view bytes, std::size_t limit) {
    if (bytes.size() > limit - data.size()) {
        transfer.abortReason = tooLargeDescription(limit);
        return false;
    }
    data.append(bytes);
    return true;
}

void runStream(const std::string& socketPath, const std::string& method, const std::string& path,
               const std::optional<std::string>& body, const std::string& contentType, std::int64_t timeoutSeconds,
               const ChunkSink& sink, const std::shared_ptr<std::atomic<bool>>& consumerGone, Logger& logger) {
    std::optional<CurlRequest> request;
    try {
        request.emplace(socketPath, method, path, body, contentType);
    } catch (const DockerSocketError&) {
        sink.fail(std::current_exception());
        return;
    }
    logger.log(requestLogLine(method, path) + bodyLogPart(body ? body->size() : 0, contentType));

    Transfer transfer;
    transfer.deadline = headDeadline(timeoutSeconds);
    transfer.timeoutSeconds = timeoutSeconds;
    transfer.isCancelled = [&consumerGone] {
        return consumerGone->load();
    };
    std::string errorBody;
    Utf8ChunkDecoder decoder;
    LineSplitter lines;
    const auto yieldLines = [&sink](std::vector<std::string> pieces) {
        for (std::string& line : pieces) {
            if (!sink.yield(std::move(line))) {
                return false;
            }
        }
        return true;
    };
    constexpr std::size_t errorLimit = RealDockerTransport::streamErrorBodyLimitBytes;
    transfer.onHead = [&transfer](int status, std::optional<std::uint64_t> length) {
        return status == 200 || declaredLengthFits(transfer, length, errorLimit);
    };
    transfer.onBody = [&](std::string_view bytes) {
        if (transfer.status != 200) {
            return appendBounded(transfer, errorBody, bytes, errorLimit);
        }
        return yieldLines(lines.push(decoder.decode(bytes)));
    };

    const std::optional<std::string> failure = request->perform(transfer);
    if (transfer.cancelled || sink.isTerminated()) {
        sink.finish();
        return;
    }
    if (failure && !transfer.headComplete) {
        sink.fail(std::make_exception_ptr(DockerSocketError::connectionFailed(*failure)));
        return;
    }
    if (failure) {
        // Once the head is in, the connection stood: a body that breaks off or is too large ends the stream
        // with the HTTP client's own error.
        sink.fail(std::make_exception_ptr(std::runtime_error(*failure)));
        return;
    }
    if (transfer.status != 200) {
        sink.fail(std::make_exception_ptr(
            DockerSocketError::apiError(transfer.status, dockerErrorMessage(errorBody, transfer.status))));
        return;
    }
    if (yieldLines(lines.push(decoder.finish()))) {
        sink.yield(lines.finish().value_or(std::string()));
    }
    sink.finish();
}

} // namespace

RealDockerTransport::RealDockerTransport(std::string socketPath, Logger& logger, DockerReplyLowSpeedLimit lowSpeedLimit)
    : socketPath_(std::move(socketPath))
    , logger_(logger)
    , lowSpeedLimit_(lowSpeedLimit) {}

DockerTransportReply RealDockerTransport::execute(const std::string& method, const std::string& path,
                                                  const std::optional<std::string>& body,
                                                  const std::string& contentType, std::int64_t timeoutSeconds,
                                                  std::size_t responseLimitBytes) {
    const std::stop_token stop = currentJobStopToken();
    if (stop.stop_requested()) {
        throw JobStoppedError();
    }
    CurlRequest request(socketPath_, method, path, body, contentType);
    logger_.log(requestLogLine(method, path) + (body ? bodyLogPart(body->size(), contentType) : std::string()));

    Transfer transfer;
    transfer.deadline = headDeadline(timeoutSeconds);
    transfer.timeoutSeconds = timeoutSeconds;
    transfer.lowSpeedLimit = lowSpeedLimit_;
    // A stopped job's request ends within a second: the progress callback looks at least that often.
    transfer.isCancelled = [stop] {
        return stop.stop_requested();
    };
    DockerTransportReply reply;
    transfer.onHead = [&transfer, &reply, responseLimitBytes](int, std::optional<std::uint64_t> length) {
        if (!declaredLengthFits(transfer, length, responseLimitBytes)) {
            return false;
        }
        // One buffer of the declared size instead of doublings that hold the old and the new at once. Its pages
        // become resident only as bytes arrive, so a length announced and never sent costs address space alone.
        if (length) {
            reply.data.reserve(static_cast<std::size_t>(*length));
        }
        return true;
    };
    transfer.onBody = [&transfer, &reply, responseLimitBytes](std::string_view bytes) {
        return appendBounded(transfer, reply.data, bytes, responseLimitBytes);
    };
    if (const std::optional<std::string> failure = request.perform(transfer)) {
        if (transfer.cancelled) {
            throw JobStoppedError();
        }
        throw DockerSocketError::connectionFailed(*failure);
    }
    reply.status = transfer.status;

    logger_.log(requestLogLine(method, path) + " -> HTTP " + std::to_string(reply.status));
    if (!reply.data.empty() && isValidUtf8(reply.data)) {
        logger_.log("[DockerSocket] response: " + loggedReplyText(reply.data));
    }
    return reply;
}

ChunkStream RealDockerTransport::executeStreaming(const std::string& method, const std::string& path,
                                                  std::optional<std::string> body, const std::string& contentType,
                                                  std::int64_t timeoutSeconds) {
    auto [stream, sink] = ChunkStream::make();
    auto consumerGone = std::make_shared<std::atomic<bool>>(false);
    sink.setOnTermination([consumerGone] { consumerGone->store(true); });
    // The thread owns copies of everything it uses, so the stream may outlive this transport; it ends with the
    // reply, or within a second of the consumer going (the progress callback sees the flag).
    std::thread([socketPath = socketPath_, method, path, body = std::move(body), contentType, timeoutSeconds,
                 sink = sink, consumerGone, &logger = logger_] {
        runStream(socketPath, method, path, body, contentType, timeoutSeconds, sink, consumerGone, logger);
    }).detach();
    return std::move(stream);
}

} // namespace pallinor
