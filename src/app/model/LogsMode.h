// LogsMode: which log of a container or machine the logs panel follows: the process's standard output and
// error ("stdio", the starting mode) or the boot log ("boot"). Pure and thread-safe.
//   logsModeFromRawValue("boot");   // LogsMode::boot
//   logsModeFromRawValue("BOOT");   // nothing: raw texts match exactly
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace pallinor {

enum class LogsMode { stdio, boot };

inline constexpr std::array<LogsMode, 2> allLogsModes{LogsMode::stdio, LogsMode::boot};

std::string_view rawValue(LogsMode mode);
std::optional<LogsMode> logsModeFromRawValue(std::string_view text);

} // namespace pallinor

template<>
struct std::hash<pallinor::LogsMode> {
    std::size_t operator()(pallinor::LogsMode mode) const noexcept {
        return std::hash<std::string_view>{}(pallinor::rawValue(mode));
    }
};
