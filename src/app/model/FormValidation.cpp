/*
 * Works out the messages for a form's list and the choices for its picker. Both trim each text
 * first, so a blank entry counts neither as a value nor as a choice. holdsMessage reduces a
 * message list, such as validateList returns, to a single yes or no.
 */
#include "app/model/FormValidation.h"

#include "app/base/UnicodeText.h"

#include <algorithm>

namespace pallinor {

bool holdsMessage(const ValidationMessages& messages) {
    return std::any_of(messages.begin(), messages.end(),
                       [](const ValidationMessage& message) { return message.has_value(); });
}

ValidationMessages validateList(bool enabled, const std::vector<std::string>& values, ValueValidator validator) {
    // Sized up front so that each message shares its value's index, blanks included. An empty list
    // must return early, because front() below needs an entry.
    ValidationMessages messages(values.size());
    if (!enabled || values.empty()) {
        return messages;
    }
    bool anyValue = false;
    for (std::size_t index = 0; index < values.size(); ++index) {
        const std::string trimmed = trimmingWhitespaceAndNewlines(values[index]);
        if (trimmed.empty()) {
            continue;
        }
        anyValue = true;
        if (validator != nullptr) {
            messages[index] = validator(trimmed);
        }
    }
    if (!anyValue) {
        // Reached only when every entry was blank, so no validator has run and no message is
        // overwritten.
        messages.front() = "Value required";
    }
    return messages;
}

std::vector<std::string> availableOptions(const std::vector<std::string>& currentValues,
                                          const std::vector<std::string>& options) {
    // Each entry pairs the canonical form (for comparing and sorting) with the text as given.
    std::vector<std::pair<std::string, std::string>> listed;
    // Looks at the list as it stands at each call, so it catches repeats within either input as
    // well as between them.
    const auto isListed = [&listed](const std::string& canonical) {
        return std::any_of(listed.begin(), listed.end(), [&](const auto& entry) { return entry.first == canonical; });
    };
    for (const std::string& option : options) {
        std::string trimmed = trimmingWhitespaceAndNewlines(option);
        std::string canonical = canonicalForm(trimmed);
        if (!trimmed.empty() && !isListed(canonical)) {
            listed.emplace_back(std::move(canonical), std::move(trimmed));
        }
    }
    // UTF-8 bytes compare in code-point order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    // Runs after the sort so that unlisted current values stay last in form order: options {"b",
    // "a"} with current {"d", "a", "c"} give {"a", "b", "d", "c"}.
    for (const std::string& value : currentValues) {
        std::string trimmed = trimmingWhitespaceAndNewlines(value);
        std::string canonical = canonicalForm(trimmed);
        if (!trimmed.empty() && !isListed(canonical)) {
            listed.emplace_back(std::move(canonical), std::move(trimmed));
        }
    }
    std::vector<std::string> result;
    result.reserve(listed.size());
    for (auto& entry : listed) {
        result.push_back(std::move(entry.second));
    }
    return result;
}

} // namespace pallinor
