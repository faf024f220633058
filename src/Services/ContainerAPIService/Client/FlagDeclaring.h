// FlagDeclaring: how the option groups put their fields on a CLI11 command. Every field is declared with its
// names, help and placeholder; when the command line is parsed, a field not given takes its default and a
// given one takes its converted text, so after a parse every field holds a value. A field must stay where it
// was declared until the parse is over (the command owns both its app and its groups). Integers read through
// parseDecimalInteger at the field's width: no octal, hex or blanks as CLI11's own conversion would take.
// Conversion failures throw CLI::ConversionError; parseCommandLine throws CLI11's parse errors and
// JoinedValueError.
//   CLI::App app("run");
//   Flags::Process process;  process.declare(app);
//   Flags::parseCommandLine(app, {"-e", "A=1", "-it"});
#pragma once

#include "Services/ContainerAPIService/Client/FlagOption.h"
#include "app/base/DecimalInteger.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace ContainerAPIClient::Flags {

// A short name with a value joined to it ("-p8080", "-dp8080"): the value must be the next argument.
class JoinedValueError : public CLI::ParseError {
public:
    JoinedValueError(const std::string& argument, char shortName)
        : CLI::ParseError("JoinedValueError",
                          "option -" + std::string(1, shortName) +
                              " takes its value as the next argument, not joined in '" + argument + "'",
                          CLI::ExitCodes::ArgumentMismatch) {}
};

// The arguments in command-line order, without the program name. Refuses joined short values first.
void parseCommandLine(CLI::App& app, const std::vector<std::string>& arguments);

// CLI11's own placeholders, shown where a field names no value of its own.
inline const std::string textPlaceholder = "TEXT";
inline const std::string unsignedPlaceholder = "UINT";
inline const std::string integerPlaceholder = "INT";

namespace detail {

bool wasGiven(const CLI::App& app, const CLI::Option* option);

template<class T>
inline constexpr bool isOptional = false;
template<class T>
inline constexpr bool isOptional<std::optional<T>> = true;

template<class Integer>
Integer parseInteger(const std::string& text, const std::string& optionName) {
    const std::optional<std::int64_t> value = pallinor::parseDecimalInteger(text);
    if constexpr (std::is_unsigned_v<Integer>) {
        if (!value || *value < 0 || static_cast<std::uint64_t>(*value) > std::numeric_limits<Integer>::max()) {
            throw CLI::ConversionError(text, optionName);
        }
    } else {
        if (!value || *value < std::numeric_limits<Integer>::min() || *value > std::numeric_limits<Integer>::max()) {
            throw CLI::ConversionError(text, optionName);
        }
    }
    return static_cast<Integer>(*value);
}

} // namespace detail

enum class Occurrence { once, repeated };

// `convert` turns the given texts (one, or one per occurrence) into the field's value; it gets the option's name
// for its errors. `shownDefault` is the default that help shows.
template<class T, class Convert>
CLI::Option* declareValue(CLI::App& app, FlagOption<T>& field, Occurrence occurrence, Convert convert,
                          const std::string& shownDefault = {}) {
    const auto& declaration = field.declaration();
    auto option = std::make_shared<CLI::Option*>(nullptr);
    CLI::App* owner = &app;
    *option = app.add_option(
        declaration.names,
        [&field, option, owner, convert](const CLI::results_t& texts) {
            if (detail::wasGiven(*owner, *option)) {
                field = convert(texts, (*option)->get_name());
            } else {
                field = field.declaration().defaultValue;
            }
            return true;
        },
        declaration.help);
    (*option)->force_callback()->type_name(declaration.valueName)->default_str(shownDefault);
    (*option)->multi_option_policy(occurrence == Occurrence::repeated ? CLI::MultiOptionPolicy::TakeAll
                                                                      : CLI::MultiOptionPolicy::Throw);
    return *option;
}

// `afterFill` runs once the flag holds its value: a group's check of options declared before it.
CLI::Option* declareFlag(CLI::App& app, FlagOption<bool>& field, std::function<void()> afterFill = {});
CLI::Option* declareText(CLI::App& app, FlagOption<std::string>& field);
CLI::Option* declareOptionalText(CLI::App& app, FlagOption<std::optional<std::string>>& field);
CLI::Option* declareList(CLI::App& app, FlagOption<std::vector<std::string>>& field);

// For an integer field or an optional one; the default shows in help unless it is absent.
template<class T>
CLI::Option* declareInteger(CLI::App& app, FlagOption<T>& field) {
    if constexpr (detail::isOptional<T>) {
        return declareValue(app, field, Occurrence::once, [](const CLI::results_t& texts, const std::string& name) {
            return T(detail::parseInteger<typename T::value_type>(texts.front(), name));
        });
    } else {
        return declareValue(
            app, field, Occurrence::once,
            [](const CLI::results_t& texts, const std::string& name) {
                return detail::parseInteger<T>(texts.front(), name);
            },
            std::to_string(field.declaration().defaultValue));
    }
}

} // namespace ContainerAPIClient::Flags
