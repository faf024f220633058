// ContainerRuntimeError: the one error of the container-runtime package and of the container services' clients:
// a code, a fixed English message and an optional cause (any exception). what() is the localized description,
// the message with the cause appended; description() also names the code. A plain value, safe to copy and throw.
//   throw ContainerRuntimeError(ContainerRuntimeError::Code::notFound, "image not found");
//   catch (const ContainerRuntimeError& error) { if (error.isCode(ContainerRuntimeError::Code::notFound)) ... }
//   error.description();   // notFound: "image not found"
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace Cofferly {

class ContainerRuntimeError : public std::exception {
public:
    enum class Code {
        unknown,
        invalidArgument,
        internalError,
        exists,
        notFound,
        cancelled,
        invalidState,
        empty,
        timeout,
        unsupported,
        interrupted,
    };

    ContainerRuntimeError(Code code, std::string message, std::exception_ptr cause = nullptr);

    Code code() const { return code_; }
    bool isCode(Code code) const { return code_ == code; }
    const std::string& message() const { return message_; }
    const std::exception_ptr& cause() const { return cause_; }

    // The code's name, ": ", the message in double quotes and, with a cause, " (cause: ", the cause's
    // description in double quotes, ")".
    std::string description() const;
    // The message with the same cause suffix.
    const char* what() const noexcept override { return localizedDescription_.c_str(); }

private:
    Code code_;
    std::string message_;
    std::exception_ptr cause_;
    std::string causeSuffix_;
    std::string localizedDescription_;
};

// A code's text is its case name.
std::string_view codeName(ContainerRuntimeError::Code code);
// A name that names no code reads as unknown: an unknown code from a newer peer must not stop the program.
ContainerRuntimeError::Code codeFromName(std::string_view name);

// The description of any error: description() of a ContainerRuntimeError, what() of another exception.
std::string errorDescription(const std::exception_ptr& error);

} // namespace Cofferly
