// ContainerBackendError: the failures the backends raise themselves (the command line's own failures are
// CommandExecutionError). what() is the fixed text of the case; an aggregate's is the descriptions of its
// errors in order, joined by line feeds. Thrown by value; the aggregate owns its errors.
//   throw ContainerBackendError::imageNotFound("nginx:latest");   // "Image not found: nginx:latest"
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class ContainerBackendError : public std::exception {
public:
    enum class Kind { aggregate, imageNotFound, logHandleUnavailable, invalidMachineImage };

    static ContainerBackendError aggregate(std::vector<std::exception_ptr> errors);
    static ContainerBackendError imageNotFound(std::string_view reference);
    static ContainerBackendError logHandleUnavailable();
    static ContainerBackendError invalidMachineImage();

    Kind kind() const { return kind_; }
    const std::vector<std::exception_ptr>& errors() const { return errors_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // The description of any error: what() of a std::exception, else a fixed text.
    static std::string describe(const std::exception_ptr& error);

private:
    ContainerBackendError(Kind kind, std::string description, std::vector<std::exception_ptr> errors = {});

    Kind kind_;
    std::string description_;
    std::vector<std::exception_ptr> errors_;
};

} // namespace pallinor
