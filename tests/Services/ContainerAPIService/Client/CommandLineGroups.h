// CommandLineGroups: the option groups a container create command embeds, filled by parsing a test's command
// line, so every field holds a value as the real command gives it. WorkingDirectory makes a folder the working
// directory for its lifetime, for options read relative to it.
//   CommandLineGroups groups;
//   groups.parse({"-k", "vmlinux", "--network", "none"});
//   Utility::getKernel(groups.management);
#pragma once

#include "Services/ContainerAPIService/Client/FlagDeclaring.h"
#include "Services/ContainerAPIService/Client/ManagementFlags.h"
#include "Services/ContainerAPIService/Client/ProcessFlags.h"
#include "Services/ContainerAPIService/Client/SettingFlags.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace ContainerAPIClient::test {

struct CommandLineGroups {
    CLI::App app{"A container create command", "container"};
    Flags::Process process;
    Flags::Resource resource;
    Flags::Registry registry;
    Flags::ImageFetch fetch;
    Flags::Management management;

    CommandLineGroups() {
        process.declare(app);
        resource.declare(app);
        registry.declare(app);
        fetch.declare(app);
        management.declare(app);
    }
    CommandLineGroups(const CommandLineGroups&) = delete;
    CommandLineGroups& operator=(const CommandLineGroups&) = delete;

    void parse(const std::vector<std::string>& arguments) { Flags::parseCommandLine(app, arguments); }
};

class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace ContainerAPIClient::test
