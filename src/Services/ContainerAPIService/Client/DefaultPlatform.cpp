/*
 * Picks the OCI platform by trying sources in a fixed order; the first one present decides and the
 * rest go unread. Both resolvers end up at the environment variable, but rank it differently: in
 * resolve an os or arch beats it, in resolveWithDefaults it beats them. With the variable at
 * linux/amd64 and arch arm64, resolve gives linux/arm64 and resolveWithDefaults with os linux
 * gives linux/amd64. Option text that fails to parse throws the parser's own error, without the
 * wrapping a bad variable gets.
 */
#include "Services/ContainerAPIService/Client/DefaultPlatform.h"

#include "Services/ContainerAPIService/Client/ParserResources.h"

#include "Cofferly/ContainerRuntimeError.h"

namespace ContainerAPIClient::DefaultPlatform {

using Cofferly::ContainerRuntimeError;
using Cofferly::OCIPlatform;

std::optional<OCIPlatform> fromEnvironment(const Environment& environment, const ContainerLog::Logger* log) {
    const std::optional<std::string> value =
        ContainerPersistence::PathUtils::variable(environment, environmentVariable);
    if (!value) {
        return std::nullopt;
    }
    std::optional<OCIPlatform> platform;
    try {
        platform = OCIPlatform::parse(*value);
    } catch (const std::exception&) {
        // std::current_exception has to be taken inside the handler, while the parse error is
        // still the one being handled.
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument,
                                    "invalid platform \"" + *value + "\" in " + environmentVariable +
                                        " environment variable",
                                    std::current_exception());
    }
    // Logging follows the parse, so a bad value throws without first being announced as used.
    if (log != nullptr) {
        log->log(ContainerLog::LogLevel::warning, "using platform from environment variable",
                 {{"platform", platform->text()}, {"variable", environmentVariable}});
    }
    return platform;
}

std::optional<OCIPlatform> resolve(const std::optional<std::string>& platform, const std::optional<std::string>& os,
                                   const std::optional<std::string>& arch, const Environment& environment,
                                   const ContainerLog::Logger* log) {
    if (platform) {
        return OCIPlatform::parse(*platform);
    }
    if (arch) {
        return OCIPlatform::parse(os.value_or("linux") + "/" + *arch);
    }
    // Reached only without an arch, so an os never overrides a given pair.
    if (os) {
        return OCIPlatform::parse(*os + "/arm64");
    }
    return fromEnvironment(environment, log);
}

OCIPlatform resolveWithDefaults(const std::optional<std::string>& platform, const std::string& os,
                                const std::string& arch, const Environment& environment,
                                const ContainerLog::Logger* log) {
    if (platform) {
        return OCIPlatform::parse(*platform);
    }
    if (std::optional<OCIPlatform> fromVariable = fromEnvironment(environment, log)) {
        return *fromVariable;
    }
    return Parser::platform(os, arch);
}

} // namespace ContainerAPIClient::DefaultPlatform
