// ContainerAPIServiceHealth: the health of the container services as the system page and the toolbar's
// status dot show it: unavailable (with the failed check's reason), unknown (no check has answered yet, the
// starting value) or ready. Readers switch on kind(); it has no equality. A plain value.
//   health = ContainerAPIServiceHealth::unavailable(error.what());
//   if (health.kind() == ContainerAPIServiceHealth::Kind::unavailable) show(health.reason());
#pragma once

#include <string>
#include <utility>

namespace pallinor {

class ContainerAPIServiceHealth {
public:
    enum class Kind { unavailable, unknown, ready };

    ContainerAPIServiceHealth() = default; // unknown

    static ContainerAPIServiceHealth unavailable(std::string reason) {
        return ContainerAPIServiceHealth(Kind::unavailable, std::move(reason));
    }
    static ContainerAPIServiceHealth unknown() { return {}; }
    static ContainerAPIServiceHealth ready() { return ContainerAPIServiceHealth(Kind::ready, {}); }

    Kind kind() const { return kind_; }
    // The error's description when unavailable; empty otherwise.
    const std::string& reason() const { return reason_; }

private:
    ContainerAPIServiceHealth(Kind kind, std::string reason)
        : kind_(kind)
        , reason_(std::move(reason)) {}

    Kind kind_ = Kind::unknown;
    std::string reason_;
};

} // namespace pallinor
