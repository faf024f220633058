/*
 * Builds a launchd job description in two stages. The constructor settles the derived values,
 * namely the debugger flag and the Mach service map, and encode() then turns the stored fields
 * into a libplist tree and that tree into XML. The key table ties each CodingKey to its text in
 * both directions, and the small set helpers skip absent optionals so that their keys never reach
 * the tree.
 */
#include "ContainerPlugin/LaunchPlist.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <plist/plist.h>

namespace ContainerPlugin {
namespace {

using Key = LaunchPlist::CodingKey;

// In the order of LaunchPlist::CodingKey.
constexpr std::array<std::string_view, 16> launchPlistKeyTexts = {
    "Label",          "ProgramArguments", "EnvironmentVariables",   "WorkingDirectory",
    "UserName",       "GroupName",        "LimitLoadToSessionType", "RunAtLoad",
    "StandardInPath", "StandardOutPath",  "StandardErrorPath",      "Disabled",
    "Program",        "KeepAlive",        "MachServices",           "WaitForDebugger",
};

// An explicit value wins, even false; the environment is consulted only when none is given, and an
// empty variable counts as unset.
std::optional<bool> waitForDebuggerOf(const std::string& label, std::optional<bool> given) {
    if (given) {
        return given;
    }
    const char* debugged = std::getenv("CONTAINER_DEBUG_LAUNCHD_LABEL");
    if (debugged == nullptr || *debugged == '\0') {
        return std::nullopt;
    }
    // The added dot keeps the match on whole label components: with "a.b" set, "a.b" and "a.b.c"
    // match but "a.bc" does not.
    const std::string family = std::string(debugged) + ".";
    if (label == debugged || label.starts_with(family)) {
        return true;
    }
    return std::nullopt;
}

plist_t stringArray(const std::vector<std::string>& texts) {
    plist_t array = plist_new_array();
    for (const std::string& text : texts) {
        // The array takes ownership of the appended node, so nothing is freed here.
        plist_array_append_item(array, plist_new_string(text.c_str()));
    }
    return array;
}

// Hands the item over to the dictionary, which frees it with itself; callers must not free or
// reuse it. The key text is copied into a std::string because libplist needs a terminated C string
// and a string_view does not promise one.
void setItem(plist_t dict, Key key, plist_t item) {
    plist_dict_set_item(dict, std::string(codingKeyText(key)).c_str(), item);
}

void setString(plist_t dict, Key key, const std::optional<std::string>& value) {
    if (value) {
        setItem(dict, key, plist_new_string(value->c_str()));
    }
}

// Absent and false differ: false is written out, absent leaves the key away.
void setBool(plist_t dict, Key key, const std::optional<bool>& value) {
    if (value) {
        setItem(dict, key, plist_new_bool(*value ? 1 : 0));
    }
}

} // namespace

std::string_view codingKeyText(LaunchPlist::CodingKey key) {
    // The enumerator's value is the table index, so a new CodingKey needs its text at the same
    // position.
    return launchPlistKeyTexts.at(static_cast<std::size_t>(key));
}

std::optional<LaunchPlist::CodingKey> codingKeyFromText(std::string_view text) {
    for (std::size_t index = 0; index < launchPlistKeyTexts.size(); ++index) {
        if (launchPlistKeyTexts[index] == text) {
            return static_cast<LaunchPlist::CodingKey>(index);
        }
    }
    return std::nullopt;
}

std::string domainText(LaunchPlist::Domain domain) {
    switch (domain) {
    case LaunchPlist::Domain::Aqua:
        return "Aqua";
    case LaunchPlist::Domain::Background:
        return "Background";
    case LaunchPlist::Domain::System:
        return "System";
    }
    return "";
}

// Compares against domainText, so both directions share one spelling; a new domain must also join
// this list to be recognised.
std::optional<LaunchPlist::Domain> domainFromText(const std::string& text) {
    for (const LaunchPlist::Domain domain :
         {LaunchPlist::Domain::Aqua, LaunchPlist::Domain::Background, LaunchPlist::Domain::System}) {
        if (domainText(domain) == text) {
            return domain;
        }
    }
    return std::nullopt;
}

// label_ is declared before fields_ and therefore copied before the fields are moved from.
LaunchPlist::LaunchPlist(Fields fields)
    : label_(fields.label)
    , fields_(std::move(fields)) {
    // Read once at construction, so a later change of the environment does not alter what encode()
    // writes.
    fields_.waitForDebugger = waitForDebuggerOf(label_, fields_.waitForDebugger);
    if (fields_.machServices) {
        machServices_.emplace();
        for (const std::string& name : *fields_.machServices) {
            // Repeated names collapse into one entry. An empty list still gives a present but
            // empty map, which encode() writes as an empty dictionary.
            machServices_->insert_or_assign(name, true);
        }
    }
}

std::string LaunchPlist::encode() const {
    // Owns the whole tree: freeing the root frees each node attached to it, also when an exception
    // leaves the function.
    const std::unique_ptr<void, decltype(&plist_free)> root(plist_new_dict(), &plist_free);
    plist_t dict = root.get();
    setItem(dict, Key::label, plist_new_string(label_.c_str()));
    setItem(dict, Key::arguments, stringArray(fields_.arguments));
    if (fields_.environment) {
        plist_t environment = plist_new_dict();
        for (const auto& [name, value] : *fields_.environment) {
            plist_dict_set_item(environment, name.c_str(), plist_new_string(value.c_str()));
        }
        setItem(dict, Key::environment, environment);
    }
    setString(dict, Key::cwd, fields_.cwd);
    setString(dict, Key::username, fields_.username);
    setString(dict, Key::groupname, fields_.groupname);
    // An empty list is still written, as an empty array; only an absent one leaves the key out.
    if (fields_.limitLoadToSessionType) {
        std::vector<std::string> texts;
        for (const Domain domain : *fields_.limitLoadToSessionType) {
            texts.push_back(domainText(domain));
        }
        setItem(dict, Key::limitLoadToSessionType, stringArray(texts));
    }
    setBool(dict, Key::runAtLoad, fields_.runAtLoad);
    setString(dict, Key::stdin, fields_.stdin);
    setString(dict, Key::stdout, fields_.stdout);
    setString(dict, Key::stderr, fields_.stderr);
    setBool(dict, Key::disabled, fields_.disabled);
    setString(dict, Key::program, fields_.program);
    setBool(dict, Key::keepAlive, fields_.keepAlive);
    if (machServices_) {
        plist_t services = plist_new_dict();
        for (const auto& [name, value] : *machServices_) {
            plist_dict_set_item(services, name.c_str(), plist_new_bool(value ? 1 : 0));
        }
        setItem(dict, Key::machServices, services);
    }
    setBool(dict, Key::waitForDebugger, fields_.waitForDebugger);
    // Stays null if the writer produces nothing, which is how failure is detected below.
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    if (xml == nullptr) {
        throw std::runtime_error("cannot write the launch property list of " + label_);
    }
    // Copied by length before the library's buffer is released.
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

} // namespace ContainerPlugin
