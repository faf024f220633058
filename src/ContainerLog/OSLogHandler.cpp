/*
 * Sends each entry as one syslog datagram over a Unix socket that clones share. The socket is
 * never connected and each send names the path, so a daemon that starts later receives the entries
 * that follow. The handler's own metadata is formatted when it changes and reused by entries that
 * bring none; other entries are merged and formatted as they are logged.
 */
#include "ContainerLog/OSLogHandler.h"

#include "app/process/ChildProcess.h"

#include <array>
#include <cstring>
#include <ctime>

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace ContainerLog {
namespace {

int severityOf(LogLevel level) {
    switch (level) {
    case LogLevel::trace:
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::notice:
    case LogLevel::warning:
        return LOG_NOTICE;
    case LogLevel::error:
        return LOG_ERR;
    case LogLevel::critical:
        return LOG_CRIT;
    }
    // Reached only by a number outside the enum, as the switch covers each level.
    return LOG_NOTICE;
}

// The traditional header the system's log daemon reads: priority, local time stamp, tag and process id.
std::string datagramHeader(LogLevel level, const std::string& tag) {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills a local buffer, where localtime would share one between logging threads.
    std::tm local{};
    ::localtime_r(&now, &local);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%b %e %H:%M:%S", &local);
    // Facility and severity share one number: LOG_USER is 8 and LOG_ERR is 3, so an error entry
    // starts with "<11>".
    return "<" + std::to_string(LOG_USER | severityOf(level)) + ">" + stamp.data() + " " + tag + "[" +
           std::to_string(::getpid()) + "]: ";
}

} // namespace

// A failed socket() is not reported here; log() asks isOpen() before it sends.
OSLogHandler::OSLogHandler(std::string label, std::string category, std::string socketPath)
    : label_(std::move(label))
    , category_(std::move(category))
    , socketPath_(std::move(socketPath))
    , socket_(std::make_shared<const pallinor::FileDescriptor>(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))) {}

std::unique_ptr<LogHandler> OSLogHandler::clone() const {
    return std::make_unique<OSLogHandler>(*this);
}

// Two pairs give "[id=7] [op=x]". An empty map gives nothing instead of an empty text, so textOf()
// adds no trailing space.
std::optional<std::string> OSLogHandler::formatMetadata(const LogMetadata& metadata) {
    if (metadata.empty()) {
        return std::nullopt;
    }
    std::string text;
    for (const auto& [key, value] : metadata) {
        text += (text.empty() ? "[" : " [") + key + "=" + value.description() + "]";
    }
    return text;
}

// Convertible functions of the handler's metadata run here, so entries without their own metadata
// carry the text made at the last change.
void OSLogHandler::metadataChanged() {
    formattedMetadata_ = formatMetadata(metadata());
}

std::string OSLogHandler::textOf(const LogEntry& entry) const {
    // Merges the maps instead of appending to the kept text, so a key held by both appears once,
    // with the entry's value.
    const std::optional<std::string> metadataText =
        entry.metadata.empty() ? formattedMetadata_ : formatMetadata(mergedMetadata(metadata(), entry.metadata));
    return metadataText ? entry.message + " " + *metadataText : entry.message;
}

void OSLogHandler::log(const LogEntry& entry) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating null: with the 108 bytes of sun_path on Linux,
    // 107 characters still fit. The copy below relies on this test.
    if (!socket_->isOpen() || socketPath_.size() >= sizeof(address.sun_path)) {
        return;
    }
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    const std::string datagram = datagramHeader(entry.level, label_) + "[" + category_ + "] " + textOf(entry);
    // No socket at the path means no log daemon: the entry is dropped, as a disabled type's would be.
    [[maybe_unused]] const ssize_t sent = ::sendto(socket_->get(), datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                                   reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

} // namespace ContainerLog
