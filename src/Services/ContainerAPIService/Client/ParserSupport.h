// ParserSupport: the one failure of the option parsers: a ContainerRuntimeError with code invalidArgument, the
// parser's fixed message and, where a read of the system failed underneath, that error as its cause.
//   failInvalidArgument("network name cannot be empty");
//   failInvalidArgument("failed to read envfile at " + path, std::current_exception());
#pragma once

#include <exception>
#include <string>

namespace ContainerAPIClient::Parser {

[[noreturn]] void failInvalidArgument(std::string message, std::exception_ptr cause = nullptr);

} // namespace ContainerAPIClient::Parser
