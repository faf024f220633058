/*
 * Checks the plain functions behind the AWS profile forms, with no window or state involved. The
 * validators take the raw field text and return the message to show, where an empty string means
 * there is nothing to complain about. An empty field also gives no message, so a form has to check
 * by itself that required fields are filled. The last test covers the order in which profile names
 * are listed.
 */
#include "app/ui/aws/AWSProfileFormRules.h"

#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

// accepted means that the validator returns an empty message; the name is printed when a row
// fails.
struct RuleCase {
    const char* name;
    std::string text;
    bool accepted;
};

const char* const roleArnMessage = "Must match arn:(aws|aws-us-gov|aws-cn):iam::123456789012:role/RoleName";

AWSProfile named(std::string name) {
    AWSProfile profile;
    profile.name = std::move(name);
    return profile;
}

TEST(AWSProfileFormRulesTest, RoleArnsMustMatchTheWholePattern) {
    // The match has to cover the whole text, with no trimming: a leading blank or a final line
    // break is enough to fail. The line break row matters because in many regex dialects $ also
    // matches just before a last newline.
    const RuleCase cases[] = {
        {"path_and_dotted_name", "arn:aws:iam::123456789012:role/service-role/My.Role-1", true},
        {"china_partition", "arn:aws-cn:iam::123456789012:role/R", true},
        {"gov_partition", "arn:aws-us-gov:iam::123456789012:role/R", true},
        {"empty_means_no_message", "", true},
        {"eleven_digit_account", "arn:aws:iam::12345678901:role/R", false},
        {"iso_partition", "arn:aws-iso:iam::123456789012:role/R", false},
        {"user_resource", "arn:aws:iam::123456789012:user/R", false},
        {"leading_space", " arn:aws:iam::123456789012:role/R", false},
        {"space_in_name", "arn:aws:iam::123456789012:role/My Role", false},
        {"trailing_line_break", "arn:aws:iam::123456789012:role/R\n", false},
    };
    for (const RuleCase& row : cases) {
        EXPECT_EQ(validateAWSRoleArn(row.text), row.accepted ? "" : roleArnMessage) << row.name;
    }
}

TEST(AWSProfileFormRulesTest, DurationsAreWholeNumbersFrom900To43200) {
    // Both bounds are included, and "0900" is read as 900. Signs, units and blanks are refused
    // even where the number itself would fit. Twenty nines exceed the largest unsigned 64-bit
    // value, about 1.8e19, so overflow has to end in the message too.
    const RuleCase cases[] = {
        {"lowest", "900", true},
        {"highest", "43200", true},
        {"leading_zero", "0900", true},
        {"empty", "", true},
        {"below", "899", false},
        {"above", "43201", false},
        {"plus_sign", "+3600", false},
        {"minus_sign", "-900", false},
        {"unit", "3600s", false},
        {"leading_space", " 3600", false},
        {"trailing_line_break", "3600\n", false},
        {"beyond_64_bits", std::string(20, '9'), false},
    };
    for (const RuleCase& row : cases) {
        EXPECT_EQ(validateAWSDurationSeconds(row.text), row.accepted ? "" : "Must be a number between 900 and 43200")
            << row.name;
    }
}

TEST(AWSProfileFormRulesTest, NameMessagesUnderBothTrims) {
    const std::vector<AWSProfile> profiles{named("dev")};
    // The same text is judged twice, once for each kind of trim, because the two forms treat line
    // breaks differently.
    struct NameCase {
        const char* name;
        std::string text;
        std::string blanksMessage;
        std::string newlinesMessage;
    };
    const std::string exists = "A profile with this name already exists";
    const std::string empty = "Profile name cannot be empty";
    const std::string bracket = "Profile name cannot contain '[' or ']'";
    // "dev\n" shows the difference: trimming blanks alone leaves the line break, so it does not
    // equal "dev" and draws no message, while the wider trim reduces it to the existing name.
    // "Dev" passes under both, as names are compared with their case.
    const NameCase cases[] = {
        {"blank_each_side", " dev ", exists, exists},
        {"other_case", "Dev", "", ""},
        {"bracket", "team[1]", bracket, bracket},
        {"three_spaces", "   ", empty, empty},
        {"empty_field", "", "", ""},
        // Only the credentials sheet trims line breaks; the assume-role store refuses them on Create.
        {"line_break_after", "dev\n", "", exists},
        {"line_break_only", "\n", "", empty},
    };
    for (const NameCase& row : cases) {
        EXPECT_EQ(validateAWSProfileName(row.text, profiles, ProfileNameTrim::blanks), row.blanksMessage) << row.name;
        EXPECT_EQ(validateAWSProfileName(row.text, profiles, ProfileNameTrim::whitespaceAndNewlines),
                  row.newlinesMessage)
            << row.name;
    }
}

TEST(AWSProfileFormRulesTest, KeysOfOnlyWhiteSpaceAreRefusedAnyOtherTextPasses) {
    // The field name passed in becomes the start of the message. Text with blanks around it, such
    // as " x ", is accepted here; these functions only judge and return no trimmed value.
    EXPECT_EQ(validateRequiredAWSKey(" ", "aws_secret_access_key"), "aws_secret_access_key cannot be empty");
    EXPECT_EQ(validateRequiredAWSKey("\n\t", "aws_access_key_id"), "aws_access_key_id cannot be empty");
    EXPECT_EQ(validateRequiredAWSKey("", "aws_access_key_id"), "");
    EXPECT_EQ(validateRequiredAWSKey(" x ", "aws_access_key_id"), "");
}

TEST(AWSProfileFormRulesTest, DefaultSortsFirstThenFileManagerOrderKeepingTies) {
    // Digits compare as numbers, so team2 comes before team10. Beta and beta are equal when case
    // is ignored, and keep the order they have in the input.
    const std::vector<AWSProfile> profiles{named("team10"), named("Beta"),  named("default"),
                                           named("team2"),  named("alpha"), named("beta")};
    EXPECT_EQ(sortedAWSProfileNames(profiles),
              (std::vector<std::string>{"default", "alpha", "Beta", "beta", "team2", "team10"}));
}

} // namespace
} // namespace pallinor::test
