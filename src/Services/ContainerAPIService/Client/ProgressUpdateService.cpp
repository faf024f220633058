/*
 * Turns batches of progress events into dictionary messages on a connection to the endpoint a
 * request names. fromMessage() opens and activates that connection, and handler() then fills one
 * message per batch through the shared key table and sends it.
 */
#include "Services/ContainerAPIService/Client/ProgressUpdateService.h"

#include "ContainerXPC/Transport/Frame.h"
#include "Services/ContainerAPIService/Client/ProgressKeys.h"

namespace ContainerAPIClient {

using ContainerXPC::Object;
using ContainerXPC::XPCMessage;
using ContainerXPC::Transport::Connection;
using TerminalProgress::ProgressUpdateEvent;

std::unique_ptr<ProgressUpdateService> ProgressUpdateService::fromMessage(const XPCMessage& message) {
    const Object endpoint = message.endpoint(keyName(XPCKeys::progressUpdateEndpoint));
    if (!endpoint) {
        return nullptr;
    }
    auto connection = Connection::toEndpoint(endpoint);
    connection->setEventHandler([](const Object&) {});
    connection->activate();
    return std::make_unique<ProgressUpdateService>(std::move(connection));
}

ProgressUpdateService::ProgressUpdateService(std::shared_ptr<Connection> connection)
    : endpointConnection_(std::move(connection)) {}

void ProgressUpdateService::handler(const std::vector<ProgressUpdateEvent>& batch) {
    XPCMessage message(Object::dictionary());
    for (const ProgressUpdateEvent& event : batch) {
        // A kind missing from the table, such as `custom`, sets nothing. Two setTasks events of 3
        // and 5 share one key, so 5 is sent.
        for (const auto& [kind, key] : progressKeys) {
            if (kind != event.kind) {
                continue;
            }
            if (ProgressUpdateEvent::carriesText(kind)) {
                message.set(keyName(key), event.text);
            } else {
                message.set(keyName(key), event.value);
            }
        }
    }
    // The message is local to the call, so only the send needs the lock.
    std::lock_guard lock(mutex_);
    endpointConnection_->send(message.underlying()); // strings and integers always encode
}

} // namespace ContainerAPIClient
