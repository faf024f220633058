// FlagOption: one field of an option group of the container command line. It holds the option's declaration
// (field name, names for the parser, help, value placeholder, default) and, once a command line filled it or
// code assigned it, its value. Reading a field that holds only its declaration throws ConfigurationError,
// the parser's configuration failure, never the default. A plain value, safe to copy between threads.
//   Flags::Process process;                   // declarations only
//   process.tty.value();                      // throws ConfigurationError naming "tty"
//   process.tty = true;  process.tty.value(); // true
#pragma once

#include <CLI/Error.hpp>

#include <optional>
#include <string>
#include <utility>

namespace ContainerAPIClient::Flags {

class ConfigurationError : public CLI::Error {
public:
    explicit ConfigurationError(const std::string& field)
        : CLI::Error("ConfigurationError",
                     "the option field '" + field + "' was read before a command line filled it or a value was given",
                     CLI::ExitCodes::BaseClass) {}
};

template<class T>
class FlagOption {
public:
    struct Declaration {
        std::string field;
        // The parser's names, "-e,--env"; a custom long name may stand without a short one.
        std::string names;
        std::string help;
        // The value placeholder in help; empty for a flag.
        std::string valueName;
        T defaultValue;
    };

    explicit FlagOption(Declaration declaration)
        : declaration_(std::move(declaration)) {}

    // Keeps the declaration; only the value is replaced.
    FlagOption& operator=(T value) {
        value_ = std::move(value);
        return *this;
    }

    const T& value() const {
        if (!value_) {
            throw ConfigurationError(declaration_.field);
        }
        return *value_;
    }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    bool hasValue() const { return value_.has_value(); }

    const Declaration& declaration() const { return declaration_; }

private:
    Declaration declaration_;
    std::optional<T> value_;
};

} // namespace ContainerAPIClient::Flags
