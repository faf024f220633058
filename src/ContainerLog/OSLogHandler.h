// OSLogHandler: sends entries to the system log as syslog datagrams on a Unix-domain socket (/dev/log unless
// another is given). The tag is the label, the category comes in brackets before the text, the text is the
// message followed by the metadata as "[key=value]" pairs. trace and debug go out as debug, info as info,
// notice and warning as notice, error as err, critical as crit. Without a socket at the path every type is
// disabled and entries are dropped. Copies share one socket; log() may run on any thread.
//   OSLogHandler handler("div.azeva.ririzurud.apiserver", "main");
//   // <14>Jan 31 12:34:56 div.azeva.ririzurud.apiserver[4242]: [main] started [id=7]
#pragma once

#include "ContainerLog/LogHandler.h"

#include <optional>
#include <string>

namespace pallinor {
class FileDescriptor;
}

namespace ContainerLog {

inline constexpr const char* defaultSystemLogSocket = "/dev/log";

class OSLogHandler : public LogHandler {
public:
    OSLogHandler(std::string label, std::string category, std::string socketPath = defaultSystemLogSocket);

    std::unique_ptr<LogHandler> clone() const override;
    void log(const LogEntry& entry) const override;

    const std::optional<std::string>& formattedMetadata() const { return formattedMetadata_; }
    // Nothing for an empty map, else each entry as "[key=value]", joined with one blank.
    static std::optional<std::string> formatMetadata(const LogMetadata& metadata);
    // The text an entry is sent with: the message, then a blank and the metadata text when there is one.
    std::string textOf(const LogEntry& entry) const;

private:
    void metadataChanged() override;

    std::string label_;
    std::string category_;
    std::string socketPath_;
    std::optional<std::string> formattedMetadata_;
    std::shared_ptr<const pallinor::FileDescriptor> socket_;
};

} // namespace ContainerLog
