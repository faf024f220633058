#include "ContainerPlugin/LaunchPlist.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <plist/plist.h>

namespace ContainerPlugin {
namespace {

std::optional<bool> waitForDebuggerOf(const std::string& label, std::optional<bool> given) {
    if (given) {
        return given;
    }
    const char* debugged = std::getenv("CONTAINER_DEBUG_LAUNCHD_LABEL");
    if (debugged == nullptr || *debugged == '\0') {
        return std::nullopt;
    }
    const std::string family = std::string(debugged) + ".";
    if (label == debugged || label.starts_with(family)) {
        return true;
    }
    return std::nullopt;
}

plist_t stringArray(const std::vector<std::string>& texts) {
    plist_t array = plist_new_array();
    for (const std::string& text : texts) {
        plist_array_append_item(array, plist_new_string(text.c_str()));
    }
    return array;
}

void setString(plist_t dict, const char* key, const std::optional<std::string>& value) {
    if (value) {
        plist_dict_set_item(dict, key, plist_new_string(value->c_str()));
    }
}

void setBool(plist_t dict, const char* key, const std::optional<bool>& value) {
    if (value) {
        plist_dict_set_item(dict, key, plist_new_bool(*value ? 1 : 0));
    }
}

} // namespace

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

std::optional<LaunchPlist::Domain> domainFromText(const std::string& text) {
    for (const LaunchPlist::Domain domain :
         {LaunchPlist::Domain::Aqua, LaunchPlist::Domain::Background, LaunchPlist::Domain::System}) {
        if (domainText(domain) == text) {
            return domain;
        }
    }
    return std::nullopt;
}

LaunchPlist::LaunchPlist(Fields fields)
    : label_(fields.label)
    , fields_(std::move(fields)) {
    fields_.waitForDebugger = waitForDebuggerOf(label_, fields_.waitForDebugger);
    if (fields_.machServices) {
        machServices_.emplace();
        for (const std::string& name : *fields_.machServices) {
            machServices_->insert_or_assign(name, true);
        }
    }
}

std::string LaunchPlist::encode() const {
    const std::unique_ptr<void, decltype(&plist_free)> root(plist_new_dict(), &plist_free);
    plist_t dict = root.get();
    plist_dict_set_item(dict, "Label", plist_new_string(label_.c_str()));
    plist_dict_set_item(dict, "ProgramArguments", stringArray(fields_.arguments));
    if (fields_.environment) {
        plist_t environment = plist_new_dict();
        for (const auto& [name, value] : *fields_.environment) {
            plist_dict_set_item(environment, name.c_str(), plist_new_string(value.c_str()));
        }
        plist_dict_set_item(dict, "EnvironmentVariables", environment);
    }
    setString(dict, "WorkingDirectory", fields_.cwd);
    setString(dict, "UserName", fields_.username);
    setString(dict, "GroupName", fields_.groupname);
    if (fields_.limitLoadToSessionType) {
        std::vector<std::string> texts;
        for (const Domain domain : *fields_.limitLoadToSessionType) {
            texts.push_back(domainText(domain));
        }
        plist_dict_set_item(dict, "LimitLoadToSessionType", stringArray(texts));
    }
    setBool(dict, "RunAtLoad", fields_.runAtLoad);
    setString(dict, "StandardInPath", fields_.stdin);
    setString(dict, "StandardOutPath", fields_.stdout);
    setString(dict, "StandardErrorPath", fields_.stderr);
    setBool(dict, "Disabled", fields_.disabled);
    setString(dict, "Program", fields_.program);
    setBool(dict, "KeepAlive", fields_.keepAlive);
    if (machServices_) {
        plist_t services = plist_new_dict();
        for (const auto& [name, value] : *machServices_) {
            plist_dict_set_item(services, name.c_str(), plist_new_bool(value ? 1 : 0));
        }
        plist_dict_set_item(dict, "MachServices", services);
    }
    setBool(dict, "WaitForDebugger", fields_.waitForDebugger);
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    if (xml == nullptr) {
        throw std::runtime_error("cannot write the launch property list of " + label_);
    }
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

} // namespace ContainerPlugin
