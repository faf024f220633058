// DockerNetworkView: the page of the sidebar's "Docker Networks": the engine's networks in a table of five columns
// (name, mode, IPv4 subnet and gateway, IPv6 subnet), searched by name, with the "Create Docker Network" sheet, a
// confirmed Delete and a Refresh that fetches the list directly; it fetches the list when shown and runs its
// 10-second timer while shown. Main thread only; see ContainerResourcePage.
//   auto* page = new DockerNetworkView(state, parent);
#pragma once

#include "app/ui/kit/ContainerResourcePage.h"

namespace pallinor {

class DockerNetworkView final : public ContainerResourcePage {
    Q_OBJECT

public:
    explicit DockerNetworkView(AppState& state, QWidget* parent = nullptr);
};

} // namespace pallinor
