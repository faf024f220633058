/*
 * Holds at most one pending request and signals when it changes, also when consuming clears it.
 */
#include "app/ui/shell/HelpSearchNavigation.h"

#include <utility>

namespace pallinor {

HelpSearchNavigation::HelpSearchNavigation(QObject* parent)
    : QObject(parent) {}

void HelpSearchNavigation::setRequest(std::optional<HelpSearchNavigationRequest> request) {
    if (request == request_) {
        return;
    }
    // Stored before the signal, so a slot reading request() sees the new value.
    request_ = std::move(request);
    emit requestChanged();
}

void HelpSearchNavigation::consume(const UUID& id) {
    if (request_ && request_->id == id) {
        setRequest(std::nullopt);
    }
}

} // namespace pallinor
