// The container command line's option groups on any argument words (one a line). A parse either fails with
// one of CLI11's parse errors (the joined-value refusal and the DNS check among them) or leaves every field of
// every group holding a value; a parse that succeeded parses again from the same words to the same values.
#include "FuzzInput.h"

#include "Services/ContainerAPIService/Client/FlagDeclaring.h"
#include "Services/ContainerAPIService/Client/ManagementFlags.h"
#include "Services/ContainerAPIService/Client/ProcessFlags.h"
#include "Services/ContainerAPIService/Client/SettingFlags.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ContainerAPIClient::Flags;

// Every group, as a container command embeds the ones it needs.
struct Command {
    CLI::App app{"A container command", "container"};
    Process process;
    Resource resource;
    Registry registry;
    ImageFetch fetch;
    Logging logging;
    Progress progress;
    Management management;

    Command() {
        process.declare(app);
        resource.declare(app);
        registry.declare(app);
        fetch.declare(app);
        logging.declare(app);
        progress.declare(app);
        management.declare(app);
    }
};

template<class T>
void print(std::ostream& out, const FlagOption<T>& field) {
    pallinor::fuzz::check(field.hasValue(), "a field without a value after a parse");
    const T& value = *field;
    out << field.declaration().field << '=';
    if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        for (const std::string& entry : value) {
            out << entry.size() << ':' << entry;
        }
    } else if constexpr (std::is_same_v<T, Progress::ProgressType>) {
        out << value.text();
    } else if constexpr (pallinor::detail::isOptional<T>) {
        out << value.has_value();
        if (value) {
            out << ':' << *value;
        }
    } else {
        out << value;
    }
    out << '\n';
}

template<class... Fields>
void printAll(std::ostream& out, const Fields&... fields) {
    (print(out, fields), ...);
}

// Every field's value as one text; a field without a value stops the run.
std::optional<std::string> parsed(const std::vector<std::string>& arguments) {
    Command command;
    try {
        parseCommandLine(command.app, arguments);
    } catch (const CLI::ParseError&) {
        return std::nullopt;
    }
    std::ostringstream out;
    const Process& p = command.process;
    printAll(out, p.env, p.envFile, p.gid, p.interactive, p.tty, p.user, p.uid, p.cwd, p.ulimits);
    printAll(out, command.resource.cpus, command.resource.memory, command.registry.scheme,
             command.fetch.maxConcurrentDownloads, command.logging.debug, command.progress.progress);
    const Management& m = command.management;
    printAll(out, m.arch, m.capAdd, m.capDrop, m.cidfile, m.detach, m.entrypoint, m.useInit, m.initImage, m.kernel,
             m.kernelArgs, m.labels, m.mounts, m.name, m.networks, m.dnsDisabled, m.os, m.publishPorts, m.platform,
             m.publishSockets, m.readOnly, m.remove, m.rosetta, m.runtime, m.ssh, m.shmSize, m.tmpFs, m.virtualization,
             m.volumes);
    printAll(out, m.dns.nameservers, m.dns.domain, m.dns.options, m.dns.searchDomains);
    m.validate();
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pallinor::fuzz::Input input(data, size);
    std::vector<std::string> arguments;
    if (!input.all().empty()) {
        for (const std::string_view word : pallinor::fuzz::Input::split(input.all(), '\n')) {
            arguments.emplace_back(word);
        }
    }
    const std::optional<std::string> first = parsed(arguments);
    if (first) {
        pallinor::fuzz::check(parsed(arguments) == first, "the same words parsed to other values");
    }
    return 0;
}
