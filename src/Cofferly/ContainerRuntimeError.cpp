/*
 * Builds an error's two texts and maps codes to names and back. The cause is rendered once, at
 * construction, and both texts reuse that suffix; a cause that is itself a ContainerRuntimeError
 * brings its own causes along, so a chain nests in full.
 */
#include "Cofferly/ContainerRuntimeError.h"

#include <array>
#include <utility>

namespace Cofferly {
namespace {

// Indexed by the enum's numeric value, so the order here must match Code exactly.
constexpr std::array<std::string_view, 11> codeNames = {
    "unknown",      "invalidArgument", "internalError", "exists",      "notFound",    "cancelled",
    "invalidState", "empty",           "timeout",       "unsupported", "interrupted",
};

} // namespace

ContainerRuntimeError::ContainerRuntimeError(Code code, std::string message, std::exception_ptr cause)
    : code_(code)
    , message_(std::move(message))
    , cause_(std::move(cause)) {
    if (cause_) {
        causeSuffix_ = " (cause: \"" + errorDescription(cause_) + "\")";
    }
    localizedDescription_ = message_ + causeSuffix_;
}

std::string ContainerRuntimeError::description() const {
    return std::string(codeName(code_)) + ": \"" + message_ + "\"" + causeSuffix_;
}

std::string_view codeName(ContainerRuntimeError::Code code) {
    const auto index = static_cast<std::size_t>(code);
    // A value outside the enum reads as "unknown" instead of indexing past the table.
    return index < codeNames.size() ? codeNames[index] : codeNames[0];
}

ContainerRuntimeError::Code codeFromName(std::string_view name) {
    for (std::size_t index = 0; index < codeNames.size(); ++index) {
        if (codeNames[index] == name) {
            return static_cast<ContainerRuntimeError::Code>(index);
        }
    }
    return ContainerRuntimeError::Code::unknown;
}

std::string errorDescription(const std::exception_ptr& error) {
    try {
        // Rethrowing is the way to reach the exception's type. The pointer must not be null, which
        // the constructor checks first. ContainerRuntimeError is caught before its base
        // std::exception, or the code name would be lost.
        std::rethrow_exception(error);
    } catch (const ContainerRuntimeError& runtimeError) {
        return runtimeError.description();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace Cofferly
