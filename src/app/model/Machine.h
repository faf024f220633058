// Machine: one element of `container machine ls --format json`, values kept as printed (the creation date
// stays text). Strict as every command-line record (see Network.h); DecodingError names the key at fault.
// The JSON key of `isDefault` is "default". A plain value.
//   const auto machines = decodeJson<std::vector<Machine>>(result.stdout);
//   machines[0].cpus;   // std::optional<std::int64_t>
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pallinor {

struct Machine {
    std::string id{};
    std::string status{};
    std::optional<std::int64_t> memory{}; // bytes
    bool isDefault = false;
    std::optional<std::int64_t> cpus{};
    std::optional<std::int64_t> diskSize{}; // bytes
    std::optional<std::string> createdDate{};
    std::optional<std::string> ipAddress{};

    static Machine fromJSON(const ObjectReader& reader);
    Json toJSON() const;
};

} // namespace pallinor
