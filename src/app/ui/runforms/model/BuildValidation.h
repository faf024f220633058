// ContainerBuildValidation and DockerBuildValidation: the build sheets' checks and tidying of their inputs. Only
// the path checks look at the file system (by stat, links followed; any failure reads as "does not exist"),
// each time they run; nothing is kept, nothing throws, any thread may call them.
//   ContainerBuildValidation::validateFilePath(" /src/app/Dockerfile ");   // nothing when that file exists
//   ContainerBuildValidation::normalizedValues({" a ", "", "b"});          // {"a", "b"}
//   DockerBuildValidation::optionalValue("  ");                            // nothing
#pragma once

#include "app/docker/DockerBuildOptions.h"
#include "app/model/FormValidation.h"

namespace pallinor {

namespace ContainerBuildValidation {

ValidationMessage validateFilePath(std::string_view path);
ValidationMessage validateDirectoryPath(std::string_view path);
// One message per entry: none for a blank entry, else the validator's message for the trimmed entry.
ValidationMessages validateOptionalList(const std::vector<std::string>& values, ValueValidator validator);
// Every entry trimmed, the blank ones dropped, order and repeats kept.
std::vector<std::string> normalizedValues(const std::vector<std::string>& values);

} // namespace ContainerBuildValidation

namespace DockerBuildValidation {

// The Dockerfile checks, then, once a context is given, that the Dockerfile lies inside it: both made absolute
// and normalised lexically (links are not resolved), compared by whole components. A relative path whose working
// folder cannot be read counts as outside.
ValidationMessage validateDockerfilePath(std::string_view dockerfilePath, std::string_view contextDirectoryPath);
ValidationMessage validateDirectoryPath(std::string_view path);
// Any white-space character anywhere, the ends included, gives the message; the empty text passes.
ValidationMessage validateNoWhitespace(std::string_view value);
// The trimmed text, or nothing when it is blank.
std::optional<std::string> optionalValue(std::string_view value);

struct BuildInputs {
    std::string dockerfilePath;
    std::string contextDirectoryPath;
    std::vector<std::string> tags;
    std::vector<std::string> buildArgs;
    std::vector<std::string> labels;
    std::vector<std::string> platforms;
    std::vector<std::string> cacheFrom;
    std::vector<std::string> outputs;
    std::vector<std::string> extraHosts;
    std::string target;
    std::string networkMode;
    std::string shmSize;
    bool noCache = false;
    bool pull = false;
    bool quiet = false;
    bool removeIntermediateContainers = true;
    bool forceRemoveIntermediateContainers = false;
};

// Fills every field: paths trimmed, lists normalised, the three texts through optionalValue, flags unchanged.
// Validates nothing; the sheet checks first.
DockerBuildOptions makeOptions(const BuildInputs& inputs);

} // namespace DockerBuildValidation

} // namespace pallinor
