// LogHandler: where a Logger's entries go. A handler is a value: each logger holds its own copy (clone), with
// its own level and metadata; what the copies share (an open file, a socket) must be safe to use from any
// thread, since log() runs on the logging thread. Handlers write every entry they get: the Logger filters by
// level first. A metadata provider is part of the interface; the handlers here have none and ignore one set.
//   class MyHandler : public LogHandler { ... void log(const LogEntry& entry) const override; };
#pragma once

#include "ContainerLog/LogEntry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ContainerLog {

using MetadataProvider = std::function<LogMetadata()>;

class LogHandler {
public:
    virtual ~LogHandler() = default;

    virtual std::unique_ptr<LogHandler> clone() const = 0;
    virtual void log(const LogEntry& entry) const = 0;

    LogLevel logLevel() const { return level_; }
    void setLogLevel(LogLevel level) { level_ = level; }

    const LogMetadata& metadata() const { return metadata_; }
    void setMetadata(LogMetadata metadata);
    std::optional<MetadataValue> metadataValue(const std::string& key) const;
    // Nothing removes the key.
    void setMetadataValue(const std::string& key, std::optional<MetadataValue> value);

    virtual std::optional<MetadataProvider> metadataProvider() const { return std::nullopt; }
    virtual void setMetadataProvider(MetadataProvider) {}

protected:
    explicit LogHandler(LogLevel level = LogLevel::info)
        : level_(level) {}
    LogHandler(const LogHandler&) = default;
    LogHandler& operator=(const LogHandler&) = default;

    // Called after every change of the metadata, for handlers that keep a text made from it.
    virtual void metadataChanged() {}

private:
    LogLevel level_;
    LogMetadata metadata_;
};

} // namespace ContainerLog
