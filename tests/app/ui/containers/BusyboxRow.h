// A container row of the busybox image with an id and a state, as the containers' widget tests list them.
#pragma once

#include "app/model/ContainerRow.h"

#include <string>
#include <utility>

namespace pallinor::test {

inline ContainerRow busyboxRow(std::string id, std::string state) {
    return ContainerRow{.id = std::move(id), .image = "busybox", .state = std::move(state)};
}

} // namespace pallinor::test
