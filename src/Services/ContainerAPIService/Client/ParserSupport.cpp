/*
 * Throws on each call, so a parser can carry on after its check without a return in the failing
 * branch.
 */
#include "Services/ContainerAPIService/Client/ParserSupport.h"

#include "Cofferly/ContainerRuntimeError.h"

namespace ContainerAPIClient::Parser {

void failInvalidArgument(std::string message, std::exception_ptr cause) {
    throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument, std::move(message),
                                          std::move(cause));
}

} // namespace ContainerAPIClient::Parser
