// The Get Started page's inputs set directly: both runtimes configured and usable, one image and one container of
// the container runtime, a finished refresh. The state's and the page's tests start from it, and each case
// changes what it is about.
#pragma once

#include "app/state/AppState.h"

namespace pallinor::test {

inline void setCompleteFirstRunInputs(AppStateFields& fields) {
    fields.setSelectedMenu(SidebarItem::firstRunPreview);
    fields.setFirstRunPreviewEnabled(true);
    fields.setLastRefreshDate(Date::sinceReferenceDate(100));
    fields.setIsLoading(false);
    fields.setContainerEnabled(true);
    fields.setContainerBackendMode(ContainerBackendMode::externalBinary);
    fields.setContainerRuntimeLocation("/usr/bin/container");
    fields.setContainerNavigationRestricted(false);
    fields.setSystemStatus(SystemStatus{"running"});
    fields.setDockerEnabled(true);
    fields.setDockerRuntimeLocation("/usr/bin/docker");
    fields.setDockerSocketLocation("unix:///run/docker.sock");
    fields.setImages({ImageRow{.id = "image"}});
    fields.setDockerImages({});
    fields.setContainers({ContainerRow{.id = "container"}});
    fields.setDockerContainers({});
}

} // namespace pallinor::test
