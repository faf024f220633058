// FormValidation: what the forms' validators return, and the two rules every option form shares: the per-entry
// messages of a list, and the choices of a picker. A message is nothing when the value passes, else one fixed
// English text the form shows under the field. A value validator is a plain function, so tables of them cost
// nothing. Pure and thread-safe; nothing here fails.
//   validateList(true, {"", " "});                       // {"Value required", nothing}
//   availableOptions({"c"}, {" b", "a"});                // {"a", "b", "c"}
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

// One message per entry: none while switched off; "Value required" on the first entry when every entry is
// blank; else the validator's message for each non-blank trimmed entry. Without a validator every value passes.
ValidationMessages validateList(bool enabled, const std::vector<std::string>& values,
                                ValueValidator validator = nullptr);

// The trimmed, non-empty options without repeats, sorted by code point after canonical composition, then every
// trimmed current value not yet listed, in the given order. Canonically equivalent texts count as one; each text
// comes back as given (trimmed, first occurrence), so a picker finds the form's exact value.
std::vector<std::string> availableOptions(const std::vector<std::string>& currentValues,
                                          const std::vector<std::string>& options);

} // namespace pallinor
