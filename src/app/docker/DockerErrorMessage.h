// dockerErrorMessage: the message of an engine reply that an operation does not accept: the text "message" of
// a JSON object body, else "HTTP <status>: <body text>" (untrimmed), else "HTTP <status>" for an empty body or
// one that is not UTF-8. Pure; never fails.
//   dockerErrorMessage(R"({"message":"No such image: web"})", 404);   // "No such image: web"
#pragma once

#include <string>
#include <string_view>

namespace pallinor {

std::string dockerErrorMessage(std::string_view body, int statusCode);

} // namespace pallinor
