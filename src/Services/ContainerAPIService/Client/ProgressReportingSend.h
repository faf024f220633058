// sendReportingProgress: one request on a connection of its own to a service, with the service's progress going
// to the handler while the request waits. The progress listener ends with the request however it ends (a reply,
// an error reply, a lost service), so no batch reaches the handler once the call has returned. Without a handler
// no endpoint is sent. Blocks and throws as XPCClient::send does.
//   XPCMessage reply = sendReportingProgress(imagesService, request, handler);
#pragma once

#include "ContainerXPC/XPCMessage.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <stop_token>
#include <string>

namespace ContainerAPIClient {

// The request gains progressUpdateEndpoint when a handler is given.
ContainerXPC::XPCMessage sendReportingProgress(const std::string& service, ContainerXPC::XPCMessage& request,
                                               const TerminalProgress::ProgressUpdateHandler& progressUpdate,
                                               std::stop_token stop = {});

} // namespace ContainerAPIClient
