// DockerBuildOptions: what one image build asks of the engine, as the "New Docker Build" sheet fills it. Used as
// given: the sheet has already trimmed list items and dropped empty ones.
//   DockerBuildOptions options{.contextDirectoryPath = "/src/site", .dockerfilePath = "/src/site/Dockerfile",
//                              .tags = {"site:1"}};
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pallinor {

struct DockerBuildOptions {
    std::string contextDirectoryPath;
    std::string dockerfilePath;
    std::vector<std::string> tags;
    std::vector<std::string> buildArgs; // "key=value"
    std::vector<std::string> labels;    // "key=value"
    std::vector<std::string> platforms;
    std::vector<std::string> cacheFrom;
    std::vector<std::string> outputs; // docker's CSV form, "type=local,dest=out"
    std::vector<std::string> extraHosts;
    std::optional<std::string> target;
    std::optional<std::string> networkMode;
    std::optional<std::string> shmSize; // "64m", as the docker command line reads it
    bool noCache = false;
    bool pull = false;
    bool quiet = false;
    bool removeIntermediateContainers = true;
    bool forceRemoveIntermediateContainers = false;
};

} // namespace pallinor
