/*
 * Builds the container option group in two ways: a parser fills the fields through declare(), or
 * the long constructor assigns them directly. Both start from the default constructor, which
 * supplies the declarations. The one rule across fields, no DNS settings together with --no-dns,
 * sits in validate(). A parse reaches it through a callback on that flag, while code using the
 * constructor has to call it itself.
 */
#include "Services/ContainerAPIService/Client/ManagementFlags.h"

#include "Services/ContainerAPIService/Client/FlagDeclaring.h"
#include "app/base/FilePath.h"

namespace ContainerAPIClient::Flags {

// Stores declarations only; until a parse or an assignment, arch.value() throws even though its
// default is "arm64". The embedded dns group has no entry here and is default-constructed. An
// optional field with the default nullopt can be filled and still hold no text, which differs from
// being unfilled. For runtime, the help names a default handler but the declared default is
// nullopt, so code reading the field has to handle its absence.
Management::Management()
    : arch({"arch", "-a,--arch", "Set arch if image can target multiple architectures", textPlaceholder, "arm64"})
    , capAdd({"capAdd", "--cap-add", "Add a Linux capability (e.g. CAP_NET_RAW, or ALL)", "cap", {}})
    , capDrop({"capDrop", "--cap-drop", "Drop a Linux capability (e.g. CAP_NET_RAW, or ALL)", "cap", {}})
    , cidfile({"cidfile", "--cidfile", "Write the container ID to the path provided", textPlaceholder, ""})
    , detach({"detach", "-d,--detach", "Run the container and detach from the process", "", false})
    , entrypoint({"entrypoint", "--entrypoint", "Override the entrypoint of the image", "cmd", std::nullopt})
    , useInit({"useInit", "--init",
               "Run an init process inside the container that forwards signals and reaps processes", "", false})
    , initImage({"initImage", "--init-image", "Use a custom init image instead of the default", "image", std::nullopt})
    , kernel({"kernel", "-k,--kernel", "Set a custom kernel path", "path", std::nullopt})
    , kernelArgs({"kernelArgs",
                  "--kernel-arg",
                  "Append a raw boot argument to the kernel command line (repeatable).",
                  "arg",
                  {}})
    , labels({"labels", "-l,--label", "Add a key=value label to the container", textPlaceholder, {}})
    , mounts({"mounts",
              "--mount",
              "Add a mount to the container (format: type=<>,source=<>,target=<>,readonly)",
              textPlaceholder,
              {}})
    , name({"name", "--name", "Use the specified name as the container ID", textPlaceholder, std::nullopt})
    , networks({"networks",
                "--network",
                "Attach the container to a network (format: <name>[,mac=XX:XX:XX:XX:XX:XX][,mtu=VALUE])",
                textPlaceholder,
                {}})
    , dnsDisabled({"dnsDisabled", "--no-dns", "Do not configure DNS in the container", "", false})
    , os({"os", "--os", "Set OS if image can target multiple operating systems", textPlaceholder, "linux"})
    , publishPorts({"publishPorts",
                    "-p,--publish",
                    "Publish a port from container to host (format: [host-ip:]host-port:container-port[/protocol])",
                    "spec",
                    {}})
    , platform({"platform", "--platform",
                "Platform for the image if it's multi-platform. This takes precedence over --os and --arch "
                "[environment: CONTAINER_DEFAULT_PLATFORM]",
                textPlaceholder, std::nullopt})
    , publishSockets({"publishSockets",
                      "--publish-socket",
                      "Publish a socket from container to host (format: host_path:container_path)",
                      "spec",
                      {}})
    , readOnly({"readOnly", "--read-only", "Mount the container's root filesystem as read-only", "", false})
    , remove({"remove", "--rm,--remove", "Remove the container after it stops", "", false})
    , rosetta({"rosetta", "--rosetta", "Enable Rosetta in the container", "", false})
    , runtime({"runtime", "--runtime", "Set the runtime handler for the container (default: container-runtime-linux)",
               textPlaceholder, std::nullopt})
    , ssh({"ssh", "--ssh", "Forward SSH agent socket to container", "", false})
    , shmSize({"shmSize", "--shm-size", "Size of /dev/shm (e.g. 64M, 1G)", textPlaceholder, std::nullopt})
    , tmpFs({"tmpFs", "--tmpfs", "Add a tmpfs mount to the container at the given path", textPlaceholder, {}})
    , virtualization({"virtualization", "--virtualization",
                      "Expose virtualization capabilities to the container (requires host and guest support)", "",
                      false})
    , volumes({"volumes", "--volume,-v", "Bind mount a volume into the container", textPlaceholder, {}}) {}

// Delegates to the default constructor first, because assigning to a FlagOption replaces its value
// and keeps its declaration. Many neighbouring parameters share a type, so the compiler cannot
// notice swapped arguments such as capAdd and capDrop, or readOnly and remove.
Management::Management(Text archValue, List capAddValue, List capDropValue, Text cidfileValue, bool detachValue,
                       DNS dnsValue, bool dnsDisabledValue, OptionalText entrypointValue, OptionalText initImageValue,
                       OptionalText kernelValue, List kernelArgsValue, List labelsValue, List mountsValue,
                       OptionalText nameValue, List networksValue, Text osValue, OptionalText platformValue,
                       List publishPortsValue, List publishSocketsValue, bool readOnlyValue, bool removeValue,
                       bool rosettaValue, OptionalText runtimeValue, bool sshValue, OptionalText shmSizeValue,
                       List tmpFsValue, bool useInitValue, bool virtualizationValue, List volumesValue)
    : Management() {
    arch = std::move(archValue);
    capAdd = std::move(capAddValue);
    capDrop = std::move(capDropValue);
    cidfile = std::move(cidfileValue);
    detach = detachValue;
    // Takes over the whole embedded group rather than a single value. A DNS field the caller left
    // unfilled stays so, and validate() throws ConfigurationError if it reads it.
    dns = std::move(dnsValue);
    dnsDisabled = dnsDisabledValue;
    entrypoint = std::move(entrypointValue);
    initImage = std::move(initImageValue);
    // No path is resolved here: "vmlinux" stays relative, while the same text given to --kernel on
    // a command line becomes absolute.
    kernel = std::move(kernelValue);
    kernelArgs = std::move(kernelArgsValue);
    labels = std::move(labelsValue);
    mounts = std::move(mountsValue);
    name = std::move(nameValue);
    networks = std::move(networksValue);
    os = std::move(osValue);
    platform = std::move(platformValue);
    publishPorts = std::move(publishPortsValue);
    publishSockets = std::move(publishSocketsValue);
    readOnly = readOnlyValue;
    remove = removeValue;
    rosetta = rosettaValue;
    runtime = std::move(runtimeValue);
    ssh = sshValue;
    shmSize = std::move(shmSizeValue);
    tmpFs = std::move(tmpFsValue);
    useInit = useInitValue;
    virtualization = virtualizationValue;
    volumes = std::move(volumesValue);
}

// Registers the fields themselves with the parser, and the --no-dns callback holds this. Moving or
// destroying the group between this call and the end of the parse would leave the parser writing
// to, or checking, an object that is gone.
void Management::declare(CLI::App& app) {
    declareText(app, arch);
    declareList(app, capAdd);
    declareList(app, capDrop);
    declareText(app, cidfile);
    declareFlag(app, detach);
    // Has to stay above the --no-dns flag. If that flag's check ran before the DNS options were
    // filled, validate() could throw ConfigurationError instead of reporting the conflict.
    dns.declare(app);
    declareOptionalText(app, entrypoint);
    declareFlag(app, useInit);
    declareOptionalText(app, initImage);
    // The one option here with its own conversion. With the working directory /work, "-k vmlinux"
    // is stored as "/work/vmlinux", so a later change of directory does not alter which file is
    // meant. front() relies on at least one text being passed in.
    declareValue(app, kernel, Occurrence::once, [](const CLI::results_t& texts, const std::string& option) {
        try {
            return OptionalText(pallinor::absoluteFilePath(texts.front()));
        } catch (const pallinor::FilePathError& error) {
            // Turned into a CLI11 error that names the option, so a bad path is reported like
            // other command line mistakes instead of escaping the parse as a FilePathError.
            throw CLI::ValidationError(option, "cannot make the kernel path absolute: " + std::string(error.what()));
        }
    });
    declareList(app, kernelArgs);
    declareList(app, labels);
    declareList(app, mounts);
    declareOptionalText(app, name);
    declareList(app, networks);
    // Declared after the DNS options, so their values are in place when the check runs.
    declareFlag(app, dnsDisabled, [this] { validate(); });
    declareText(app, os);
    // Port specifications are kept as text, so "8080:80/tcp" is not split or checked in this
    // group. The same goes for mounts, networks and sockets, whose formats appear here only in the
    // help.
    declareList(app, publishPorts);
    declareOptionalText(app, platform);
    declareList(app, publishSockets);
    declareFlag(app, readOnly);
    declareFlag(app, remove);
    declareFlag(app, rosetta);
    declareOptionalText(app, runtime);
    declareFlag(app, ssh);
    // Kept as the text given: "64M" is not turned into a number of bytes here.
    declareOptionalText(app, shmSize);
    declareList(app, tmpFs);
    declareFlag(app, virtualization);
    declareList(app, volumes);
}

void Management::validate() const {
    // Leaves before reading the DNS fields, so with DNS enabled they may even be unfilled.
    // dnsDisabled itself has to hold a value, or this line throws ConfigurationError.
    if (!dnsDisabled.value()) {
        return;
    }
    if (!dns.nameservers->empty() || dns.domain->has_value() || !dns.options->empty() || !dns.searchDomains->empty()) {
        throw CLI::ValidationError("`--no-dns` cannot be used with DNS configuration flags (`--dns`, `--dns-domain`, "
                                   "`--dns-option`, `--dns-search`)");
    }
}

} // namespace ContainerAPIClient::Flags
