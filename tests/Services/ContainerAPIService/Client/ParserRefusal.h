// ParserRefusal: what the option parsers' tests read of a refusal: the message of the invalidArgument error a call
// throws, or a note that it threw nothing or something else, so one EXPECT_EQ shows what went wrong.
//   EXPECT_EQ(refusalOf([] { Parser::rlimit("x"); }), "invalid ulimit format 'x': expected <type>=<soft>[:<hard>]");
#pragma once

#include "Cofferly/ContainerRuntimeError.h"

#include <string>

namespace ContainerAPIClient::test {

template<class Call>
std::string refusalOf(Call call) {
    try {
        call();
    } catch (const Cofferly::ContainerRuntimeError& error) {
        if (!error.isCode(Cofferly::ContainerRuntimeError::Code::invalidArgument)) {
            return "<code " + std::string(Cofferly::codeName(error.code())) + ">: " + error.message();
        }
        return error.message();
    } catch (const std::exception& error) {
        return std::string("<another error>: ") + error.what();
    }
    return "<no error>";
}

} // namespace ContainerAPIClient::test
