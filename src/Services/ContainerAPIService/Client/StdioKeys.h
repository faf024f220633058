// setStdio: puts a process's standard input, output and error into a request under "stdin", "stdout" and
// "stderr", the entries that are present only, handing their descriptors to the request. A list of more than
// three entries throws ContainerRuntimeError invalidArgument "invalid fd 3"; the descriptors are closed with it.
//   setStdio(request, stdio);
#pragma once

#include "ContainerXPC/XPCMessage.h"

#include <optional>
#include <vector>

namespace ContainerAPIClient {

void setStdio(ContainerXPC::XPCMessage& request, std::vector<std::optional<pallinor::FileDescriptor>>& stdio);

} // namespace ContainerAPIClient
