// AWSProfileFormRules: the checks and choices of the two sheets that add an AWS profile: the name, role ARN,
// duration and key messages (an empty text means no message), the order of the source profiles and the regions
// offered. Pure and thread-safe; never fails.
//   validateAWSProfileName(" dev ", profiles, ProfileNameTrim::blanks);   // "A profile with this name already exists"
//   validateAWSRoleArn("arn:aws:iam::123456789012:role/R");               // ""
#pragma once

#include "app/aws/AWSRecords.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

// The assume-role sheet trims spaces and tabs only; the credentials sheet trims line breaks too.
enum class ProfileNameTrim { blanks, whitespaceAndNewlines };

std::string trimmedProfileName(std::string_view text, ProfileNameTrim trim);
std::string validateAWSProfileName(std::string_view text, const std::vector<AWSProfile>& profiles,
                                   ProfileNameTrim trim);
std::string validateAWSRoleArn(std::string_view text);
std::string validateAWSDurationSeconds(std::string_view text);
// "<key> cannot be empty" for a text of white space and line breaks only.
std::string validateRequiredAWSKey(std::string_view text, std::string_view keyName);

// "default" first, then by the file manager's order, ties keeping the profiles' order.
std::vector<std::string> sortedAWSProfileNames(const std::vector<AWSProfile>& profiles);

inline constexpr std::array<std::string_view, 33> awsStandardRegions{
    "us-east-1",      "us-east-2",      "us-west-1",      "us-west-2",      "af-south-1",     "ap-east-1",
    "ap-south-1",     "ap-south-2",     "ap-southeast-1", "ap-southeast-2", "ap-southeast-3", "ap-southeast-4",
    "ap-northeast-1", "ap-northeast-2", "ap-northeast-3", "ca-central-1",   "ca-west-1",      "eu-central-1",
    "eu-central-2",   "eu-west-1",      "eu-west-2",      "eu-west-3",      "eu-north-1",     "eu-south-1",
    "eu-south-2",     "il-central-1",   "me-south-1",     "me-central-1",   "sa-east-1",      "us-gov-east-1",
    "us-gov-west-1",  "cn-north-1",     "cn-northwest-1"};

} // namespace pallinor
