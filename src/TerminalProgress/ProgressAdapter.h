// ProgressAdapter: what turns a progress handler into a handler of another package's event type. An adapter is a
// type without values: `Event` names the other type, and `handler(from)` gives a callback over batches of it
// that maps the events it knows and passes the batch on, or an empty callback when given an empty handler.
//   static_assert(ProgressAdapter<CofferlyProgressAdapter>);
//   auto forward = CofferlyProgressAdapter::handler(report);   // empty when report is
#pragma once

#include "TerminalProgress/ProgressUpdateEvent.h"

#include <concepts>
#include <functional>
#include <vector>

namespace TerminalProgress {

template<class Adapter>
concept ProgressAdapter = requires(const ProgressUpdateHandler& from) {
    typename Adapter::Event;
    { Adapter::handler(from) } -> std::same_as<std::function<void(const std::vector<typename Adapter::Event>&)>>;
};

} // namespace TerminalProgress
