// CofferlyProgressAdapter: turns a progress handler into a handler of the container-runtime package's progress
// increments: items, total items, size and total size become addItems, addTotalItems, addSize and addTotalSize,
// in order, and the mapped batch is passed on (also an empty one).
//   auto runtimeHandler = CofferlyProgressAdapter::handler(progress);   // empty for an empty handler
#pragma once

#include "Cofferly/RuntimeProgressEvent.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <functional>
#include <vector>

namespace ContainerAPIClient {

struct CofferlyProgressAdapter {
    using Event = Cofferly::RuntimeProgressEvent;
    static std::function<void(std::vector<Event>)> handler(TerminalProgress::ProgressUpdateHandler progress);
};

static_assert(TerminalProgress::ProgressAdapter<CofferlyProgressAdapter>);

} // namespace ContainerAPIClient
