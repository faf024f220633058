// DefaultPlatform: the platform a command takes when its options name none: CONTAINER_DEFAULT_PLATFORM of the
// environment the caller passes (an empty value counts as unset). A value that is taken is logged once as a
// warning; a bad one fails with ContainerRuntimeError (invalidArgument) carrying OCIPlatform's error as its cause.
// resolve and resolveWithDefaults put the options first. Pure apart from the optional logger.
//   DefaultPlatform::fromEnvironment(PathUtils::processEnvironment(), &log);   // linux/amd64, or nothing
//   DefaultPlatform::resolveWithDefaults(std::nullopt, "linux", "arm64", environment);
#pragma once

#include "ContainerLog/Logger.h"
#include "ContainerPersistence/PathUtils.h"

#include "Cofferly/OCIPlatform.h"

#include <optional>
#include <string>

namespace ContainerAPIClient::DefaultPlatform {

inline const std::string environmentVariable = "CONTAINER_DEFAULT_PLATFORM";

using Environment = ContainerPersistence::PathUtils::Environment;

std::optional<Cofferly::OCIPlatform> fromEnvironment(const Environment& environment,
                                                     const ContainerLog::Logger* log = nullptr);

// The platform text; else "<os or linux>/<arch>"; else "<os>/arm64"; else the environment's platform, if any.
std::optional<Cofferly::OCIPlatform> resolve(const std::optional<std::string>& platform,
                                             const std::optional<std::string>& os,
                                             const std::optional<std::string>& arch, const Environment& environment,
                                             const ContainerLog::Logger* log = nullptr);

// The platform text; else the environment's platform; else the two texts as they are.
Cofferly::OCIPlatform resolveWithDefaults(const std::optional<std::string>& platform, const std::string& os,
                                          const std::string& arch, const Environment& environment,
                                          const ContainerLog::Logger* log = nullptr);

} // namespace ContainerAPIClient::DefaultPlatform
