/*
 * Carries each build's text and state through maps keyed by history id. begin fills the record,
 * buffer and session entries together; output and failure text then goes into the buffer alone, so
 * a record lags behind until flush copies the text over. complete writes the last text into the
 * record and drops the buffer and session entry, leaving a finished history in its record only. A
 * cancellation request marks records but leaves them running until complete is called.
 */
#include "app/model/BuildHistoryBook.h"

#include "app/base/UnicodeText.h"

#include <filesystem>

namespace pallinor {

namespace {

std::string capitalizedRuntime(ObjectCreatorCommand runtime) {
    return runtime == ObjectCreatorCommand::docker ? "Docker" : "Container";
}

std::string stamp(Date date) {
    return date.iso8601(Iso8601Fraction::none);
}

} // namespace

std::vector<BuildHistoryTarget> BuildHistoryBook::makeTargets(ObjectCreatorCommand runtime,
                                                              const std::vector<std::string>& preferredImageNames,
                                                              const std::string& contextDirectoryPath) {
    std::vector<std::string> names;
    for (const std::string& name : preferredImageNames) {
        std::string trimmed = trimmingWhitespaceAndNewlines(name);
        if (!trimmed.empty()) {
            names.push_back(std::move(trimmed));
        }
    }
    if (names.empty()) {
        // A path ending in a slash has an empty file name, so "/work/demo" gives "demo (untagged)"
        // while "/work/demo/" falls back to the runtime's name.
        const std::string folder =
            trimmingWhitespaceAndNewlines(std::filesystem::path(contextDirectoryPath).filename().string());
        names.push_back(folder.empty() ? capitalizedRuntime(runtime) + " build" : folder + " (untagged)");
    }
    std::vector<BuildHistoryTarget> targets;
    for (const std::string& name : names) {
        std::string id = BuildHistoryRecord::identifier(runtime, name);
        bool seen = false;
        for (const BuildHistoryTarget& target : targets) {
            // Duplicates are judged by identifier, not by spelling; the first name that yields an
            // identifier is the one kept.
            seen = seen || target.id == id;
        }
        if (!seen) {
            targets.push_back({std::move(id), name});
        }
    }
    return targets;
}

std::string BuildHistoryBook::header(ObjectCreatorCommand runtime, std::string_view imageName,
                                     std::string_view invocation, Date startedAt) {
    return "=== " + capitalizedRuntime(runtime) + " build: " + std::string(imageName) + " ===\nStarted: " +
           stamp(startedAt) + "\nCommand: " + std::string(invocation) + "\n";
}

std::string BuildHistoryBook::footer(const BuildHistoryOutcome& outcome, Date completedAt) {
    std::string text;
    if (std::holds_alternative<BuildCompleted>(outcome)) {
        text = "Build completed";
    } else if (std::holds_alternative<BuildCancelled>(outcome)) {
        text = "Build cancelled";
    } else {
        // With the other two outcomes ruled out, the variant holds BuildFailed, so std::get finds
        // its alternative.
        text = "Build failed (exit code " + std::to_string(std::get<BuildFailed>(outcome).exitCode) + ")";
    }
    return "=== " + text + " at " + stamp(completedAt) + " ===\n";
}

std::string BuildHistoryBook::cancellationMarker(Date requestedAt) {
    return "=== Cancellation requested at " + stamp(requestedAt) + " ===\n";
}

void BuildHistoryBook::joinLine(std::string& text, std::string_view line) {
    // Process output may stop in the middle of a line: "abc" joined with "Error: x\n" becomes
    // "abc\nError: x\n", while text already ending in a line feed gets no blank line.
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    text += line;
}

const std::string* BuildHistoryBook::buffer(const std::string& historyID) const {
    const auto found = buffers_.find(historyID);
    return found == buffers_.end() ? nullptr : &found->second;
}

const std::string* BuildHistoryBook::sessionOf(const std::string& historyID) const {
    const auto found = sessionIDs_.find(historyID);
    return found == sessionIDs_.end() ? nullptr : &found->second;
}

// Searches the whole session map, whose order is unspecified, so callers cannot rely on the order
// of the ids. The result is a copy and stays valid if the maps change.
std::vector<std::string> BuildHistoryBook::historiesOfSession(const std::string& sessionID) const {
    std::vector<std::string> ids;
    for (const auto& [historyID, session] : sessionIDs_) {
        if (session == sessionID) {
            ids.push_back(historyID);
        }
    }
    return ids;
}

bool BuildHistoryBook::isAnyRunning(const std::vector<std::string>& historyIDs) const {
    for (const std::string& id : historyIDs) {
        const auto found = records_.find(id);
        if (found != records_.end() && found->second.isRunning) {
            return true;
        }
    }
    return false;
}

// Gives the buffer to append to, creating it when absent. A new buffer starts with the record's
// output, because flush replaces that output with the whole buffer and would otherwise lose the
// earlier text. An id without a record gets an empty buffer, which flush skips.
std::string& BuildHistoryBook::currentText(const std::string& historyID) {
    const auto found = buffers_.find(historyID);
    if (found != buffers_.end()) {
        return found->second;
    }
    const auto record = records_.find(historyID);
    return buffers_[historyID] = record == records_.end() ? std::string() : record->second.output;
}

void BuildHistoryBook::begin(const std::string& sessionID, ObjectCreatorCommand runtime,
                             const std::vector<BuildHistoryTarget>& targets, const std::string& invocation, Date now) {
    // A session id that is used again must not start out as cancelled.
    cancelledSessions_.erase(sessionID);
    for (const BuildHistoryTarget& target : targets) {
        const auto earlier = records_.find(target.id);
        std::string text = earlier == records_.end() ? std::string() : earlier->second.output;
        if (!text.empty()) {
            // The footer of a completed build ends with a line feed, so two more leave two blank
            // lines before the next header.
            text += "\n\n";
        }
        text += header(runtime, target.imageName, invocation, now);
        // The record is replaced as a whole, so an exit code or completion time from the previous
        // build does not carry over.
        records_[target.id] = BuildHistoryRecord{.id = target.id,
                                                 .runtime = runtime,
                                                 .imageName = target.imageName,
                                                 .invocation = invocation,
                                                 .output = text,
                                                 .isRunning = true,
                                                 .startedAt = now,
                                                 .updatedAt = now};
        // Buffer and record start with the same text, so flush sees a difference only once
        // something is appended.
        buffers_[target.id] = std::move(text);
        sessionIDs_[target.id] = sessionID;
    }
}

void BuildHistoryBook::appendOutput(std::string_view text, const std::vector<std::string>& historyIDs) {
    if (text.empty()) {
        return;
    }
    for (const std::string& id : historyIDs) {
        currentText(id).append(text);
    }
}

void BuildHistoryBook::appendFailure(std::string_view description, const std::vector<std::string>& historyIDs) {
    // Trimming lets the search below match a description whatever white space surrounds it, and
    // leaves exactly one line feed after the error line.
    const std::string trimmed = trimmingWhitespaceAndNewlines(description);
    if (trimmed.empty()) {
        return;
    }
    for (const std::string& id : historyIDs) {
        std::string& text = currentText(id);
        if (text.find(trimmed) == std::string::npos) {
            joinLine(text, "Error: " + trimmed + "\n");
        }
    }
}

bool BuildHistoryBook::flush(const std::vector<std::string>& historyIDs, Date now) {
    bool changed = false;
    for (const std::string& id : historyIDs) {
        const auto record = records_.find(id);
        if (record == records_.end()) {
            continue;
        }
        const auto buffered = buffers_.find(id);
        // The text is copied and the buffer stays, since later output is appended to it. Comparing
        // first avoids reporting a change for a finished record whose text is the same.
        if (buffered != buffers_.end() && buffered->second != record->second.output) {
            record->second.output = buffered->second;
            record->second.updatedAt = now;
            changed = true;
        } else if (record->second.isRunning) {
            // A running record counts as changed even without new output, so its update time
            // advances with each flush.
            record->second.updatedAt = now;
            changed = true;
        }
    }
    return changed;
}

void BuildHistoryBook::complete(const std::string& sessionID, const std::vector<std::string>& historyIDs,
                                const BuildHistoryOutcome& outcome, Date now) {
    for (const std::string& id : historyIDs) {
        const auto record = records_.find(id);
        if (record == records_.end()) {
            continue;
        }
        const auto buffered = buffers_.find(id);
        // Takes output that was never flushed too. The moved-from buffer is erased below, before
        // anything can read it; without a buffer the record's own output is used.
        std::string text = buffered != buffers_.end() ? std::move(buffered->second) : record->second.output;
        joinLine(text, footer(outcome, now));
        BuildHistoryRecord& done = record->second;
        done.output = std::move(text);
        done.isRunning = false;
        done.cancellationRequested = false;
        done.wasCancelled = std::holds_alternative<BuildCancelled>(outcome);
        // Completed gives 0, failed gives its own code, and cancelled gives no code at all.
        done.exitCode = std::holds_alternative<BuildCompleted>(outcome) ? std::optional<std::int32_t>(0)
                        : std::holds_alternative<BuildFailed>(outcome)
                            ? std::optional<std::int32_t>(std::get<BuildFailed>(outcome).exitCode)
                            : std::nullopt;
        done.updatedAt = now;
        done.completedAt = now;
        // From here the record holds the only copy of the text; a later append would start a new
        // buffer from it.
        buffers_.erase(id);
        sessionIDs_.erase(id);
    }
    cancelledSessions_.erase(sessionID);
}

bool BuildHistoryBook::requestCancellation(const std::string& sessionID, Date now) {
    // Noted before any record is looked at, so isCancelled answers true even when this returns
    // false. The note lasts until the session completes or begins again.
    cancelledSessions_.insert(sessionID);
    bool marked = false;
    for (const std::string& id : historiesOfSession(sessionID)) {
        const auto record = records_.find(id);
        if (record == records_.end() || !record->second.isRunning) {
            continue;
        }
        // A repeated request adds no second marker, but still updates the time and returns true.
        if (!record->second.cancellationRequested) {
            std::string& text = currentText(id);
            joinLine(text, cancellationMarker(now));
            // Copied at once, along with any output still waiting, so the marker shows without a
            // flush.
            record->second.output = text;
        }
        record->second.cancellationRequested = true;
        record->second.updatedAt = now;
        marked = true;
    }
    return marked;
}

bool BuildHistoryBook::move(const std::string& from, const std::string& to, const std::string& imageName) {
    if (from == to) {
        return false;
    }
    const auto source = records_.find(from);
    if (source == records_.end()) {
        return false;
    }
    // The record is taken out before the erase, which invalidates the iterator.
    BuildHistoryRecord moved = std::move(source->second);
    records_.erase(source);
    moved.id = to;
    moved.imageName = imageName;
    const auto existing = records_.find(to);
    // When the target id already has a record, its runtime is kept and its output goes first: "A"
    // and "B" become "A\n\nB". The remaining fields, such as the running state, come from the
    // moved record.
    if (existing != records_.end()) {
        moved.runtime = existing->second.runtime;
        std::string output = existing->second.output;
        if (!output.empty() && !moved.output.empty()) {
            output += "\n\n";
        }
        moved.output = output + moved.output;
    }
    records_[to] = std::move(moved);
    // The buffer and session entry must follow the record to its new id; otherwise a flush under
    // that id would miss the buffered output, and historiesOfSession would still return the old
    // one.
    for (auto* map : {&buffers_, &sessionIDs_}) {
        const auto entry = map->find(from);
        if (entry != map->end()) {
            std::string value = std::move(entry->second);
            map->erase(entry);
            (*map)[to] = std::move(value);
        }
    }
    return true;
}

} // namespace pallinor
