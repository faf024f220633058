// DockerPluginSnapshot, DockerPluginType: the Docker Engine's installed plug-ins by type, and the three plug-in
// types the screens offer. A snapshot is only made through its constructor, which sorts every list of names
// by plain code-point order (upper-case ASCII before lower-case), keeping duplicates. Plain values.
//   DockerPluginSnapshot snapshot({{"Network", {"host", "bridge"}}});
//   snapshot.valuesByType().at(engineTypeName(DockerPluginType::network));   // {"bridge", "host"}
//   dockerPluginTypeFromRawValue("Network");                                    // nothing: exact texts only
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

enum class DockerPluginType { network, volume, log };

inline constexpr std::array<DockerPluginType, 3> allDockerPluginTypes{DockerPluginType::network,
                                                                      DockerPluginType::volume, DockerPluginType::log};

// "network", "volume", "log": the type's identity.
std::string_view rawValue(DockerPluginType type);
std::optional<DockerPluginType> dockerPluginTypeFromRawValue(std::string_view text);
// The key the engine lists the type's plug-ins under: "Network", "Volume", "Log".
std::string_view engineTypeName(DockerPluginType type);

class DockerPluginSnapshot {
public:
    using ValuesByType = std::map<std::string, std::vector<std::string>>;

    DockerPluginSnapshot() = default;
    // Keys are kept as the engine writes them, no case folding.
    explicit DockerPluginSnapshot(ValuesByType valuesByType);

    const ValuesByType& valuesByType() const { return valuesByType_; }

    bool operator==(const DockerPluginSnapshot&) const = default;

private:
    ValuesByType valuesByType_;
};

} // namespace pallinor
