// imageRunArguments: the words of one `container run` of an image, in their order: "run", the saved
// environment's variables, the AWS credential arguments, the run form's own arguments, "--detach" when asked for
// and not already among the AWS and form arguments (so it stays at the form's place), and last the image. Pure.
//   imageRunArguments({}, {}, {"--name", "web"}, true, "alpine");   // {"run", "--name", "web", "--detach", "alpine"}
#pragma once

#include "app/model/Environment.h"

#include <string>
#include <vector>

namespace pallinor {

std::vector<std::string> imageRunArguments(const std::vector<EnvVarItemData>& environmentVariables,
                                           const std::vector<std::string>& awsArguments,
                                           const std::vector<std::string>& extraArguments, bool detached,
                                           const std::string& imageName);

} // namespace pallinor
