// AppError: the coded errors of the resource model. AppErrorCode is a stable text code; AppError is the
// interface of an error that reports a code, its details by name in insertion order, and an optional cause.
// It carries no message of its own. Label validation's LabelError is the one implementation.
//   catch (const AppError& error) { if (error.code() == AppErrorCode::invalidLabelKeyLength) ... }
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ContainerResource {

struct AppErrorCode {
    std::string rawValue{};

    static const AppErrorCode invalidArgument;
    static const AppErrorCode invalidLabelKeyLength;
    static const AppErrorCode invalidLabelKeyContent;
    static const AppErrorCode invalidLabelLength;

    friend bool operator==(const AppErrorCode&, const AppErrorCode&) = default;
};

inline const AppErrorCode AppErrorCode::invalidArgument{"invalid_argument"};
inline const AppErrorCode AppErrorCode::invalidLabelKeyLength{"invalid_label_key_length"};
inline const AppErrorCode AppErrorCode::invalidLabelKeyContent{"invalid_label_key_content"};
inline const AppErrorCode AppErrorCode::invalidLabelLength{"invalid_label_length"};

// The details of a failure by name, in the order they were added.
using ErrorMetadata = std::vector<std::pair<std::string, std::string>>;

class AppError : public std::exception {
public:
    virtual const AppErrorCode& code() const = 0;
    virtual const ErrorMetadata& metadata() const = 0;
    virtual std::exception_ptr underlyingError() const = 0;
};

} // namespace ContainerResource

template<>
struct std::hash<ContainerResource::AppErrorCode> {
    std::size_t operator()(const ContainerResource::AppErrorCode& code) const noexcept {
        return std::hash<std::string>{}(code.rawValue);
    }
};
