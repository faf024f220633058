// SystemLogFieldRuns: the fields of the container system's log lines (time, thread, type, activity, pid, ttl,
// process name, runtime, system, message) as runs of a LogTextView, and each field's colour in a theme. A run
// names its field (the colour index is the field), so a change of scheme or contrast only swaps the colours.
// A line is coloured when it matches the log's pattern whole; any other line keeps the text colour.
// Main thread only (the colours); the runs are pure.
//   appendSystemLogFieldRuns(text, 0, text.size(), runs);
//   view->setExtraRunColors(systemLogFieldColors(accessibleTheme(view), view->palette().color(QPalette::Text)));
#pragma once

#include "app/model/AccessibleTheme.h"
#include "app/ui/kit/LogTextView.h"

#include <QColor>

#include <cstdint>
#include <string_view>
#include <vector>

namespace pallinor {

enum class SystemLogField : std::uint32_t { time, thread, type, activity, pid, ttl, pname, runtime, system, message };

// Adds the runs of the lines that begin in text[begin, end): `begin` starts a line, and a line runs to its line
// feed or to `end`.
void appendSystemLogFieldRuns(std::string_view text, std::size_t begin, std::size_t end,
                              std::vector<LogTextView::ExtraRun>& runs);

// Indexed by SystemLogField; the message takes `primary`, the text colour.
std::vector<QColor> systemLogFieldColors(const AccessibleTheme& theme, QColor primary);

} // namespace pallinor
