/*
 * Checks the container build sheet's tags and build arguments, giving one message slot per entry,
 * in the entries' order, so that a message is matched to its row by index. Trimming and skipping
 * blanks is left to validateOptionalList for tags and done here for arguments.
 */
#include "app/ui/runforms/model/BuildSheetRules.h"

#include "app/base/UnicodeText.h"
#include "app/ui/runforms/model/BuildValidation.h"

namespace pallinor {

namespace {

// The same white-space rule as the Docker sheet's, in the container sheet's words.
ValidationMessage validateTag(std::string_view tag) {
    if (DockerBuildValidation::validateNoWhitespace(tag)) {
        return "Tags cannot contain whitespace.";
    }
    return std::nullopt;
}

} // namespace

ValidationMessages tagErrors(const std::vector<std::string>& tags) {
    return ContainerBuildValidation::validateOptionalList(tags, validateTag);
}

ValidationMessages buildArgumentErrors(const std::vector<std::string>& arguments) {
    ValidationMessages messages;
    messages.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        const std::string trimmed = trimmingWhitespaceAndNewlines(argument);
        const std::size_t equals = trimmed.find('=');
        // Only the first "=" counts: "=B" has it at 0 and fails, "A=" has it at 1 and passes with
        // an empty value.
        if (trimmed.empty() || (equals != std::string::npos && equals > 0)) {
            messages.emplace_back();
        } else {
            messages.emplace_back("Use key=value.");
        }
    }
    return messages;
}

} // namespace pallinor
