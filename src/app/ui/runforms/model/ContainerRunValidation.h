// ContainerRunValidation: the run form's rules for `container run` values and for its pickers' choices. Pure
// functions without state, safe from any thread; none fails. Value validators take a value that is already
// trimmed; validateList trims each entry itself.
//   ContainerRunValidation::validateCPUs("2");                          // nothing
//   ContainerRunValidation::validateList(true, {"", " "});              // {"Value required", nothing}
//   ContainerRunValidation::availableOptions({"c"}, {" b", "a"});       // {"a", "b", "c"}
#pragma once

#include "app/ui/runforms/model/ValidationMessage.h"

namespace pallinor::ContainerRunValidation {

// One message per entry: none while switched off; "Value required" on the first entry when every entry is
// blank; else the validator's message for each non-blank trimmed entry. Without a validator every value passes.
ValidationMessages validateList(bool enabled, const std::vector<std::string>& values,
                                ValueValidator validator = nullptr);

ValidationMessage validateUlimit(std::string_view value);
ValidationMessage validateCPUs(std::string_view value);
ValidationMessage validateSize(std::string_view value);
ValidationMessage validateIPAddress(std::string_view value);
ValidationMessage validateLabel(std::string_view value);
ValidationMessage validateMount(std::string_view value);
ValidationMessage validateNetwork(std::string_view value);
ValidationMessage validateMTU(std::string_view value);
ValidationMessage validateVolume(std::string_view value);
ValidationMessage validatePublish(std::string_view value);
ValidationMessage validatePublishSocket(std::string_view value);

// The trimmed, non-empty options without repeats, sorted by code point after canonical composition, then every
// trimmed current value not yet listed, in the given order. Canonically equivalent texts count as one; each text
// comes back as given (trimmed, first occurrence), so a picker finds the form's exact value.
std::vector<std::string> availableOptions(const std::vector<std::string>& currentValues,
                                          const std::vector<std::string>& options);

} // namespace pallinor::ContainerRunValidation
