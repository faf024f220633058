/*
 * Carries out one registry request over libcurl, following redirects itself. perform() keeps one
 * easy handle for the hops and gives each hop a new Exchange, through which the C callbacks share
 * state: onHeader records status and headers, onBody uses that status to choose between the sink
 * and the error text, and onUpload feeds the request body. After each transfer, perform() returns
 * the answer, throws, or goes round again with the redirect target.
 */
#include "Cofferly/Registry/RegistryTransport.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "app/base/AsciiText.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <curl/curl.h>

namespace Cofferly {

namespace {

// Counts redirects followed, not requests: up to eleven requests are sent, and a redirect in the
// eleventh answer fails.
constexpr int maxRedirects = 10;
constexpr std::size_t errorBodyLimit = 4096;

// These deleters let unique_ptr release libcurl's objects on every way out, including the throws
// inside the redirect loop.
struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct URLFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

[[noreturn]] void fail(std::string message) {
    throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError, std::move(message));
}

// Scheme, host and port, the port filled in from the scheme when the URL leaves it out.
std::string originOf(const std::string& url) {
    const std::unique_ptr<CURLU, URLFree> parsed(curl_url());
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    std::string origin;
    for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* value = nullptr;
        if (curl_url_get(parsed.get(), part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) {
            return {};
        }
        origin += value;
        origin += '|';
        // curl_url_get hands over an allocated string, which must be released with curl_free once
        // it is copied.
        curl_free(value);
    }
    return origin;
}

// A redirect's query may carry a signature that grants access (presigned storage URLs): errors leave it out.
std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find('?'));
}

// State of a single hop, handed to the callbacks as their context pointer. It must stay in place
// until curl_easy_perform returns, and the request it points to must outlive it.
struct Exchange {
    const RegistryRequest* request = nullptr;
    RegistryResponse response;
    bool sinkStopped = false;
    std::size_t uploaded = 0;
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto* exchange = static_cast<Exchange*>(context);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // The status must be known before the body arrives: the body callback routes by it.
        const std::size_t blank = line.find(' ');
        exchange->response.status = blank == std::string_view::npos ? 0 : std::atol(line.data() + blank + 1);
        // One transfer can bring several header blocks, such as a 100 Continue before the final
        // answer; clearing at each status line keeps only the last block's headers.
        exchange->response.headers.clear();
        return size * count;
    }
    const std::size_t colon = line.find(':');
    // The blank line that ends a header block has no colon and is skipped. "Content-Type:
    // text/plain" is stored as "content-type" with the value "text/plain", its surrounding blanks
    // and line end removed.
    if (colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
            value.remove_suffix(1);
        }
        exchange->response.headers.emplace(pallinor::asciiLowercased(line.substr(0, colon)), std::string(value));
    }
    return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* exchange = static_cast<Exchange*>(context);
    const std::size_t length = size * count;
    if (exchange->response.status >= 200 && exchange->response.status < 300) {
        // Without a sink the body of a 2xx answer is read and dropped.
        if (exchange->request->sink && !exchange->request->sink(std::string_view(data, length))) {
            exchange->sinkStopped = true;
            // Returning fewer bytes than were offered makes libcurl abort with a write error;
            // sinkStopped lets perform() tell this from a real failure.
            return 0;
        }
        return length;
    }
    std::string& kept = exchange->response.errorBody;
    // The inner min keeps the subtraction from wrapping below zero. With 4000 bytes kept and 500
    // arriving, 96 are added; later pieces add none, yet are reported as consumed so that the
    // transfer runs to its end.
    kept.append(data, std::min(length, errorBodyLimit - std::min(errorBodyLimit, kept.size())));
    return length;
}

std::size_t onUpload(char* buffer, std::size_t size, std::size_t count, void* context) {
    auto* exchange = static_cast<Exchange*>(context);
    const std::string& body = exchange->request->body;
    // A 10-byte body read through a 4-byte buffer goes out as 4, 4 and 2 bytes; a further call
    // returns 0, which libcurl takes as the end of the body.
    const std::size_t length = std::min(size * count, body.size() - exchange->uploaded);
    body.copy(buffer, length, exchange->uploaded);
    exchange->uploaded += length;
    return length;
}

