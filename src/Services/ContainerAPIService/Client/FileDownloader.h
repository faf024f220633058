// FileDownloader: downloads one resource over HTTP or HTTPS straight into a file, reporting what it learns as
// progress: one [addTotalSize] when the response announces a decimal Content-Length, then a [setSize] with the
// bytes received so far after each chunk, on the calling thread and in order. The proxy is the one the
// environment names for the URL's scheme and host (ProxyEnvironment), reached at its host and port (8080 when it
// names none), never with its credentials; libcurl's own reading of the proxy variables is off. Connecting may
// take 30 seconds; a slow transfer is never cut; at most 5 redirects, on the URL's own scheme. The file is written
// at the destination's decoded path, replacing what is there; a final status outside 200 to 299 writes nothing
// and fails with ContainerRuntimeError(internalError) "failed to download <url>: HTTP status <n>". Other failures
// pass on: HttpFetchError (an unusable URL before any connection, connection, proxy and transfer failures) and
// std::system_error (the file); a partly written file stays. Blocks; thread-safe: no state.
//   FileDownloader::downloadFile("https://example.org/vmlinux", "file:///tmp/vmlinux", bar.handler());
#pragma once

#include "TerminalProgress/ProgressUpdateEvent.h"

#include <string>

namespace ContainerAPIClient {

struct FileDownloader {
    // `destination` is a file URL (or a plain path).
    static void downloadFile(const std::string& url, const std::string& destination,
                             const TerminalProgress::ProgressUpdateHandler& progressUpdate = {});
};

} // namespace ContainerAPIClient
