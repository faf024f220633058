// DockerContainerSummaryPayload: one element of the engine's container list, of which the statistics need only
// the identifier ("Id", required text; every other member is ignored).
//   auto running = decodeJson<std::vector<DockerContainerSummaryPayload>>(reply);
#pragma once

#include "app/base/JsonReader.h"

#include <string>

namespace pallinor {

struct DockerContainerSummaryPayload {
    std::string id;
    static DockerContainerSummaryPayload fromJSON(const ObjectReader& reader) {
        return {reader.required<std::string>("Id")};
    }
};

} // namespace pallinor
