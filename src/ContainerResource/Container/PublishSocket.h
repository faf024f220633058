// PublishSocket: a Unix socket inside a container tied to a socket path on the host. Both paths are absolute
// when the record is built (else ContainerRuntimeError(invalidArgument), the container path checked first) or
// read; JSON paths may be plain paths or file URLs with an empty or "localhost" host. Plain values.
//   PublishSocket socket(FilePath("/run/app.sock"), FilePath("/tmp/app.sock"), std::nullopt);
#pragma once

#include "app/base/FilePath.h"
#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <optional>

namespace ContainerResource {

struct PublishSocket {
    pallinor::FilePath containerPath;
    pallinor::FilePath hostPath;
    std::optional<std::uint16_t> permissions{};

    PublishSocket(pallinor::FilePath containerPath, pallinor::FilePath hostPath,
                  std::optional<std::uint16_t> permissions);

    static PublishSocket fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace ContainerResource
