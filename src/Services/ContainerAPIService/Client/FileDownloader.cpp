/*
 * Streams a URL's body into a local file while reporting progress. downloadFile chooses the proxy
 * route, then hands transferURL two callbacks that share the file, the byte count and the progress
 * handler by reference. The head callback checks the status, opens the file and announces the
 * size; the body callback appends each chunk, so it relies on the head having come first.
 * Exceptions unwind through DownloadFile, whose destructor releases the descriptor.
 */
#include "Services/ContainerAPIService/Client/FileDownloader.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/FileURL.h"
#include "Cofferly/ProxyEnvironment.h"
#include "ContainerPersistence/PathUtils.h"
#include "app/net/HttpTransfer.h"

#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace ContainerAPIClient {

namespace {

using TerminalProgress::ProgressUpdateEvent;

// A decimal 64-bit integer with an optional sign and nothing else.
std::optional<std::int64_t> decimalLength(std::string_view text) {
    // std::from_chars accepts a leading minus but not a plus, so the plus is dropped by hand.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit: "12ab" yields 12 with end short of
    // the text, which the last test rejects. A number too large for 64 bits sets error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The proxy the environment names for the URL, reached at its host and port alone.
pallinor::HttpProxyRoute proxyRoute(const std::string& url) {
    const Cofferly::ProxyURL source = Cofferly::ProxyEnvironment::parse(url);
    if (!source.host) {
        return {.kind = pallinor::HttpProxyRoute::Kind::direct};
    }
    const std::size_t schemeEnd = url.find("://");
    const std::optional<std::string_view> scheme =
        schemeEnd == std::string::npos ? std::nullopt : std::optional(std::string_view(url).substr(0, schemeEnd));
    const std::optional<Cofferly::ProxyURL> proxy = Cofferly::ProxyEnvironment::proxyURL(
        scheme, *source.host, ContainerPersistence::PathUtils::processEnvironment());
    if (!proxy || !proxy->host) {
        return {.kind = pallinor::HttpProxyRoute::Kind::direct};
    }
    return {.kind = pallinor::HttpProxyRoute::Kind::server, .host = *proxy->host, .port = proxy->port.value_or(8080)};
}

// The destination, opened only once the final response is known to be a success.
class DownloadFile {
public:
    explicit DownloadFile(std::string path)
        : path_(std::move(path)) {}
    // Covers the paths where an exception skips close(); a failure here goes unreported, since a
    // destructor should not throw.
    ~DownloadFile() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    void open() {
        descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor_ < 0) {
            throw std::system_error(errno, std::generic_category(), path_);
        }
    }

    void write(std::string_view bytes) {
        // write may take fewer bytes than offered, so the loop goes on with the rest: 100 of 256
        // bytes written leaves 156. A call interrupted by a signal before writing anything is
        // repeated.
        while (!bytes.empty()) {
            const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                throw std::system_error(errno, std::generic_category(), path_);
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void close() {
        // The member is cleared before closing, so a throw from here cannot make the destructor
        // close the same number again, which might by then belong to another file.
        const int descriptor = std::exchange(descriptor_, -1);
        if (descriptor >= 0 && ::close(descriptor) != 0) {
            throw std::system_error(errno, std::generic_category(), path_);
        }
    }

private:
    std::string path_;
    int descriptor_ = -1;
};

} // namespace

void FileDownloader::downloadFile(const std::string& url, const std::string& destination,
                                  const TerminalProgress::ProgressUpdateHandler& progressUpdate) {
    DownloadFile file(Cofferly::filePathFromLocation(destination));
    std::int64_t received = 0;
    const pallinor::HttpTransferReceiver receiver{
        .head =
            [&](const pallinor::HttpResponseHead& head) {
                // Must stay ahead of open(), which truncates: an error status then leaves an
                // existing destination untouched.
                if (head.status() < 200 || head.status() > 299) {
                    throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::internalError,
                                                          "failed to download " + url + ": HTTP status " +
                                                              std::to_string(head.status()));
                }
                // Opening here rather than at the first chunk means a successful response with no
                // body still produces an empty file.
                file.open();
                const std::optional<std::string> length = head.header("Content-Length");
                // A missing or unreadable length is no error; the total is simply not announced,
                // and the sizes still are.
                const std::optional<std::int64_t> total = length ? decimalLength(*length) : std::nullopt;
                if (total && progressUpdate) {
                    progressUpdate({ProgressUpdateEvent::addTotalSize(*total)});
                }
            },
        .body =
            [&](std::string_view chunk) {
                file.write(chunk);
                // setSize gets the running total, not the increment: chunks of 100 and 50 bytes
                // report 100, then 150.
                received += static_cast<std::int64_t>(chunk.size());
                if (progressUpdate) {
                    progressUpdate({ProgressUpdateEvent::setSize(received)});
                }
            },
    };
    const pallinor::HttpTransferSettings settings{
        .connectTimeout = std::chrono::seconds(30),
        .idleTimeout = std::nullopt,
        .maxRedirects = 5,
        .proxy = proxyRoute(url),
        .chunkSize = 256 * 1024,
    };
    pallinor::transferURL(url, settings, receiver);
    // Closed explicitly so that a write error the system reports only at close reaches the caller
    // instead of being lost in the destructor.
    file.close();
}

} // namespace ContainerAPIClient
