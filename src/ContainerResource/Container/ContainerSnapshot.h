// ContainerSnapshot, ContainerStatus, RuntimeStatus: what the container services report about a container:
// its configuration, its state ("unknown", "stopped", "running", "stopping", exact text), the network
// attachments it has and when it started. "networks" is required here, unlike in a configuration. Plain values.
//   const auto containers = pallinor::decodeJson<std::vector<ContainerSnapshot>>(reply);
//   if (containers[0].status == RuntimeStatus::running) ...
#pragma once

#include "ContainerResource/Common/DateCoding.h"
#include "ContainerResource/Container/ContainerConfiguration.h"
#include "ContainerResource/Network/Attachment.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace ContainerResource {

enum class RuntimeStatus { unknown, stopped, running, stopping };

inline constexpr std::array<RuntimeStatus, 4> allRuntimeStatuses = {RuntimeStatus::unknown, RuntimeStatus::stopped,
                                                                    RuntimeStatus::running, RuntimeStatus::stopping};
std::optional<RuntimeStatus> runtimeStatusFromText(std::string_view text);
std::string_view text(RuntimeStatus status);
void fromJSON(const pallinor::ValueReader& value, RuntimeStatus& status);
pallinor::Json toJSON(RuntimeStatus status);

struct ContainerSnapshot {
    ContainerConfiguration configuration;
    RuntimeStatus status = RuntimeStatus::unknown;
    std::vector<Attachment> networks{};
    std::optional<pallinor::Date> startedDate{};

    const std::string& id() const { return configuration.id; }
    const Cofferly::OCIPlatform& platform() const { return configuration.platform; }

    static ContainerSnapshot fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;
};

struct ContainerStatus {
    RuntimeStatus state = RuntimeStatus::unknown;
    std::vector<Attachment> networks{};
    std::optional<pallinor::Date> startedDate{};

    static ContainerStatus fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;
};

} // namespace ContainerResource
