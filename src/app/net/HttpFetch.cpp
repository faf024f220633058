#include "app/net/HttpFetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <utility>

namespace pallinor {

namespace {

void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

} // namespace

HttpFetchError::HttpFetchError(Kind kind, std::string description)
    : kind_(kind)
    , description_(std::move(description)) {}

HttpFetchResponse fetchURL(const std::string& url, const HttpFetchOptions& options) {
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
    HttpFetchResponse response;
    char errorText[CURL_ERROR_SIZE] = {};
    const long idleSeconds = static_cast<long>(options.idleTimeout.count());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options.trustedCertificates) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.trustedCertificates->c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, idleSeconds);
    // Less than one byte a second for the whole idle time counts as a stalled transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        const std::string reason = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        throw HttpFetchError(HttpFetchError::Kind::requestFailed, "Could not fetch " + url + ": " + reason);
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

} // namespace pallinor
