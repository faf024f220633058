// ContainerNetworkView: the page of the sidebar's "Container Networks": the container runtime's networks in a
// framed table of six columns (name, mode, IPv4 subnet and gateway, IPv6 subnet, creator), searched by name, with
// the network create sheet, a confirmed Delete and Refresh, on its own 10-second timer while shown. Main thread
// only; see ContainerResourcePage.
//   auto* page = new ContainerNetworkView(state, parent);
#pragma once

#include "app/ui/kit/ContainerResourcePage.h"

namespace pallinor {

class ContainerNetworkView final : public ContainerResourcePage {
    Q_OBJECT

public:
    explicit ContainerNetworkView(AppState& state, QWidget* parent = nullptr);
};

// The cell of a Creator column: the creator's raw value, or a dimmed em dash without one.
StackTableCell creatorCell(const std::optional<ObjectCreatorCommand>& creator);

} // namespace pallinor
