// ContainerSystemPresentation: what the Container System page shows for a health or a status, decided apart from
// the widgets: the status kind (whose symbol and colour the theme gives), the title and the detail of the API
// services' health, the status kind of the container system, and its title. Plain functions.
//   const APIServiceHealthPresentation shown = apiServiceHealthPresentation(state.containerAPIServiceHealth());
//   systemStatusKind("running");   // AccessibleStatus::running
//   systemStatusTitle("stopped");  // "Stopped"
#pragma once

#include "app/model/AccessibleTheme.h"
#include "app/model/ContainerAPIServiceHealth.h"

#include <string>

namespace pallinor {

struct APIServiceHealthPresentation {
    AccessibleStatus status;
    std::string title;
    std::string detail;
};

// An unavailable health shows its reason, or a fixed text when the reason is empty.
APIServiceHealthPresentation apiServiceHealthPresentation(const ContainerAPIServiceHealth& health);

// "running" and "unregistered" exactly (case-sensitive); any other status is unknown.
AccessibleStatus systemStatusKind(const std::string& status);

// The status with its first character in upper case and the rest as it is.
std::string systemStatusTitle(const std::string& status);

} // namespace pallinor
