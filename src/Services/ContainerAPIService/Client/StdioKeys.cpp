/*
 * Pairs the position of each descriptor, 0 to 2, with its request key and moves the ones present
 * into the request.
 */
#include "Services/ContainerAPIService/Client/StdioKeys.h"

#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"

#include <array>

namespace ContainerAPIClient {

void setStdio(ContainerXPC::XPCMessage& request, std::vector<std::optional<pallinor::FileDescriptor>>& stdio) {
    using Cofferly::ContainerRuntimeError;
    static constexpr std::array keys = {XPCKeys::stdin, XPCKeys::stdout, XPCKeys::stderr};
    for (std::size_t index = 0; index < stdio.size(); ++index) {
        // Tested even when the fourth entry is empty; by then entries 0 to 2 have already been
        // moved into the request.
        if (index >= keys.size()) {
            throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument,
                                        "invalid fd " + std::to_string(index));
        }
        if (stdio[index]) {
            set(request, keys[index], std::move(*stdio[index]));
        }
    }
}

} // namespace ContainerAPIClient
