// DockerRunValidation: the Docker run form's checks of single option values and of list entries, and the small
// services the body builder and the form share (trimming to a value, the MAC normalizer, the pickers' choices).
// Each check takes a value the caller has trimmed and found non-empty, and gives nothing when the value passes
// or the message to show. A value passes only when the body builder converts it: digits are ASCII digits, and
// numbers must fit 64 bits after their unit. Pure and thread-safe; nothing fails.
//   DockerRunValidation::validateCPUs("1.5");                  // "CPU count must be a positive whole number."
//   DockerRunValidation::normalizedMACAddress("0242ac110002"); // "02:42:AC:11:00:02"
#pragma once

#include "app/model/FormValidation.h"

#include <optional>
#include <string>
#include <string_view>

namespace pallinor::DockerRunValidation {

using pallinor::availableOptions;
using pallinor::validateList;

// The text trimmed of white space and line breaks, or nothing when that leaves it empty.
std::optional<std::string> nonEmpty(std::string_view text);
// Six upper-case hexadecimal pairs joined by ":", from twelve hexadecimal digits among ":", "-" and ".".
std::optional<std::string> normalizedMACAddress(std::string_view text);

ValidationMessage validateIPAddress(std::string_view value);
ValidationMessage validateIPv4Address(std::string_view value);
ValidationMessage validateIPv6Address(std::string_view value);
ValidationMessage validateMACAddress(std::string_view value);
ValidationMessage validateContainerName(std::string_view value);
ValidationMessage validateUser(std::string_view value);
ValidationMessage validateCPUs(std::string_view value);
ValidationMessage validateInteger(std::string_view value);
ValidationMessage validateSize(std::string_view value);
ValidationMessage validateLabel(std::string_view value);
ValidationMessage validateUlimit(std::string_view value);
ValidationMessage validateMount(std::string_view value);
ValidationMessage validatePublish(std::string_view value);
// The checks of the values the body converts that a run would otherwise drop without a word.
ValidationMessage validateDuration(std::string_view value);
ValidationMessage validateGPUs(std::string_view value);
ValidationMessage validateRestart(std::string_view value);
ValidationMessage validateDevice(std::string_view value);
ValidationMessage validatePathNumber(std::string_view value);
ValidationMessage validatePathSize(std::string_view value);
ValidationMessage validateTextFile(std::string_view value);

} // namespace pallinor::DockerRunValidation
