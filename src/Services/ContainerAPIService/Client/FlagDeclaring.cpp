#include "Services/ContainerAPIService/Client/FlagDeclaring.h"

#include <algorithm>

namespace ContainerAPIClient::Flags {
namespace detail {

bool wasGiven(const CLI::App& app, const CLI::Option* option) {
    const std::vector<CLI::Option*>& order = app.parse_order();
    return std::find(order.begin(), order.end(), option) != order.end();
}

} // namespace detail

namespace {

const CLI::Option* shortOption(const CLI::App& app, char name) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->check_sname(std::string(1, name))) {
            return option;
        }
    }
    return nullptr;
}

// CLI11 would read "-p8080" as -p with 8080; here a short name never takes a joined value, while grouped
// flags such as "-it" stay allowed.
void refuseJoinedShortValues(const CLI::App& app, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            return;
        }
        if (argument.size() < 3 || argument[0] != '-' || argument[1] == '-') {
            continue;
        }
        for (std::size_t index = 1; index + 1 < argument.size(); ++index) {
            const CLI::Option* option = shortOption(app, argument[index]);
            if (option == nullptr) {
                break; // not ours to judge: CLI11 reports it, or it is a negative number
            }
            if (option->get_expected_max() != 0) {
                throw JoinedValueError(argument, argument[index]);
            }
        }
    }
}

} // namespace

void parseCommandLine(CLI::App& app, const std::vector<std::string>& arguments) {
    refuseJoinedShortValues(app, arguments);
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend()); // CLI11 takes them last first
    app.parse(reversed);
}

CLI::Option* declareFlag(CLI::App& app, FlagOption<bool>& field, std::function<void()> afterFill) {
    // A flag of our own making, so its default run sees no value to convert; a repeated flag stays true.
    auto option = std::make_shared<CLI::Option*>(nullptr);
    CLI::App* owner = &app;
    *option = app.add_option(
        field.declaration().names,
        [&field, option, owner, afterFill](const CLI::results_t&) {
            field = detail::wasGiven(*owner, *option);
            if (afterFill) {
                afterFill();
            }
            return true;
        },
        field.declaration().help);
    (*option)->expected(0)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->force_callback();
    return *option;
}

CLI::Option* declareText(CLI::App& app, FlagOption<std::string>& field) {
    return declareValue(
        app, field, Occurrence::once, [](const CLI::results_t& texts, const std::string&) { return texts.front(); },
        field.declaration().defaultValue);
}

CLI::Option* declareOptionalText(CLI::App& app, FlagOption<std::optional<std::string>>& field) {
    return declareValue(app, field, Occurrence::once, [](const CLI::results_t& texts, const std::string&) {
        return std::optional<std::string>(texts.front());
    });
}

CLI::Option* declareList(CLI::App& app, FlagOption<std::vector<std::string>>& field) {
    return declareValue(app, field, Occurrence::repeated,
                        [](const CLI::results_t& texts, const std::string&) { return texts; });
}

} // namespace ContainerAPIClient::Flags
