// AWSEnumerations: the three closed vocabularies of the AWS side: how credentials are resolved, what kind a
// profile is, and the output formats offered for a new profile. Each is coded in JSON as its raw value;
// reading an unknown raw value fails with DecodingError(dataCorrupted). Pure and thread-safe.
//   rawValue(AWSProfileType::sso);                               // "SSO"
//   awsCredentialResolverModeFromRaw("sdk");                     // AWSCredentialResolverMode::sdk
#pragma once

#include "app/base/Json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pallinor {

class ValueReader;

enum class AWSCredentialResolverMode { cli, sdk };
enum class AWSProfileType { defaultProfile, staticKeys, sso, assumeRole, credentialProcess, named };
enum class AWSOutputFormat { json, yaml, yamlStream, text, table };

inline constexpr std::array<AWSCredentialResolverMode, 2> allAWSCredentialResolverModes{AWSCredentialResolverMode::cli,
                                                                                        AWSCredentialResolverMode::sdk};
inline constexpr std::array<AWSOutputFormat, 5> allAWSOutputFormats{AWSOutputFormat::json, AWSOutputFormat::yaml,
                                                                    AWSOutputFormat::yamlStream, AWSOutputFormat::text,
                                                                    AWSOutputFormat::table};

std::string_view rawValue(AWSCredentialResolverMode mode);
std::string_view rawValue(AWSProfileType type);
std::string_view rawValue(AWSOutputFormat format);

// Exact raw values only: "SDK" is not "sdk".
std::optional<AWSCredentialResolverMode> awsCredentialResolverModeFromRaw(std::string_view raw);
std::optional<AWSProfileType> awsProfileTypeFromRaw(std::string_view raw);
std::optional<AWSOutputFormat> awsOutputFormatFromRaw(std::string_view raw);

Json toJSON(AWSCredentialResolverMode mode);
Json toJSON(AWSProfileType type);
Json toJSON(AWSOutputFormat format);
void fromJSON(const ValueReader& value, AWSCredentialResolverMode& mode);
void fromJSON(const ValueReader& value, AWSProfileType& type);
void fromJSON(const ValueReader& value, AWSOutputFormat& format);

} // namespace pallinor
