// LaunchPlist: one launchd job as the plug-in loader registers it, written as an XML property list. Absent fields
// leave their keys out. waitForDebugger, when not given, is true for the job named by CONTAINER_DEBUG_LAUNCHD_LABEL
// or a job under it (the value followed by "."), and absent otherwise. An immutable value.
//   LaunchPlist plist(LaunchPlist::Fields{.label = "div.azeva.ririzurud.dns", .arguments = {"/bin/dns", "start"}});
//   std::string xml = plist.encode();   // "<?xml version=\"1.0\" ..."
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerPlugin {

class LaunchPlist {
public:
    enum class Domain { Aqua, Background, System };
    // The fields in order; each is written under its key's text (codingKeyText).
    enum class CodingKey {
        label,
        arguments,
        environment,
        cwd,
        username,
        groupname,
        limitLoadToSessionType,
        runAtLoad,
        stdin,
        stdout,
        stderr,
        disabled,
        program,
        keepAlive,
        machServices,
        waitForDebugger,
    };

    struct Fields {
        std::string label;
        std::vector<std::string> arguments = {};
        std::optional<std::map<std::string, std::string>> environment = {};
        std::optional<std::string> cwd = {};
        std::optional<std::string> username = {};
        std::optional<std::string> groupname = {};
        std::optional<std::vector<Domain>> limitLoadToSessionType = {};
        std::optional<bool> runAtLoad = {};
        std::optional<std::string> stdin = {};
        std::optional<std::string> stdout = {};
        std::optional<std::string> stderr = {};
        std::optional<bool> disabled = {};
        std::optional<std::string> program = {};
        std::optional<bool> keepAlive = {};
        // Each name maps to true in the list.
        std::optional<std::vector<std::string>> machServices = {};
        std::optional<bool> waitForDebugger = {};
    };

    explicit LaunchPlist(Fields fields);

    const std::string& label() const { return label_; }
    const std::vector<std::string>& arguments() const { return fields_.arguments; }
    const std::optional<std::map<std::string, std::string>>& environment() const { return fields_.environment; }
    const std::optional<std::string>& cwd() const { return fields_.cwd; }
    const std::optional<std::string>& username() const { return fields_.username; }
    const std::optional<std::string>& groupname() const { return fields_.groupname; }
    const std::optional<std::vector<Domain>>& limitLoadToSessionType() const { return fields_.limitLoadToSessionType; }
    const std::optional<bool>& runAtLoad() const { return fields_.runAtLoad; }
    const std::optional<std::string>& stdin() const { return fields_.stdin; }
    const std::optional<std::string>& stdout() const { return fields_.stdout; }
    const std::optional<std::string>& stderr() const { return fields_.stderr; }
    const std::optional<bool>& disabled() const { return fields_.disabled; }
    const std::optional<std::string>& program() const { return fields_.program; }
    const std::optional<bool>& keepAlive() const { return fields_.keepAlive; }
    const std::optional<std::map<std::string, bool>>& machServices() const { return machServices_; }
    const std::optional<bool>& waitForDebugger() const { return fields_.waitForDebugger; }

    // The XML property list. Throws std::runtime_error when the writer fails.
    std::string encode() const;

private:
    std::string label_;
    Fields fields_;
    std::optional<std::map<std::string, bool>> machServices_;
};

// The property-list key of a field ("Label" for label), and the field of a key: nothing for a text outside the
// sixteen, letter case included.
std::string_view codingKeyText(LaunchPlist::CodingKey key);
std::optional<LaunchPlist::CodingKey> codingKeyFromText(std::string_view text);

std::string domainText(LaunchPlist::Domain domain);
// Nothing for any other text, letter case included.
std::optional<LaunchPlist::Domain> domainFromText(const std::string& text);

} // namespace ContainerPlugin
