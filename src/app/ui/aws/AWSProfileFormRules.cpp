/*
 * Turns the raw text of a form field into a message, where an empty message means no complaint.
 * The validators let an empty text pass, so a sheet must test its required fields for emptiness
 * itself. Nothing is kept between calls but two constant patterns.
 */
#include "app/ui/aws/AWSProfileFormRules.h"

#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"
#include "app/model/LocalizedTextOrder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace pallinor {

std::string trimmedProfileName(std::string_view text, ProfileNameTrim trim) {
    return trim == ProfileNameTrim::blanks ? trimmingBlanks(text) : trimmingWhitespaceAndNewlines(text);
}

// Trims first, so the blank, bracket and duplicate checks see the trimmed name: " dev " clashes
// with "dev", while "Dev" does not. An untouched "" gives no message, but "  " does.
std::string validateAWSProfileName(std::string_view text, const std::vector<AWSProfile>& profiles,
                                   ProfileNameTrim trim) {
    const std::string name = trimmedProfileName(text, trim);
    if (name.empty()) {
        return text.empty() ? "" : "Profile name cannot be empty";
    }
    if (name.find_first_of("[]") != std::string::npos) {
        return "Profile name cannot contain '[' or ']'";
    }
    if (std::ranges::find(profiles, name, &AWSProfile::name) != profiles.end()) {
        return "A profile with this name already exists";
    }
    return "";
}

std::string validateAWSRoleArn(std::string_view text) {
    // Whole-text match: a trailing line break is refused too.
    static const TextPattern roleArn("arn:(aws|aws-us-gov|aws-cn):iam::[0-9]{12}:role/[A-Za-z0-9+=,.@_/-]+");
    if (text.empty() || roleArn.matchesWhole(text)) {
        return "";
    }
    return "Must match arn:(aws|aws-us-gov|aws-cn):iam::123456789012:role/RoleName";
}

std::string validateAWSDurationSeconds(std::string_view text) {
    static const TextPattern digits("[0-9]+");
    if (text.empty()) {
        return "";
    }
    std::int64_t seconds = 0;
    // The pattern is needed as well as from_chars, which would read "-5" and stop without error at
    // the "x" of "900x". A run of digits too large for 64 bits fails in from_chars, so it gets the
    // message too.
    const bool isNumber =
        digits.matchesWhole(text) && std::from_chars(text.data(), text.data() + text.size(), seconds).ec == std::errc{};
    if (isNumber && seconds >= 900 && seconds <= 43200) {
        return "";
    }
    return "Must be a number between 900 and 43200";
}

std::string validateRequiredAWSKey(std::string_view text, std::string_view keyName) {
    if (!text.empty() && trimmingWhitespaceAndNewlines(text).empty()) {
        return std::string(keyName) + " cannot be empty";
    }
    return "";
}

std::vector<std::string> sortedAWSProfileNames(const std::vector<AWSProfile>& profiles) {
    std::vector<std::string> names;
    names.reserve(profiles.size());
    for (const AWSProfile& profile : profiles) {
        names.push_back(profile.name);
    }
    std::ranges::stable_sort(names, [](const std::string& a, const std::string& b) {
        // "default" against itself must give false, or the comparison would not be a strict weak
        // order.
        if (a == "default" || b == "default") {
            return a == "default" && b != "default";
        }
        return localizedStandardCompare(a, b) < 0;
    });
    return names;
}

} // namespace pallinor
