// ContainerCreateOptions, ContainerStopOptions: what travels beside a create or stop request. "autoRemove" and
// "timeoutInSeconds" (a signed 32-bit whole number) are required; the rest is left out when absent. Plain values.
//   client.stop(id, ContainerStopOptions::defaults());
#pragma once

#include "ContainerResource/Container/Filesystem.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ContainerResource {

struct ContainerCreateOptions {
    bool autoRemove = false;
    std::optional<Filesystem> rootFsOverride{};

    static ContainerCreateOptions defaults() { return {}; }

    static ContainerCreateOptions fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct ContainerStopOptions {
    std::int32_t timeoutInSeconds = 5;
    std::optional<std::string> signal{};

    static ContainerStopOptions defaults() { return {}; }

    static ContainerStopOptions fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace ContainerResource
