// The key that carries each progress event case in a progress message, in the message's fixed order; `custom`
// has none. Shared by the two ends of the progress channel.
#pragma once

#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <array>
#include <utility>

namespace ContainerAPIClient {

using ProgressKind = TerminalProgress::ProgressUpdateEvent::Kind;

inline constexpr std::array<std::pair<ProgressKind, XPCKeys>, 15> progressKeys = {{
    {ProgressKind::setDescription, XPCKeys::progressUpdateSetDescription},
    {ProgressKind::setSubDescription, XPCKeys::progressUpdateSetSubDescription},
    {ProgressKind::setItemsName, XPCKeys::progressUpdateSetItemsName},
    {ProgressKind::addTasks, XPCKeys::progressUpdateAddTasks},
    {ProgressKind::setTasks, XPCKeys::progressUpdateSetTasks},
    {ProgressKind::addTotalTasks, XPCKeys::progressUpdateAddTotalTasks},
    {ProgressKind::setTotalTasks, XPCKeys::progressUpdateSetTotalTasks},
    {ProgressKind::addItems, XPCKeys::progressUpdateAddItems},
    {ProgressKind::setItems, XPCKeys::progressUpdateSetItems},
    {ProgressKind::addTotalItems, XPCKeys::progressUpdateAddTotalItems},
    {ProgressKind::setTotalItems, XPCKeys::progressUpdateSetTotalItems},
    {ProgressKind::addSize, XPCKeys::progressUpdateAddSize},
    {ProgressKind::setSize, XPCKeys::progressUpdateSetSize},
    {ProgressKind::addTotalSize, XPCKeys::progressUpdateAddTotalSize},
    {ProgressKind::setTotalSize, XPCKeys::progressUpdateSetTotalSize},
}};

} // namespace ContainerAPIClient
