/*
 * Builds the key, status line and duration text of a build record, and its hash. The status is
 * chosen by testing the record's flags in a fixed order, and the two running states embed the text
 * that durationText makes from the start and update times. Nothing here changes a record.
 */
#include "app/model/BuildHistoryRecord.h"

#include "app/base/HashCombine.h"
#include "app/base/UnicodeText.h"

#include <cmath>
#include <cstdio>

namespace pallinor {

std::string BuildHistoryRecord::identifier(ObjectCreatorCommand builder, std::string_view name) {
    std::string text(rawValue(builder));
    text += "::";
    // Trimming makes " web " and "web" yield the same key, so both names refer to one record.
    text += trimmingWhitespaceAndNewlines(name);
    return text;
}

// The order of the tests decides which text wins: running comes before every finished state, and a
// cancelled build reports its cancellation even if an exit code is also set.
std::string BuildHistoryRecord::statusText() const {
    if (isRunning && cancellationRequested) {
        return "Cancelling build after " + durationText(startedAt, updatedAt) + ". Waiting for the process to exit.";
    }
    if (isRunning) {
        return "Build running for " + durationText(startedAt, updatedAt) + ". Refreshing every 2 seconds.";
    }
    if (wasCancelled) {
        return "Build cancelled.";
    }
    // Without an exit code, the output alone decides: empty means nothing has been produced yet,
    // anything else counts as completed.
    if (!exitCode) {
        return output.empty() ? "No build output yet." : "Build completed.";
    }
    if (*exitCode == 0) {
        return "Build completed.";
    }
    return "Build failed with exit code " + std::to_string(*exitCode) + ".";
}

std::string BuildHistoryRecord::durationText(Date from, Date to) {
    // Fractions are cut off, not rounded, so 59.9 seconds shows as "0:59".
    const double elapsed = std::trunc(to.timeIntervalSinceReferenceDate() - from.timeIntervalSinceReferenceDate());
    // Spans beyond a 64-bit count of seconds (or not finite) are outside any real build: they show as none.
    const std::int64_t seconds =
        std::isfinite(elapsed) && elapsed > 0.0 && elapsed < 9.2e18 ? static_cast<std::int64_t>(elapsed) : 0;
    char text[64];
    if (seconds < 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    } else {
        // For 3725 seconds this gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, hence
        // "1:02:05".
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    }
    return text;
}

} // namespace pallinor

std::size_t
std::hash<pallinor::BuildHistoryRecord>::operator()(const pallinor::BuildHistoryRecord& record) const noexcept {
    const auto seconds = [](const pallinor::Date& date) {
        return date.timeIntervalSinceReferenceDate();
    };
    // Dates go into the hash as their seconds, and a missing completion stays an empty optional,
    // distinct from a completion at zero seconds.
    const std::optional<double> completed =
        record.completedAt ? std::optional<double>(seconds(*record.completedAt)) : std::nullopt;
    return pallinor::hashValues(record.id, record.runtime, record.imageName, record.invocation, record.output,
                                record.isRunning, record.cancellationRequested, record.wasCancelled, record.exitCode,
                                seconds(record.startedAt), seconds(record.updatedAt), completed);
}
