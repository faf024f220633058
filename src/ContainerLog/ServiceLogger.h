// ServiceLogger: sets up a service's logging once at start-up: every logger made afterwards writes to the log
// file when one is given and can be opened, and to the system log otherwise; a file that cannot be opened is
// reported once, at error level, through the returned logger. Never fails. Call it before making other loggers.
//   Logger log = ServiceLogger::bootstrap("div.azeva.ririzurud.apiserver", "main", {}, debug, logPath);
#pragma once

#include "ContainerLog/Logger.h"
#include "ContainerLog/OSLogHandler.h"
#include "app/base/FilePath.h"

#include <map>
#include <optional>
#include <string>

namespace ContainerLog::ServiceLogger {

Logger bootstrap(const std::string& label, const std::string& category,
                 const std::map<std::string, std::string>& metadata, bool debug,
                 const std::optional<pallinor::FilePath>& logPath,
                 const std::string& systemLogSocket = defaultSystemLogSocket);

} // namespace ContainerLog::ServiceLogger
