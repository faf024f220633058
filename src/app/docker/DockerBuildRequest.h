// DockerBuildRequest: the pure halves of an image build: the engine's build query made from DockerBuildOptions,
// and the equivalent `docker build` command line that heads the build log. The command line shows the options
// as the user gave them; the query sends them in the forms the engine accepts ("cachefrom" and "outputs" as JSON
// arrays, "shmsize" in bytes). Thread-safe; the query makers throw DockerSocketError(requestFailed) for a
// Dockerfile outside the context or an unreadable shm size.
//   makeBuildPath(options);                           // "/v1.40/build?dockerfile=Dockerfile&rm=1&forcerm=0&t=site%3A1"
//   makeBuildCommandString(options, "/usr/bin/docker"); // "/usr/bin/docker build -f /src/Dockerfile -t site:1 /src"
#pragma once

#include "app/docker/DockerBuildOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pallinor {

// The Dockerfile's path relative to the context ("Dockerfile" when it names the context itself).
std::string dockerfileRelativePath(const std::string& dockerfilePath, const std::string& contextDirectoryPath);

// "key=value" items as compact JSON with sorted keys: split at the first "=", items without one or with an
// empty key skipped, the last item of a key wins, nothing trimmed.
std::string jsonObjectParameter(const std::vector<std::string>& items);

// The docker command line's "--output" CSV items as the engine's [{"Type": ..., "Attrs": {...}}]; a bare
// item without "=" is a local folder, as `docker build -o out` reads it.
std::string outputsParameter(const std::vector<std::string>& items);

// A memory size as `docker build --shm-size` reads it: a number with an optional b, k, m or g suffix (binary
// multiples, any letter case, an optional trailing "b" as in "64mb"). Nothing when the text is not one.
std::optional<std::int64_t> parseMemoryBytes(const std::string& text);

std::string makeBuildPath(const DockerBuildOptions& options);
std::vector<std::string> makeBuildCommandArguments(const DockerBuildOptions& options);
std::string makeBuildCommandString(const DockerBuildOptions& options, const std::string& executablePath);

} // namespace pallinor
