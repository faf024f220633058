// ContainerRunValidation: the run form's rules for `container run` values and for its pickers' choices. Pure
// functions without state, safe from any thread; none fails. Value validators take a value that is already
// trimmed; validateList trims each entry itself.
//   ContainerRunValidation::validateCPUs("2");                          // nothing
//   ContainerRunValidation::validateList(true, {"", " "});              // {"Value required", nothing}
//   ContainerRunValidation::availableOptions({"c"}, {" b", "a"});       // {"a", "b", "c"}
#pragma once

#include "app/model/FormValidation.h"

namespace pallinor::ContainerRunValidation {

using pallinor::availableOptions;
using pallinor::validateList;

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

} // namespace pallinor::ContainerRunValidation
