// BuildHistoryRecord: one image build of either runtime as the build-history panel follows it, with its
// one-line status and duration text. A plain value: the application state updates the fields as the build
// proceeds (`id` and `runtime` stay as made); equality and hashing cover all twelve fields. Pure otherwise.
//   BuildHistoryRecord record{.id = BuildHistoryRecord::identifier(ObjectCreatorCommand::docker, " web "),
//                             .runtime = ObjectCreatorCommand::docker, .imageName = "web", .isRunning = true};
//   record.statusText();                                // "Build running for 0:00. Refreshing every 2 seconds."
#pragma once

#include "app/base/Date.h"
#include "app/model/ObjectCreatorCommand.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

struct BuildHistoryRecord {
    std::string id{}; // see identifier()
    ObjectCreatorCommand runtime = ObjectCreatorCommand::container;
    std::string imageName{};
    std::string invocation{}; // the build command line
    std::string output{};     // after the header the application writes at the start
    bool isRunning = false;
    bool cancellationRequested = false;
    bool wasCancelled = false;
    std::optional<std::int32_t> exitCode{};
    Date startedAt{};
    Date updatedAt{}; // when output was last moved in
    std::optional<Date> completedAt{};

    // One record per runtime and image: the runtime's raw text, "::" and the trimmed image name.
    static std::string identifier(ObjectCreatorCommand builder, std::string_view name);

    // While running, the duration runs to `updatedAt`, so it advances as output arrives.
    std::string statusText() const;
    // Whole seconds from `from` to `to` (none when negative) as "m:ss", from an hour on "h:mm:ss".
    static std::string durationText(Date from, Date to);

    bool operator==(const BuildHistoryRecord&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::BuildHistoryRecord> {
    std::size_t operator()(const pallinor::BuildHistoryRecord& record) const noexcept;
};
