// DockerContainerCreateBody: what travels with a container-create body besides its making
// (DockerRunOptions::makeContainerCreateBody): the exact bytes sent, and the copy that may be logged.
// Pure and thread-safe.
//   std::optional<std::string> bytes = serializeContainerCreateBody(body);   // nothing for invalid UTF-8
//   logger.log("... with create body: " + dumpJson(loggedContainerCreateBody(body)));
#pragma once

#include "app/base/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace pallinor {

// Compact JSON, refusing a text that is not valid UTF-8 instead of sending a replaced character.
std::optional<std::string> serializeContainerCreateBody(const Json& body);

// Adds a credential grant's argument pairs to the body: each "--env" value after the body's "Env" entries, each
// "--volume" value after its host "Binds"; other flags and a last flag without a value are skipped. A Linux engine
// knows no host.docker.internal of its own, by which the grant's scripts reach their server, so
// "host.docker.internal:host-gateway" joins "ExtraHosts" unless an entry names that host already, or the container
// joins another's network ("container:<id>"), where the engine refuses every host mapping.
void applyAWSLaunchArguments(const std::vector<std::string>& arguments, Json& body);

// The body with each "Env" entry cut after its first "=" and every "HostConfig"."LogConfig"."Config" value
// emptied: variables and log drivers' options may carry secrets; their names stay.
Json loggedContainerCreateBody(Json body);

} // namespace pallinor
