// BuildHistoryBook: the live history of image builds, one record per runtime and image name, with what a running
// build keeps beside its records: the whole output text so far per history (the buffer, moved into the record at
// each flush so the published records change seldom), the session each running history belongs to, and the
// sessions whose cancellation was asked. The steps of a build are called in this order: targets, begin, output
// and failures, flushes, complete; cancellation and moves come between. Every step that changes a record says
// so in its result. Time is passed in. Pure, no Qt; one thread.
//   BuildHistoryBook book;
//   auto targets = BuildHistoryBook::makeTargets(ObjectCreatorCommand::container, {"app:1"}, "/work/demo");
//   book.begin(targets.front().id, ObjectCreatorCommand::container, targets, "container build ...", now);
//   book.appendOutput("Step 1/5\n", {targets.front().id});
#pragma once

#include "app/base/Date.h"
#include "app/model/BuildHistoryRecord.h"
#include "app/model/ObjectCreatorCommand.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace pallinor {

struct BuildHistoryTarget {
    std::string id;
    std::string imageName;

    bool operator==(const BuildHistoryTarget&) const = default;
};

struct BuildCompleted {};
struct BuildCancelled {};
struct BuildFailed {
    std::int32_t exitCode;
};
using BuildHistoryOutcome = std::variant<BuildCompleted, BuildCancelled, BuildFailed>;

class BuildHistoryBook {
public:
    using Records = std::map<std::string, BuildHistoryRecord>;

    // The trimmed, non-empty names in order, each history once; with none, "<context folder> (untagged)" or
    // "Container build" / "Docker build". Never empty.
    static std::vector<BuildHistoryTarget> makeTargets(ObjectCreatorCommand runtime,
                                                       const std::vector<std::string>& preferredImageNames,
                                                       const std::string& contextDirectoryPath);
    static std::string header(ObjectCreatorCommand runtime, std::string_view imageName, std::string_view invocation,
                              Date startedAt);
    static std::string footer(const BuildHistoryOutcome& outcome, Date completedAt);
    static std::string cancellationMarker(Date requestedAt);
    // With a line break first when the text is not empty and does not end with one.
    static void joinLine(std::string& text, std::string_view line);

    const Records& records() const { return records_; }
    const std::string* buffer(const std::string& historyID) const;
    std::vector<std::string> historiesOfSession(const std::string& sessionID) const;
    const std::string* sessionOf(const std::string& historyID) const;
    bool isCancelled(const std::string& sessionID) const { return cancelledSessions_.contains(sessionID); }
    bool isAnyRunning(const std::vector<std::string>& historyIDs) const;

    // A new record per target, holding the earlier output of that history above the header.
    void begin(const std::string& sessionID, ObjectCreatorCommand runtime, const std::vector<BuildHistoryTarget>& targets,
               const std::string& invocation, Date now);
    void appendOutput(std::string_view text, const std::vector<std::string>& historyIDs);
    // "Error: <description>" unless the description already stands in the history's text.
    void appendFailure(std::string_view description, const std::vector<std::string>& historyIDs);
    // Moves each buffer into its record; true when a record changed.
    bool flush(const std::vector<std::string>& historyIDs, Date now);
    void complete(const std::string& sessionID, const std::vector<std::string>& historyIDs,
                  const BuildHistoryOutcome& outcome, Date now);
    // Notes the request and marks the session's running records once; false when the session has no record
    // running.
    bool requestCancellation(const std::string& sessionID, Date now);
    // True when a record moved.
    bool move(const std::string& from, const std::string& to, const std::string& imageName);

private:
    std::string& currentText(const std::string& historyID);

    Records records_;
    std::unordered_map<std::string, std::string> buffers_;
    std::unordered_map<std::string, std::string> sessionIDs_;
    std::set<std::string> cancelledSessions_;
};

} // namespace pallinor
