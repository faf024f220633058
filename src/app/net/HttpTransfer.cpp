/*
 * Runs one blocking GET on a libcurl handle of its own and streams the final response to the
 * receiver. transferURL sets the handle up and performs it; libcurl then calls receiveBody, which
 * hands over the head before the first chunk. TransferState links the two sides and carries a
 * receiver's exception back past libcurl's C code, to be rethrown once the transfer has ended.
 */
#include "app/net/HttpTransfer.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace pallinor {

namespace {

// Threads that race to the first transfer wait here until the global set-up is done, so none
// creates a handle too early.
void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets unique_ptr release the handle on every way out of transferURL, exceptions included.
struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// What the write callback needs; an exception of the receiver is kept here, as none may cross libcurl.
struct TransferState {
    CURL* curl = nullptr;
    const HttpTransferReceiver* receiver = nullptr;
    bool headDelivered = false;
    std::exception_ptr failure{};

    void deliverHead() {
        // Set before the receiver runs, so a head callback that throws is not called a second
        // time.
        headDelivered = true;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (!receiver->head) {
            return;
        }
        // The lookup captures the handle, not this state, and works only while that handle lives.
        CURL* handle = curl;
        receiver->head(HttpResponseHead(status, [handle](const std::string& name) -> std::optional<std::string> {
            curl_header* header = nullptr;
            // Request -1 is the last one, the response after every followed redirect.
            if (curl_easy_header(handle, name.c_str(), 0, CURLH_HEADER, -1, &header) != CURLHE_OK) {
                return std::nullopt;
            }
            return std::string(header->value);
        }));
    }
};

// libcurl takes any return value other than the number of bytes offered as a failure and ends the
// transfer, which is how returning 0 for a chunk stops it after an exception.
std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* state = static_cast<TransferState*>(context);
    try {
        if (!state->headDelivered) {
            state->deliverHead();
        }
        if (state->receiver->body) {
            state->receiver->body(std::string_view(data, size * count));
        }
        return size * count;
    } catch (...) {
        state->failure = std::current_exception();
        return 0;
    }
}

void applyProxy(CURL* curl, const HttpProxyRoute& proxy) {
    switch (proxy.kind) {
    case HttpProxyRoute::Kind::environment:
        return;
    case HttpProxyRoute::Kind::direct:
        // An empty proxy is no proxy, and an empty exception list stops libcurl reading NO_PROXY.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        return;
    case HttpProxyRoute::Kind::server: {
        const bool ipv6 = proxy.host.find(':') != std::string::npos;
        const std::string server = "http://" + (ipv6 ? "[" + proxy.host + "]" : proxy.host);
        // libcurl copies string options, so the local text may go once this returns.
        curl_easy_setopt(curl, CURLOPT_PROXY, server.c_str());
        // The option is read from variadic arguments as a long, so the 16-bit port must be
        // widened.
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        return;
    }
    }
}

} // namespace

long transferURL(const std::string& url, const HttpTransferSettings& settings, const HttpTransferReceiver& receiver) {
    const char* scheme = url.starts_with("https://") ? "https" : url.starts_with("http://") ? "http" : nullptr;
    if (scheme == nullptr) {
        throw HttpFetchError(HttpFetchError::Kind::unsupportedAddress, "Unsupported URL: " + url);
    }
    initializeCurlOnce();
    const std::unique_ptr<CURL, EasyHandleDeleter> handle(curl_easy_init());
    if (!handle) {
        throw HttpFetchError(HttpFetchError::Kind::requestFailed, "Could not start a request for " + url);
    }
    CURL* curl = handle.get();
    TransferState state{.curl = curl, .receiver = &receiver};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.maxRedirects);
    // Keeps libcurl from using signals for time-outs, which would be unsafe with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate match the host name, beyond the chain check above.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (settings.trustedCertificates) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.trustedCertificates->c_str());
    }
    // libcurl reads 0 as its built-in default of 300 seconds, not as no limit.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectTimeout.count()));
    if (settings.idleTimeout) {
        // Less than one byte a second for the whole idle time counts as a stalled transfer.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.idleTimeout->count()));
    }
    applyProxy(curl, settings.proxy);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, settings.chunkSize);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(curl);
    // Comes before the result code: a receiver's exception also makes libcurl report a write
    // error, which would otherwise hide the real cause.
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
    if (code != CURLE_OK) {
        // The buffer holds the more detailed text but may stay empty, in which case the general
        // text for the code serves.
        const std::string reason = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        throw HttpFetchError(HttpFetchError::Kind::requestFailed, "Could not fetch " + url + ": " + reason);
    }
    if (!state.headDelivered) {
        // An empty body never reached the write callback.
        state.deliverHead();
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

} // namespace pallinor
