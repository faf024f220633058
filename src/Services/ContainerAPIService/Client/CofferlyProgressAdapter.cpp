/*
 * Wraps a progress handler in a function that translates each incoming batch and forwards it in a
 * single call, so that a batch stays one update. The wrapper owns its handler and keeps no other
 * state between calls.
 */
#include "Services/ContainerAPIService/Client/CofferlyProgressAdapter.h"

namespace ContainerAPIClient {

using Cofferly::RuntimeProgressEvent;
using TerminalProgress::ProgressUpdateEvent;

std::function<void(std::vector<RuntimeProgressEvent>)>
CofferlyProgressAdapter::handler(TerminalProgress::ProgressUpdateHandler progress) {
    if (!progress) {
        // A wrapper around an empty handler would throw std::bad_function_call on its first batch.
        return nullptr;
    }
    return [progress = std::move(progress)](std::vector<RuntimeProgressEvent> events) {
        std::vector<ProgressUpdateEvent> batch;
        batch.reserve(events.size());
        for (const RuntimeProgressEvent& event : events) {
            // Without a default branch, a kind not listed here adds nothing to the batch.
            switch (event.kind) {
            case RuntimeProgressEvent::Kind::addItems:
                batch.push_back(ProgressUpdateEvent::addItems(event.value));
                break;
            case RuntimeProgressEvent::Kind::addTotalItems:
                batch.push_back(ProgressUpdateEvent::addTotalItems(event.value));
                break;
            case RuntimeProgressEvent::Kind::addSize:
                batch.push_back(ProgressUpdateEvent::addSize(event.value));
                break;
            case RuntimeProgressEvent::Kind::addTotalSize:
                batch.push_back(ProgressUpdateEvent::addTotalSize(event.value));
                break;
            }
        }
        progress(std::move(batch));
    };
}

} // namespace ContainerAPIClient
