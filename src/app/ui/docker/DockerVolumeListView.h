// DockerVolumeListView: the page of the sidebar's "Docker Volumes": the engine's volumes in a table of four columns
// (name, driver, size, labels), searched by name, with the "Create Docker Volume" sheet, a confirmed Delete and a
// Refresh that fetches the list directly; it fetches the list when shown and runs its 10-second timer while shown.
// Main thread only; see ContainerResourcePage.
//   auto* page = new DockerVolumeListView(state, parent);
#pragma once

#include "app/ui/kit/ContainerResourcePage.h"

namespace pallinor {

class DockerVolumeListView final : public ContainerResourcePage {
    Q_OBJECT

public:
    explicit DockerVolumeListView(AppState& state, QWidget* parent = nullptr);
};

} // namespace pallinor
