/*
 * Joins the argument groups of a run into one list, in a fixed order that puts options before the
 * image.
 */
#include "app/state/ImageRunArguments.h"

#include "app/container/ContainerCLIArguments.h"

#include <algorithm>

namespace pallinor {

std::vector<std::string> imageRunArguments(const std::vector<EnvVarItemData>& environmentVariables,
                                           const std::vector<std::string>& awsArguments,
                                           const std::vector<std::string>& extraArguments, bool detached,
                                           const std::string& imageName) {
    std::vector<std::string> arguments{"run"};
    ContainerCLI::appendEnvironmentArguments(environmentVariables, arguments);
    arguments.insert(arguments.end(), awsArguments.begin(), awsArguments.end());
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    // Matches only the exact word "--detach".
    const auto holdsDetach = [](const std::vector<std::string>& words) {
        return std::find(words.begin(), words.end(), "--detach") != words.end();
    };
    // With {"--detach", "--name", "web"} as extra arguments nothing is added, and "alpine" gives
    // {"run", "--detach", "--name", "web", "alpine"}.
    if (detached && !holdsDetach(awsArguments) && !holdsDetach(extraArguments)) {
        arguments.emplace_back("--detach");
    }
    // Must stay last: the command line reads words after the image as the command to run in the
    // container.
    arguments.push_back(imageName);
    return arguments;
}

} // namespace pallinor
