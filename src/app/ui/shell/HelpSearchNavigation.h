// HelpSearchNavigation: the one carrier of a request for the help window, from the Help-menu search to the main
// windows (which open "help" when a new request arrives) and to the help window's document view (which fills
// its search, scrolls to the anchor and consumes the request). Owned by the application object. Main thread
// only; others post to it with a queued call.
//   navigation.setRequest(HelpSearchNavigationRequest{UUID::random(), "", "docker-volumes"});
//   navigation.consume(request.id);   // clears it only while it is still that request
#pragma once

#include "app/base/UUID.h"

#include <QObject>

#include <optional>
#include <string>

namespace pallinor {

struct HelpSearchNavigationRequest {
    UUID id;
    std::string query;                 // for the help window's search field; empty for a chosen topic
    std::optional<std::string> anchor; // the topic to scroll to; absent when all topics were asked for

    bool operator==(const HelpSearchNavigationRequest&) const = default;
};

class HelpSearchNavigation : public QObject {
    Q_OBJECT

public:
    explicit HelpSearchNavigation(QObject* parent = nullptr);

    const std::optional<HelpSearchNavigationRequest>& request() const { return request_; }
    void setRequest(std::optional<HelpSearchNavigationRequest> request);
    // A late consumer never erases a newer request.
    void consume(const UUID& id);

signals:
    void requestChanged();

private:
    std::optional<HelpSearchNavigationRequest> request_;
};

} // namespace pallinor
