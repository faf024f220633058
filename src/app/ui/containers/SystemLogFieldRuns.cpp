/*
 * Turns log text into coloured runs. The text is walked line by line, each line is matched against
 * one shared pattern, and every non-empty named group becomes a run whose third value is the
 * group's index in the field name table. The colour list is built separately in that same order,
 * so table, enum and colours must change together.
 */
#include "app/ui/containers/SystemLogFieldRuns.h"

#include "app/base/TextPattern.h"
#include "app/model/StandardColor.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/text/IcuPattern.h"

#include <array>
#include <string>

namespace pallinor {

namespace {

// The log's own line format, in ICU's syntax; group names are the fields'.
constexpr std::string_view linePattern =
    R"((?<time>\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}-\d{4}) (?<thread>[0-9a-f]x[0-9a-f]{6})\s+(?<type>\w+)\s+)"
    R"((?<activity>\S+)\s+(?<pid>\d+)\s+(?<ttl>\d+)\s+(?<pname>\S+)\s+\[(?<runtime>\S+):(?<system>\S+)\]\s+)"
    R"((?<message>.+))";

constexpr std::array<std::string_view, 10> fieldNames{"time", "thread", "type",    "activity", "pid",
                                                      "ttl",  "pname",  "runtime", "system",   "message"};

// A match may begin anywhere in its line, so the line is matched whole after a lazy prefix.
const TextPattern& lineMatcher() {
    // Built on the first call and reused for later lines.
    static const TextPattern matcher(".*?" + re2PatternFromICU(linePattern));
    return matcher;
}

// Linear search: "pid" gives 4, and a name that is not in the table gives 10, one past the last
// field.
std::uint32_t fieldNamed(std::string_view name) {
    std::uint32_t field = 0;
    while (field < fieldNames.size() && fieldNames[field] != name) {
        ++field;
    }
    return field;
}

void appendLineRuns(std::string_view line, std::size_t lineBegin, std::vector<LogTextView::ExtraRun>& runs) {
    // The any-character wildcard stops before a carriage return, so a CRLF line is matched without it.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const auto groups = lineMatcher().wholeMatchGroups(line);
    if (!groups) {
        return;
    }
    // Group offsets count from the start of the line, so lineBegin is added: 0 to 31 in a line
    // that starts at 100 becomes 100 to 131.
    for (const TextPattern::NamedGroup& group : *groups) {
        if (group.end > group.begin) {
            runs.push_back({lineBegin + group.begin, lineBegin + group.end, fieldNamed(group.name)});
        }
    }
}

} // namespace

void appendSystemLogFieldRuns(std::string_view text, std::size_t begin, std::size_t end,
                              std::vector<LogTextView::ExtraRun>& runs) {
    while (begin < end) {
        // Without a further line feed, find gives npos and min falls back to end. For "ab\ncd"
        // with end 5, the lines are 0 to 2 and 3 to 5; begin then becomes 6 and the loop stops.
        const std::size_t lineEnd = std::min(text.find('\n', begin), end);
        appendLineRuns(text.substr(begin, lineEnd - begin), begin, runs);
        begin = lineEnd + 1;
    }
}

std::vector<QColor> systemLogFieldColors(const AccessibleTheme& theme, QColor primary) {
    const ColorScheme scheme = theme.colorScheme;
    const auto standard = [scheme](StandardColor color) {
        return toQColor(standardColor(color, scheme));
    };
    QColor runtime = standard(StandardColor::red);
    if (theme.increaseContrast) {
        runtime = scheme == ColorScheme::dark ? QColor::fromRgbF(1, 0.36f, 0.32f) : QColor::fromRgbF(0.72f, 0, 0);
    }
    // Same order as the field names, since a run's index picks its colour here.
    return {standard(StandardColor::gray),   standard(StandardColor::blue),
            standard(StandardColor::orange), standard(StandardColor::purple),
            standard(StandardColor::cyan),   toQColor(theme.statusColor(AccessibleStatus::success)),
            standard(StandardColor::mint),   runtime,
            standard(StandardColor::yellow), primary};
}

} // namespace pallinor
