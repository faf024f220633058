/*
 * Builds the backends' own errors, each with its text fixed at construction so that what() only
 * hands out a stored string. Named factories pair each kind with its wording, and aggregate turns
 * several caught exceptions into one error by running each through describe.
 */
#include "app/container/ContainerBackendError.h"

namespace pallinor {

ContainerBackendError::ContainerBackendError(Kind kind, std::string description, std::vector<std::exception_ptr> errors)
    : kind_(kind)
    , description_(std::move(description))
    , errors_(std::move(errors)) {}

// Rethrowing is the only standard way to look inside an exception_ptr. The pointer must not be
// null, since std::rethrow_exception requires a real exception.
std::string ContainerBackendError::describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "Unknown error.";
    }
}

// The text is complete before the errors are moved into the result. Two errors "a" and "b" give
// "a", a line feed, then "b"; an empty list gives an empty text.
ContainerBackendError ContainerBackendError::aggregate(std::vector<std::exception_ptr> errors) {
    std::string description;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        description += (i == 0 ? "" : "\n") + describe(errors[i]);
    }
    return ContainerBackendError(Kind::aggregate, std::move(description), std::move(errors));
}

ContainerBackendError ContainerBackendError::imageNotFound(std::string_view reference) {
    return ContainerBackendError(Kind::imageNotFound, "Image not found: " + std::string(reference));
}

ContainerBackendError ContainerBackendError::logHandleUnavailable() {
    return ContainerBackendError(Kind::logHandleUnavailable,
                                 "The Container API did not return the requested log stream.");
}

ContainerBackendError ContainerBackendError::invalidMachineImage() {
    return ContainerBackendError(Kind::invalidMachineImage, "Machine image is required.");
}

} // namespace pallinor
