// ResourceFormValidation: the field checks of the machine, network and volume create forms. Each takes the
// field's text as typed and returns nothing when it is valid, or the one message to show under the field.
// An empty field is never reported: forms that need a value enforce that themselves. Pure and thread-safe.
//   if (auto problem = NetworkCreateValidation::validateIPv4Subnet(text)) showUnderField(*problem);
//   VolumeCreateValidation::validateSize("1G");   // nothing
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

// Every check here trims white space and line breaks.
namespace MachineCreateValidation {
// `message` is the form's own text for the field, such as "CPUs must be a whole number".
std::optional<std::string> validateWholeNumber(std::string_view text, std::string_view message);
std::optional<std::string> validateMemory(std::string_view text);
std::optional<std::string> validateImage(std::string_view text);
std::optional<std::string> validateName(std::string_view name, const std::vector<std::string>& existingIDs);
} // namespace MachineCreateValidation

// Every check here trims horizontal white space only.
namespace NetworkCreateValidation {
std::optional<std::string> validateName(std::string_view name, const std::vector<std::string>& existingNames);
std::optional<std::string> validateIPv4Subnet(std::string_view text);
std::optional<std::string> validateIPv6Subnet(std::string_view text);
} // namespace NetworkCreateValidation

// Every check here trims horizontal white space only.
namespace VolumeCreateValidation {
std::optional<std::string> validateName(std::string_view name, const std::vector<std::string>& existingNames);
std::optional<std::string> validateSize(std::string_view text);
} // namespace VolumeCreateValidation

} // namespace pallinor
