// ValidationMessage: what the forms' validators return: nothing when the value passes, else one fixed English
// message the form shows under the field. A value validator is a plain function, so tables of them cost nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

using ValidationMessage = std::optional<std::string>;
using ValidationMessages = std::vector<ValidationMessage>;
using ValueValidator = ValidationMessage (*)(std::string_view value);

// True when some entry holds a message.
bool holdsMessage(const ValidationMessages& messages);

} // namespace pallinor
