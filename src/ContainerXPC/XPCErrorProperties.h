// The three properties of the error objects that connections hand to event and reply handlers. Asked only of
// objects of the error type; pure reads, safe on any thread.
//   if (reply.type() == ObjectType::error && connectionError(reply)) ... "interrupted"
#pragma once

#include "ContainerXPC/Transport/XPCObject.h"

#include <optional>
#include <string>

namespace ContainerXPC {

// True for "Connection invalid" and "Connection interrupted", false for any other error object.
bool connectionError(const Transport::Object& error);
// True only for "Connection invalid": the ordinary end of a peer.
bool connectionClosed(const Transport::Object& error);
// The description the error object holds; none when it holds none.
std::optional<std::string> errorDescription(const Transport::Object& error);

} // namespace ContainerXPC
