// ProgressConfig: the immutable description of one terminal progress bar: the descriptor it writes to (the
// caller keeps owning it), its starting titles and totals, which parts of the line it shows, the line's nominal
// width, its glyph theme and its output mode. Made from Arguments, whose totals must be absent or above zero;
// otherwise the constructor throws ProgressConfig::Error. A plain value.
//   ProgressConfig config({.terminal = STDERR_FILENO, .description = "Fetching", .totalSize = 4096});
//   ProgressBar bar(config);
#pragma once

#include "TerminalProgress/ProgressTheme.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace TerminalProgress {

struct ProgressConfig {
    // ansi redraws in place, color likewise with colours, plain writes a new line per redraw (for logs and pipes).
    enum class OutputMode { ansi, plain, color };

    class Error : public std::exception {
    public:
        enum class Kind { invalid };

        Error(Kind kind, std::string message);
        Kind kind() const { return kind_; }
        const std::string& message() const { return message_; }
        // "failed to validate config (" + message + ")".
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        Kind kind_;
        std::string message_;
        std::string description_;
    };

    // What the constructor takes; the totals come in the order tasks, items, size.
    struct Arguments {
        int terminal = STDERR_FILENO;
        std::string description{};
        std::string subDescription{};
        std::string itemsName{};
        bool showSpinner = true;
        bool showTasks = false;
        bool showDescription = true;
        bool showPercent = true;
        bool showProgressBar = false;
        bool showItems = false;
        bool showSize = true;
        bool showSpeed = true;
        bool showTime = true;
        bool ignoreSmallSize = false;
        std::optional<std::int64_t> totalTasks{};
        std::optional<std::int64_t> totalItems{};
        std::optional<std::int64_t> totalSize{};
        std::int64_t width = 120;
        // None gives a DefaultProgressTheme.
        std::shared_ptr<const ProgressTheme> theme{};
        bool clearOnFinish = true;
        bool disableProgressUpdates = false;
        OutputMode outputMode = OutputMode::ansi;
    };

    // Throws Error invalid for a total tasks, then total items, then total size at or below zero.
    explicit ProgressConfig(Arguments arguments);

    int terminal;
    std::string initialDescription;
    // Carried for the caller; the bar starts with an empty sub-description.
    std::string initialSubDescription;
    std::string initialItemsName;
    bool showSpinner;
    bool showTasks;
    bool showDescription;
    bool showPercent;
    bool showProgressBar;
    bool showItems;
    bool showSize;
    bool showSpeed;
    bool showTime;
    // Hide percentage, bar, size and speed while the total size is at most 1,048,576 bytes.
    bool ignoreSmallSize;
    std::optional<std::int64_t> initialTotalTasks;
    std::optional<std::int64_t> initialTotalSize;
    std::optional<std::int64_t> initialTotalItems;
    // The whole line's nominal width: the bar gets this minus the text before it minus 45 columns.
    std::int64_t width;
    std::shared_ptr<const ProgressTheme> theme;
    bool clearOnFinish;
    bool disableProgressUpdates;
    OutputMode outputMode;
};

} // namespace TerminalProgress
