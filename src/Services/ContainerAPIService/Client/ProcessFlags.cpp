/*
 * Describes the process and resource options of the command line and registers them with a CLI11
 * app. Each option is a record of key, spellings, help text, placeholder and starting value. The
 * default constructors fill in these records, the value constructors then set values on top, and
 * declare hands each record to the helper for its kind. declare has to run before the app parses
 * its arguments.
 */
#include "Services/ContainerAPIService/Client/ProcessFlags.h"

#include "Services/ContainerAPIService/Client/FlagDeclaring.h"

namespace ContainerAPIClient::Flags {

Process::Process()
    : env({"env",
           "-e,--env",
           "Set environment variables (key=value, or just key to inherit from host)",
           textPlaceholder,
           {}})
    , envFile({"envFile",
               "--env-file",
               "Read in a file of environment variables (key=value format, ignores # comments and blank lines)",
               textPlaceholder,
               {}})
    , gid({"gid", "--gid", "Set the group ID for the process", unsignedPlaceholder, std::nullopt})
    , interactive({"interactive", "-i,--interactive", "Keep the standard input open even if not attached", "", false})
    , tty({"tty", "-t,--tty", "Open a TTY with the process", "", false})
    , user(
          {"user", "-u,--user", "Set the user for the process (format: name|uid[:gid])", textPlaceholder, std::nullopt})
    , uid({"uid", "--uid", "Set the user ID for the process", unsignedPlaceholder, std::nullopt})
    , cwd({"cwd", "-w,--workdir,--cwd", "Set the initial working directory inside the container", "dir", std::nullopt})
    , ulimits({"ulimits", "--ulimit", "Set resource limits (format: <type>=<soft>[:<hard>])", "limit", {}}) {}

// Delegates to the default constructor first, so each option has its names and help before the
// body sets its value.
Process::Process(std::optional<std::string> cwdValue, std::vector<std::string> envValue,
                 std::vector<std::string> envFileValue, std::optional<std::uint32_t> gidValue, bool interactiveValue,
                 bool ttyValue, std::optional<std::uint32_t> uidValue, std::vector<std::string> ulimitsValue,
                 std::optional<std::string> userValue)
    : Process() {
    cwd = std::move(cwdValue);
    env = std::move(envValue);
    envFile = std::move(envFileValue);
    // nullopt means no group was given, which differs from group 0.
    gid = gidValue;
    interactive = interactiveValue;
    tty = ttyValue;
    uid = uidValue;
    ulimits = std::move(ulimitsValue);
    user = std::move(userValue);
}

// CLI11 refuses a name registered twice on one app. The spellings here and in Resource do not
// overlap, so both groups can be declared on the same app; a new short name must keep it so.
void Process::declare(CLI::App& app) {
    declareList(app, env);
    declareList(app, envFile);
    declareInteger(app, gid);
    declareFlag(app, interactive);
    declareFlag(app, tty);
    declareOptionalText(app, user);
    declareInteger(app, uid);
    declareOptionalText(app, cwd);
    declareList(app, ulimits);
}

// Memory stays text here, so a malformed size is found only when it is parsed later. Both options
// start as nullopt, the value for which Parser::resources picks its defaults.
Resource::Resource()
    : cpus({"cpus", "-c,--cpus", "Number of CPUs to allocate to the container", integerPlaceholder, std::nullopt})
    , memory({"memory", "-m,--memory", "Amount of memory (1MiByte granularity), with optional K, M, G, T, or P suffix",
              textPlaceholder, std::nullopt}) {}

Resource::Resource(std::optional<std::int64_t> cpusValue, std::optional<std::string> memoryValue)
    : Resource() {
    cpus = cpusValue;
    memory = std::move(memoryValue);
}

void Resource::declare(CLI::App& app) {
    declareInteger(app, cpus);
    declareOptionalText(app, memory);
}

} // namespace ContainerAPIClient::Flags
