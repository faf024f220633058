// ContainerVolumeListView: the page of the sidebar's "Container Volumes": the container runtime's volumes in a
// plain table of five columns (name, driver, size, creator, labels), searched by name, with the volume create
// sheet, a confirmed Delete and Refresh, on its own 10-second timer while shown. Main thread only; see
// ContainerResourcePage.
//   auto* page = new ContainerVolumeListView(state, parent);
#pragma once

#include "app/ui/kit/ContainerResourcePage.h"

namespace pallinor {

class ContainerVolumeListView final : public ContainerResourcePage {
    Q_OBJECT

public:
    explicit ContainerVolumeListView(AppState& state, QWidget* parent = nullptr);
};

} // namespace pallinor
