// The system pages' texts: the container system's log (a window fetched with `--last`, or followed through the
// logs panel's logsTask_, so one follow runs at a time for both panels), its filter, starting and stopping the
// container system, and the Docker Engine's events. The log window and the events number their requests, so a
// slow fetch never overwrites a newer one's text.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerCLI.h"
#include "app/container/ContainerCLICommands.h"
#include "app/log/Logger.h"
#include "app/state/AppStateDockerBridge.h"
#include "app/state/FailureDescription.h"
#include "app/state/OffMain.h"

#include <QPointer>

#include <algorithm>

namespace pallinor {

namespace {

std::string periodSuffix(const std::string& period) {
    if (period == "minutes") {
        return "m";
    }
    if (period == "hours") {
        return "h";
    }
    return period == "days" ? "d" : "";
}

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// True when the line, lowercased, holds `query` (lower case). An ASCII line lowercases to ASCII alone, so it is
// searched as it stands with ASCII case ignored, which gives the same answer without lowercasing a copy; only a
// line with other characters is lowercased first.
bool lineHoldsQuery(std::string_view line, std::string_view query) {
    if (!isASCII(line)) {
        return lowercased(line).find(query) != std::string::npos;
    }
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::search(line.begin(), line.end(), query.begin(), query.end(),
                       [&lower](char fromLine, char fromQuery) { return lower(fromLine) == fromQuery; }) != line.end();
}

// Adds the lines of text[start, end) that hold `query` (lower case) to `matched`, joined by line feeds.
void appendMatchingLines(std::string_view text, std::size_t start, std::size_t end, const std::string& query,
                         std::string& matched) {
    while (start < end) {
        const std::size_t lineEnd = std::min(text.find('\n', start), end);
        const std::string_view line = text.substr(start, lineEnd - start);
        if (lineHoldsQuery(line, query)) {
            if (!matched.empty()) {
                matched += '\n';
            }
            matched.append(line);
        }
        start = lineEnd + 1;
    }
}

} // namespace

void AppState::toggleFollowSystemLogs() {
    setFollowSystemLogs(!followSystemLogs());
    startTask(refreshSystemLogs());
}

QCoro::Task<> AppState::refreshSystemLogs() {
    if (uiTestFixture_) {
        co_return;
    }
    logsTask_.reset();
    const std::uint64_t request = ++systemLogsRequest_;
    if (followSystemLogs()) {
        setSystemLogsOutput({});
        setIsLoadingSystemLogs(false);
        auto follower = std::make_shared<ChunkStreamFollower>();
        logsTask_ = FollowerHandle(follower);
        followTasks_.start(followStream(
            follower, [] { return ContainerCLI::streamSystemLogs(true); }, &AppStateFields::appendSystemLogsOutput));
        co_return;
    }
    QPointer<AppState> self(this);
    setIsLoadingSystemLogs(true);
    ++systemLogsFetchesRunning_;
    const std::string window = std::to_string(systemLogsLastValue()) + periodSuffix(systemLogsLastPeriod());
    std::string text;
    auto fetch = offMain(*dependencies_.workerPool, [window] { return ContainerCLI::getSystemLogs(window); });
    try {
        text = co_await fetch;
    } catch (...) {
        text = "Error: " + describeFailure(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    --systemLogsFetchesRunning_;
    if (request == systemLogsRequest_) {
        setSystemLogsOutput(std::move(text));
    }
    if (request == systemLogsRequest_ || systemLogsFetchesRunning_ == 0) {
        setIsLoadingSystemLogs(false);
    }
}

const std::string& AppState::filteredSystemLogsOutput() const {
    const std::string& query = systemLogsSearchQuery();
    const std::string& text = systemLogsOutput();
    if (query.empty()) {
        return text;
    }
    // The complete lines are filtered once per text and query: an append filters only its new complete lines; a
    // replacement (a new version) or a new query starts over. The unfinished last line is filtered at each read and
    // stands at the end of the matched text until the next read takes it off, so a read costs only its new text.
    SystemLogsFilter& filter = systemLogsFilter_;
    if (filter.query != query || filter.textVersion != systemLogsTextVersion_ || filter.filteredUpTo > text.size()) {
        filter = {query, lowercased(query), systemLogsTextVersion_, 0, {}, 0};
    }
    filter.matched.resize(filter.completeLinesSize);
    const std::size_t lastLineFeed = text.rfind('\n');
    const std::size_t complete = lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1;
    if (complete > filter.filteredUpTo) {
        appendMatchingLines(text, filter.filteredUpTo, complete, filter.lowercasedQuery, filter.matched);
        filter.filteredUpTo = complete;
    }
    filter.completeLinesSize = filter.matched.size();
    const std::string_view rest = std::string_view(text).substr(complete);
    if (!rest.empty() && lineHoldsQuery(rest, filter.lowercasedQuery)) {
        if (!filter.matched.empty()) {
            filter.matched += '\n';
        }
        filter.matched.append(rest);
    }
    return filter.matched;
}

QCoro::Task<> AppState::startSystem() {
    QCoro::Task<> run = runSystemCommand("start", "Failed to Start System");
    co_await run;
}

QCoro::Task<> AppState::stopSystem() {
    QCoro::Task<> run = runSystemCommand("stop", "Failed to Stop System");
    co_await run;
}

QCoro::Task<> AppState::runSystemCommand(std::string verb, std::string failureTitle) {
    QPointer<AppState> self(this);
    std::exception_ptr failure;
    // Starting the system waits for its services, with no time-out of its own.
    QCoro::Task<> run = awaitOffMain([verb] { ContainerCLI::run({"system", verb}); }, WorkerPool::Lane::longCommand);
    try {
        co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setActiveError(ErrorPresentation(failureTitle, describeFailure(failure)));
        co_return;
    }
    QCoro::Task<> load = loadSystemStatus();
    co_await load;
    if (self && verb == "start") {
        updateNavigationRestriction();
    }
}

QCoro::Task<> AppState::refreshDockerSystemEvents() {
    if (uiTestFixture_) {
        co_return;
    }
    QPointer<AppState> self(this);
    const std::uint64_t request = ++dockerEventsRequest_;
    ++dockerEventsFetchesRunning_;
    setIsLoadingDockerSystemEvents(true);
    const std::string since = trimmingWhitespaceAndNewlines(dockerSystemEventsSince());
    std::string text;
    try {
        auto fetch = withDockerSocket(true, [since](DockerSocket& socket) {
            return socket.fetchSystemEvents(since.empty() ? std::nullopt : std::optional<std::string>(since));
        });
        const std::vector<std::string> lines = co_await fetch;
        for (const std::string& line : lines) {
            text += (text.empty() ? "" : "\n") + line;
        }
        if (lines.empty()) {
            text = "No events found for the selected time range.";
        }
    } catch (...) {
        const std::string description = describeFailure(std::current_exception());
        Logger::shared().log("[AppState] Error fetching Docker system events: " + description);
        text = "Error: " + description;
    }
    if (!self) {
        co_return;
    }
    --dockerEventsFetchesRunning_;
    if (request == dockerEventsRequest_) {
        setDockerSystemEventsOutput(std::move(text));
    }
    if (request == dockerEventsRequest_ || dockerEventsFetchesRunning_ == 0) {
        setIsLoadingDockerSystemEvents(false);
    }
}

} // namespace pallinor