void configure(CURL* handle, const RegistryRequest& request, Exchange& exchange) {
    // Each hop is a transfer of its own, so this limit covers redirect targets too: a Location
    // with another scheme fails instead of being opened.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which matters because perform() may run
    // in several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 256L * 1024L);
    // perform() must see each redirect before it is followed, to decide again whether the
    // Authorization header may go along.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    if (request.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (request.method == "PUT" || request.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(handle, CURLOPT_READDATA, &exchange);
        // Announces the exact length, so that the body is sent with a Content-Length, even when it
        // is empty.
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // CURLOPT_UPLOAD alone would send PUT; this puts the request's own verb on the wire, which
        // POST needs.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
}

} // namespace

std::optional<std::string> RegistryResponse::header(const std::string& lowerCaseName) const {
    if (const auto found = headers.find(lowerCaseName); found != headers.end()) {
        return found->second;
    }
    return std::nullopt;
}

namespace RegistryTransport {

RegistryResponse perform(const RegistryRequest& request) {
    const Easy handle(curl_easy_init());
    if (!handle) {
        fail("failed to start an HTTP request");
    }
    const std::string requestOrigin = originOf(request.url);
    std::string url = request.url;
    for (int redirects = 0;; ++redirects) {
        // A new Exchange per hop drops the redirect answer's headers and error text and sets
        // uploaded back to 0, so a body is sent again from its start.
        Exchange exchange;
        exchange.request = &request;
        configure(handle.get(), request, exchange);
        HeaderList headers;
        for (const std::string& line : request.headers) {
            // curl_slist_append returns the head of the list, so ownership is released to the call
            // and taken back from its result.
            headers.reset(curl_slist_append(headers.release(), line.c_str()));
        }
        // Another host or port (or a change of scheme) is another party: it gets no credentials.
        if (request.authorization && originOf(url) == requestOrigin) {
            const std::string line = "Authorization: " + *request.authorization;
            headers.reset(curl_slist_append(headers.release(), line.c_str()));
        }
        // libcurl does not copy the header list, so headers must live until the transfer is over;
        // the URL string is copied.
        curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
        char errorText[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorText);
        const CURLcode code = curl_easy_perform(handle.get());
        // Checked before the result code, because a stopped sink also shows up as a write error
        // and would otherwise be reported as a failed request.
        if (exchange.sinkStopped) {
            throw ContainerRuntimeError(ContainerRuntimeError::Code::interrupted, std::string(stopped));
        }
        if (code != CURLE_OK) {
            fail("request to " + withoutQuery(url) +
                 " failed: " + (errorText[0] != '\0' ? errorText : curl_easy_strerror(code)));
        }
        curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &exchange.response.status);
        char* location = nullptr;
        // With following switched off, libcurl reports here the absolute URL it would have gone
        // to, relative locations already resolved. It stays null without a Location header, and
        // such an answer is returned as it is.
        curl_easy_getinfo(handle.get(), CURLINFO_REDIRECT_URL, &location);
        const long status = exchange.response.status;
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!redirect || location == nullptr) {
            exchange.response.url = url;
            return std::move(exchange.response);
        }
        if (redirects == maxRedirects) {
            fail("request to " + withoutQuery(request.url) + " was redirected more than " +
                 std::to_string(maxRedirects) + " times");
        }
        // The string behind location belongs to the handle, so it is copied before the next
        // transfer can replace it.
        url = location;
    }
}

std::string escape(std::string_view text) {
    // libcurl allocates the result, so it is copied and then released with curl_free. "a/b c"
    // becomes "a%2Fb%20c".
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string result = escaped != nullptr ? escaped : "";
    curl_free(escaped);
    return result;
}

} // namespace RegistryTransport

} // namespace Cofferly
