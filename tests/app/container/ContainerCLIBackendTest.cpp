/*
 * Runs the command-line backend against a fake container program and checks the words it hands
 * over, the rows it reads back and the errors it raises. The table compares the last recorded word
 * list with the expected one, and the fixture tests go on to read what the fake made of such
 * commands. The fake keeps its state from one command to the next within a test, so the order of
 * calls matters: a network has to be created before it can be listed or deleted. Machine settings
 * have a second source, a machine client, with the command as the fallback.
 */
#include "app/container/ContainerCLIBackend.h"

#include "ContainerCLIFakeTest.h"
#include "app/container/ContainerCLICommands.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace pallinor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Words = std::vector<std::string>;

class ContainerCLIBackendTest : public test::ContainerCLIFakeTest {
protected:
    // Made without a client factory, so its machine settings go through the default machine client
    // first. ScriptedMachineClient replaces that client in a backend of its own.
    ContainerCLIBackend backend;
};

struct ArgumentCase {
    std::string name;
    // Takes the interface, not the concrete class, so the cases use only what a ContainerBackend
    // offers.
    std::function<void(ContainerBackend&)> call;
    Words expected; // the words the fake recorded; empty when nothing may run
};

// A fixture separate from the one above, since the table needs the parameter interface as well as
// the fake.
class ContainerCLIBackendArgumentsTest : public test::ContainerCLIFakeTest,
                                         public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ContainerCLIBackendArgumentsTest, SendsTheArgumentList) {
    ContainerCLIBackend backend;
    GetParam().call(backend);
    const auto calls = recordedCalls();
    if (GetParam().expected.empty()) {
        EXPECT_THAT(calls, IsEmpty());
    } else {
        // Stops the test here when nothing was recorded, because back() on an empty list is
        // undefined.
        ASSERT_FALSE(calls.empty());
        // Only the last command counts. A case may run others first to prepare the fake, as
        // delete_network does.
        EXPECT_EQ(calls.back(), GetParam().expected);
    }
}

// The image has white space on both sides, so the machine cases of the table also check that it is
// trimmed. The change is applied last and may overwrite the image too.
MachineCreateOptions machine(std::function<void(MachineCreateOptions&)> change) {
    MachineCreateOptions options;
    options.image = " ghcr.io/zivod/dev:1 \n";
    change(options);
    return options;
}

// The last argument names the tests. GoogleTest wants these names unique and made of letters,
// digits and underscores, which a new case has to respect.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerCLIBackendArgumentsTest,
    ::testing::Values(
        ArgumentCase{"check_availability", [](ContainerBackend& b) { b.checkAvailability(); }, {"--version"}},
        ArgumentCase{"fetch_containers", [](ContainerBackend& b) { b.fetchContainers(); },
                     {"ls", "--all", "--format", "json"}},
        ArgumentCase{"fetch_images", [](ContainerBackend& b) { b.fetchImages(); }, {"image", "ls", "--format", "json"}},
        ArgumentCase{"delete_image_forced",
                     [](ContainerBackend& b) { b.deleteImage("docker.io/library/alpine:3.20", true); },
                     {"image", "delete", "--force", "docker.io/library/alpine:3.20"}},
        ArgumentCase{"delete_image", [](ContainerBackend& b) { b.deleteImage("docker.io/library/alpine:3.20", false); },
                     {"image", "delete", "docker.io/library/alpine:3.20"}},
        ArgumentCase{"pull_trims", [](ContainerBackend& b) { b.pullImage(" busybox:1\n"); },
                     {"image", "pull", "busybox:1"}},
        ArgumentCase{"pull_blank_runs_nothing", [](ContainerBackend& b) { b.pullImage(" \n\t"); }, {}},
        ArgumentCase{"prune_images", [](ContainerBackend& b) { b.pruneImages(false); }, {"image", "prune", "--force"}},
        ArgumentCase{"prune_all_images", [](ContainerBackend& b) { b.pruneImages(true); },
                     {"image", "prune", "--force", "--all"}},
        ArgumentCase{"tag_trims", [](ContainerBackend& b) { b.tagImage(" docker.io/library/alpine:3.20 ", "\tmine:1\n"); },
                     {"image", "tag", "docker.io/library/alpine:3.20", "mine:1"}},
        ArgumentCase{"tag_blank_target_runs_nothing", [](ContainerBackend& b) { b.tagImage("alpine", " "); }, {}},
        ArgumentCase{"inspect", [](ContainerBackend& b) { b.inspectContainer("web"); }, {"inspect", "web"}},
        ArgumentCase{"container_logs_boot", [](ContainerBackend& b) { b.fetchContainerLogs("web", true); },
                     {"logs", "--boot", "web"}},
        ArgumentCase{"container_logs", [](ContainerBackend& b) { b.fetchContainerLogs("web", false); }, {"logs", "web"}},
        ArgumentCase{"stream_container_logs", [](ContainerBackend& b) { b.streamContainerLogs("web", true, false).collect(); },
                     {"logs", "--boot", "web"}},
        ArgumentCase{"stats", [](ContainerBackend& b) { b.fetchStats(Date()); }, {"stats", "--format", "json"}},
        ArgumentCase{"start", [](ContainerBackend& b) { b.startContainer("job"); }, {"start", "job"}},
        ArgumentCase{"stop", [](ContainerBackend& b) { b.stopContainer("web"); }, {"stop", "web"}},
        ArgumentCase{"delete_containers_in_one_command",
                     [](ContainerBackend& b) { b.deleteContainers({"web", "job"}); }, {"delete", "-f", "web", "job"}},
        ArgumentCase{"delete_no_containers_runs_nothing", [](ContainerBackend& b) { b.deleteContainers({}); }, {}},
        ArgumentCase{"prune_stopped", [](ContainerBackend& b) { b.pruneStoppedContainers(); }, {"prune", "--force"}},
        ArgumentCase{"fetch_networks", [](ContainerBackend& b) { b.fetchNetworks(); },
                     {"network", "ls", "--format", "json"}},
        ArgumentCase{"create_network_full",
                     [](ContainerBackend& b) {
                         // Each label gets its own --label in the order given, and the name comes
                         // last. In the two cases after this one a blank subnet is left out, an
                         // empty plugin is still sent, and a subnet with text keeps even its line
                         // break.
                         b.createNetwork("lab", {{"a", "1"}, {"b", "2"}}, true, "10.9.0.0/24", "fd00::/64", "p");
                     },
                     {"network", "create", "--label", "a=1", "--label", "b=2", "--internal", "--subnet", "10.9.0.0/24",
                      "--subnet-v6", "fd00::/64", "--plugin", "p", "lab"}},
        ArgumentCase{"create_network_blank_subnet_and_empty_plugin",
                     [](ContainerBackend& b) { b.createNetwork("lab", {}, false, " ", std::nullopt, ""); },
                     {"network", "create", "--plugin", "", "lab"}},
        ArgumentCase{"create_network_subnet_keeps_its_line_break",
                     [](ContainerBackend& b) { b.createNetwork("lab", {}, false, "10.9.0.0/24\n", "\t", "p"); },
                     {"network", "create", "--subnet", "10.9.0.0/24\n", "--plugin", "p", "lab"}},
        ArgumentCase{"delete_network", [](ContainerBackend& b) {
                         // The network has to exist before it can be deleted, so this case runs
                         // two commands and the table compares the second.
                         b.createNetwork("lab", {}, false, std::nullopt, std::nullopt, "p");
                         b.deleteNetwork("lab");
                     },
                     {"network", "delete", "lab"}},
        ArgumentCase{"fetch_volumes", [](ContainerBackend& b) { b.fetchVolumes(); }, {"volume", "ls", "--format", "json"}},
        ArgumentCase{"create_volume",
                     [](ContainerBackend& b) { b.createVolume("cache", {{"k", "v"}}, " type=tmpfs", "2G"); },
                     {"volume", "create", "--label", "k=v", "--opt", " type=tmpfs", "-s", "2G", "cache"}},
        ArgumentCase{"create_volume_blank_options",
                     [](ContainerBackend& b) { b.createVolume("cache", {}, " ", std::nullopt); },
                     {"volume", "create", "cache"}},
        ArgumentCase{"delete_volume", [](ContainerBackend& b) { b.deleteVolume("data"); }, {"volume", "rm", "data"}},
        ArgumentCase{"fetch_machines", [](ContainerBackend& b) { b.fetchMachines(); },
                     {"machine", "ls", "--format", "json"}},
        ArgumentCase{"create_machine_platform_omits_arch_and_os",
                     [](ContainerBackend& b) {
                         b.createMachine(machine([](MachineCreateOptions& o) {
                             // A platform already names system and architecture, so once it has
                             // text the separate arch and os are not sent.
                             o.platform = " linux/arm64 ";
                             o.arch = "amd64";
                             o.os = "linux";
                             o.name = "box";
                         }));
                     },
                     {"machine", "create", "--platform", "linux/arm64", "--name", "box", "ghcr.io/zivod/dev:1"}},
        ArgumentCase{"create_machine_every_option",
                     [](ContainerBackend& b) {
                         b.createMachine(machine([](MachineCreateOptions& o) {
                             // A blank platform counts as not set, which lets arch and os through.
                             // Compare the case above, where they are left out.
                             o.platform = "  ";
                             o.arch = " arm64 ";
                             o.os = "linux\n";
                             o.scheme = "https";
                             o.progress = "none";
                             o.maxConcurrentDownloads = "4";
                             o.name = "box";
                             // This option, noBoot and virtualization become bare flags without a
                             // value after them.
                             o.setDefault = true;
                             o.noBoot = true;
                             o.cpus = "2";
                             o.memory = "8G";
                             o.homeMount = "ro";
                             o.virtualization = true;
                             o.kernel = " /k/vmlinux ";
                         }));
                     },
                     {"machine", "create", "--arch", "arm64", "--os", "linux", "--scheme", "https", "--progress", "none",
                      "--max-concurrent-downloads", "4", "--name", "box", "--set-default", "--no-boot", "--cpus", "2",
                      "--memory", "8G", "--home-mount", "ro", "--virtualization", "--kernel", "/k/vmlinux",
                      "ghcr.io/zivod/dev:1"}},
        ArgumentCase{"set_machine_settings",
                     [](ContainerBackend& b) {
                         // The number of processors is trimmed but the home mount is not, so its
                         // leading blank shows up after the equals sign. The empty kernel is left
                         // out, and virtualization is sent as false although the case does not set
                         // it.
                         b.setMachineSettings("dev", {.cpus = " 2 ", .memory = "8G", .homeMount = " ro", .kernel = ""});
                     },
                     {"machine", "set", "--name", "dev", "cpus=2", "memory=8G", "home-mount= ro", "virtualization=false"}},
        ArgumentCase{"start_machine", [](ContainerBackend& b) { b.startMachine("dev"); },
                     {"machine", "run", "--name", "dev", "--", "true"}},
        ArgumentCase{"stop_machine", [](ContainerBackend& b) { b.stopMachine("dev"); }, {"machine", "stop", "dev"}},
        ArgumentCase{"machine_logs_boot", [](ContainerBackend& b) { b.fetchMachineLogs("dev", true); },
                     {"machine", "logs", "--boot", "dev"}},
        ArgumentCase{"stream_machine_logs_boot_follow",
                     [](ContainerBackend& b) {
                         // The lambda belongs to the table and has no fixture object to ask, so it
                         // finds the fake's state directory through the environment.
                         const std::filesystem::path logs = std::filesystem::path(std::getenv("FAKE_CONTAINER_STATE")) / "logs";
                         std::filesystem::create_directories(logs);
                         // The text has to be there before the stream starts, since next() below
                         // waits for a first piece.
                         test::writeFile(logs / "machine-dev.boot", "booting\n");
                         ChunkStream stream = b.streamMachineLogs("dev", true, true);
                         EXPECT_EQ(stream.next(), "booting\n"); // the follower runs; dropping the stream ends it
                     },
                     {"machine", "logs", "--boot", "--follow", "dev"}},
        ArgumentCase{"delete_machine", [](ContainerBackend& b) { b.deleteMachine("dev"); },
                     {"machine", "delete", "dev"}}),
    test::CaseName());

TEST_F(ContainerCLIBackendTest, RoundTripsThroughTheFakesState) {
    // Each step from here on builds on the state left by earlier ones, so the steps cannot be
    // moved freely.
    backend.createNetwork("lab", {{"team", "a"}}, true, "10.9.0.0/24", std::nullopt, "vmnet");
    const auto networks = backend.fetchNetworks();
    // The fake starts with one network of its own, which makes lab the second row. After the
    // delete that first one remains.
    ASSERT_EQ(networks.size(), 2U);
    EXPECT_EQ(networks[1].id, "lab");
    // The mode comes from the internal flag passed as true above.
    EXPECT_EQ(networks[1].mode, "hostOnly");
    EXPECT_EQ(networks[1].ipv4Subnet, "10.9.0.0/24");
    backend.deleteNetwork("lab");
    EXPECT_EQ(backend.fetchNetworks().size(), 1U);

    backend.createVolume("cache", {}, std::nullopt, "2G");
    EXPECT_EQ(backend.fetchVolumes().back().size, "2G");

    backend.pullImage("busybox:1");
    backend.tagImage("busybox:1", "mine:2");
    std::vector<std::string> names;
    for (const ImageRow& image : backend.fetchImages()) {
        names.push_back(image.name);
    }
    // A superset, because the fake's state holds other images from the start. Tagging adds a name
    // and leaves the pulled one in place.
    EXPECT_THAT(names, ::testing::IsSupersetOf({"busybox:1", "mine:2"}));

    // The prune removes what is not running at that moment. With job started and web stopped
    // beforehand, job is the one container left.
    backend.startContainer("job");
    backend.stopContainer("web");
    backend.pruneStoppedContainers();
    const auto containers = backend.fetchContainers();
    ASSERT_EQ(containers.size(), 1U);
    EXPECT_EQ(containers[0].id, "job");
    EXPECT_EQ(containers[0].state, "running");
    EXPECT_EQ(backend.fetchStats(Date::fromUnixSeconds(5)).front().containerID, "job");

    backend.createMachine(machine([](MachineCreateOptions& o) {
        o.name = "box";
        // Without a boot the new machine is listed as stopped, so the later start has a visible
        // effect.
        o.noBoot = true;
        o.memory = "8G";
    }));
    const auto machines = backend.fetchMachines();
    ASSERT_EQ(machines.size(), 2U);
    EXPECT_EQ(machines[0].id, "dev") << "the default first";
    EXPECT_EQ(machines[1].status, "stopped");
    backend.startMachine("box");
    // The order of the rows stays as it was, with the default machine first, so box is still at
    // index 1.
    EXPECT_EQ(backend.fetchMachines()[1].status, "running");
    backend.deleteContainers({"job"});
    EXPECT_THAT(backend.fetchContainers(), IsEmpty());
}

TEST_F(ContainerCLIBackendTest, TheFakesFixtureSwitchesReachTheTolerantReaders) {
    // The switches change the shape of the fake's output, not its meaning: a date written another
    // way, an identifier that is a number, another form of image list and a network without a
    // status.
    changeState([](Json& model) {
        model["containers"][0]["fixture"] = "spacedDate";
        model["containers"][1]["fixture"] = "numericId";
        model["imageShape"] = "engine";
        model["networks"][0]["omitStatus"] = true;
    });
    const auto containers = backend.fetchContainers();
    // One record that cannot be used must not cost the whole list. The other container is still
    // returned.
    ASSERT_EQ(containers.size(), 1U) << "the numeric id is skipped";
    // Whatever form the date had in the output, the row holds it with T and Z.
    EXPECT_EQ(containers[0].created, "2025-01-02T03:04:05Z");
    const auto images = backend.fetchImages();
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images[0].name, "docker.io/library/nginx");
    // A missing media type is shown as a plain hyphen, while the missing gateway below is an em
    // dash, written here as its UTF-8 bytes.
    EXPECT_EQ(images[0].mediaType, "-");
    EXPECT_EQ(backend.fetchNetworks()[0].ipv4Gateway, "\xE2\x80\x94");
}

TEST_F(ContainerCLIBackendTest, FailuresCarryTheTrimmedStandardError) {
    // Each call is paired with the expected text, and an empty text marks a call that must
    // succeed. The bad network name and the blank image are refused by the command, not by this
    // backend. That differs from a blank pull, which runs nothing.
    const std::vector<std::pair<std::function<void()>, std::string>> failures = {
        {[this] { backend.deleteNetwork("default"); }, "Error: cannot delete the default network"},
        {[this] { backend.pullImage("fail/x"); }, "Error: pull failed"},
        {[this] { backend.createNetwork("Bad_Name", {}, false, std::nullopt, std::nullopt, ""); },
         "Error: invalid network name: Bad_Name"},
        {[this] { backend.createMachine(MachineCreateOptions{.image = "  "}); }, "Error: image required"},
        {[this] { backend.stopMachine("nope"); }, "Error: machine 'nope' not found"},
        {[this] { backend.setMachineSettings("dev", {.cpus = "2"}); }, ""}, // succeeds
    };
    for (const auto& [call, description] : failures) {
        if (description.empty()) {
            // The success case ends here. Further down, a call that does not throw is recorded as
            // a failure.
            EXPECT_NO_THROW(call());
            continue;
        }
        try {
            call();
            ADD_FAILURE() << "no error for " << description;
        } catch (const ContainerCLI::CommandExecutionError& error) {
            // The command ends its message with a line break, which is gone from the exception's
            // text.
            EXPECT_STREQ(error.what(), description.c_str());
            EXPECT_EQ(error.exitCode(), 1);
        }
    }
    // The first fault ends with status 0 but prints no JSON, the second ends with status 127. They
    // lead to different exceptions: a decoding error for output that cannot be read and a command
    // error for a failed run.
    setFaults(
        Json::array({{{"argvPrefix", {"ls"}}, {"exit", 0}, {"stdout", "not json"}},
                     {{"argvPrefix", {"--version"}}, {"exit", 127}, {"stderr", "container: command not found\n"}}}));
    EXPECT_THROW(backend.fetchContainers(), DecodingError);
    EXPECT_THROW(backend.checkAvailability(), ContainerCLI::CommandExecutionError);
}

TEST_F(ContainerCLIBackendTest, InspectAndLogs) {
    const ExecResult inspected = backend.inspectContainer("web");
    EXPECT_EQ(inspected.exitCode, 0);
    // The output is passed on as the command printed it: an array, even for one container.
    EXPECT_EQ(parseJson(inspected.stdout)[0]["id"], "web");
    const ExecResult missing = backend.inspectContainer("nope");
    EXPECT_EQ(missing.exitCode, 1) << "a failed inspection is returned, not thrown";
    // The line break stays here because the result holds raw output. Only the text of an exception
    // is trimmed.
    EXPECT_EQ(missing.stderr, "Error: container 'nope' not found\n");

    std::filesystem::create_directories(stateDirectory() / "logs");
    // The fake finds its logs by file name: ".boot" for the boot log, ".out" for the ordinary one,
    // and "machine-" in front for a machine.
    test::writeFile(stateDirectory() / "logs" / "web.boot", "booting\n");
    test::writeFile(stateDirectory() / "logs" / "machine-dev.out", "machine up\n");
    EXPECT_EQ(backend.fetchContainerLogs("web", true), "booting\n");
    EXPECT_EQ(backend.fetchMachineLogs("dev", false), "machine up\n");
    // The first "Error: " is put there by the stream and the second belongs to the command's own
    // message. A failed stream therefore ends as text and does not throw.
    EXPECT_EQ(backend.streamContainerLogs("nope", false, false).collect(),
              "Error: Error: container 'nope' not found\n");
}

// Nothing listens in the test's service folder: the machine service's connect fails at once.
TEST_F(ContainerCLIBackendTest, MachineSettingsFallBackToMachineInspect) {
    EXPECT_EQ(backend.fetchMachineSettings("dev"),
              (ContainerMachineSettings{.cpus = "4", .memory = "4G", .homeMount = "rw", .virtualization = false}));
    // Shows that the values above came from the command, after the service could not be reached.
    EXPECT_EQ(recordedCalls().back(), (Words{"machine", "inspect", "dev"}));

    // The fake stores these settings, so the next fetch reads back what was sent. A memory of
    // 1500000000 is no whole number of gibibytes and therefore returns as a byte count, where the
    // 4G above has a suffix.
    backend.setMachineSettings(
        "dev",
        {.cpus = "2", .memory = "1500000000", .homeMount = "ro", .virtualization = true, .kernel = "/k/vmlinux"});
    EXPECT_EQ(
        backend.fetchMachineSettings("dev"),
        (ContainerMachineSettings{
            .cpus = "2", .memory = "1500000000", .homeMount = "ro", .virtualization = true, .kernel = "/k/vmlinux"}));
    // When the fallback fails as well, its error reaches the caller.
    EXPECT_THROW(backend.fetchMachineSettings("nope"), ContainerCLI::CommandExecutionError);
}

// Stands in for a machine service that answers, so the settings can be read without a connection.
// It gives the same configuration for whatever name it is asked.
class ScriptedMachineClient : public MachineClient {
public:
    ContainerPersistence::MachineConfig inspectBootConfig(const std::string&) override {
        // Six processors, 8g of memory, no home mount, virtualization on and no kernel. The small
        // g matters: the settings are expected to show 8G, so the memory is formatted anew.
        return ContainerPersistence::MachineConfig(6, ContainerPersistence::MemorySize("8g"),
                                                   ContainerPersistence::HomeMountOption::none, true, std::nullopt);
    }
};

TEST_F(ContainerCLIBackendTest, MachineSettingsFromTheServiceRunNothing) {
    // The backend takes a function that makes the client, not the client itself.
    ContainerCLIBackend withService([] { return std::make_unique<ScriptedMachineClient>(); });
    EXPECT_EQ(withService.fetchMachineSettings("dev"),
              (ContainerMachineSettings{.cpus = "6", .memory = "8G", .homeMount = "none", .virtualization = true}));
    // The command is a fallback only. Once the service has answered, not even a check of the
    // command may run.
    EXPECT_THAT(recordedCalls(), IsEmpty());
}

TEST_F(ContainerCLIBackendTest, MachineInspectThatIsNoArrayOfObjects) {
    // All three are valid JSON of the wrong shape: an array with nothing in it, an object where an
    // array is expected and an array whose element is no object.
    for (const std::string output : {"[]", "{}", "[1]"}) {
        setFaults(Json::array({{{"argvPrefix", {"machine", "inspect"}}, {"exit", 0}, {"stdout", output}}}));
        try {
            // Calls the command layer directly. Going through the backend would try the machine
            // service first.
            ContainerCLI::fetchMachineSettings("dev");
            ADD_FAILURE() << output;
        } catch (const ContainerCLI::CommandExecutionError& error) {
            // The command itself ended with status 0, so -1 marks a failure found while reading
            // its output. The error still names the command that was run.
            EXPECT_EQ(error.exitCode(), -1);
            EXPECT_EQ(error.command(), "container machine inspect dev");
            EXPECT_STREQ(error.what(), "The machine inspect response was not valid JSON.");
        }
    }
    // A record of the right shape is read leniently. The number 3 becomes the text "3", 2147483648
    // bytes become 2G, the missing home mount is empty, and a virtualization of 1 counts as false
    // because it is no boolean.
    setFaults(
        Json::array({{{"argvPrefix", {"machine", "inspect"}},
                      {"exit", 0},
                      {"stdout", R"([{"cpus": 3, "memory": 2147483648, "kernel": "/k", "virtualization": 1}])"}}}));
    EXPECT_EQ(ContainerCLI::fetchMachineSettings("dev"),
              (ContainerMachineSettings{
                  .cpus = "3", .memory = "2G", .homeMount = "", .virtualization = false, .kernel = "/k"}));
}

TEST_F(ContainerCLIBackendTest, CommandsOfEveryMode) {
    test::writeFile(stateDirectory() / "note.txt", "hello");
    // The fake keeps a container's files under rootfs and its name, so the copy can be checked on
    // disk and then fetched back by the second copy.
    ContainerCLI::copyToContainer("web", (stateDirectory() / "note.txt").string(), "/tmp/note.txt");
    EXPECT_EQ(test::readFile(stateDirectory() / "rootfs" / "web" / "tmp" / "note.txt"), "hello");
    ContainerCLI::copyFromContainer("web", "/tmp/note.txt", (stateDirectory() / "back.txt").string());
    EXPECT_EQ(test::readFile(stateDirectory() / "back.txt"), "hello");
    ContainerCLI::exportContainer("web", (stateDirectory() / "web.tar").string());
    EXPECT_TRUE(std::filesystem::file_size(stateDirectory() / "web.tar") > 0);
    // The index is the position among all commands of this test: 0 is the copy in, 1 the copy out
    // and 2 the export. A command added before them would shift these numbers.
    EXPECT_EQ(recordedCalls()[0], (Words{"cp", (stateDirectory() / "note.txt").string(), "web:/tmp/note.txt"}));
    EXPECT_EQ(recordedCalls()[2], (Words{"export", "-o", (stateDirectory() / "web.tar").string(), "web"}));

    // The command text is split the way a shell would do it, so the quoted part arrives as one
    // word without its outer quotes. The exit status 3 is returned in the result and does not
    // throw.
    const ExecResult exec = ContainerCLI::execContainer("web", "sh -c 'echo \"hi there\"; exit 3'", true, false);
    EXPECT_EQ(exec.stdout, "hi there\n");
    EXPECT_EQ(exec.exitCode, 3);
    EXPECT_EQ(recordedCalls().back(), (Words{"exec", "--tty", "web", "sh", "-c", "echo \"hi there\"; exit 3"}));
    EXPECT_EQ(ContainerCLI::inspectMachine("dev").exitCode, 0);

    std::filesystem::create_directories(stateDirectory() / "logs");
    test::writeFile(stateDirectory() / "logs" / "system.log", "up\n");
    // The log file has to be written first, as the fake answers with its contents.
    EXPECT_EQ(ContainerCLI::getSystemLogs("5m"), "up\n");
    EXPECT_EQ(recordedCalls().back(), (Words{"system", "logs", "--last", "5m"}));
    EXPECT_THROW(ContainerCLI::getSystemLogs(""), ContainerCLI::CommandExecutionError) << "an empty value is sent";

    // The bytes C2 B7 are the middle dot in UTF-8, which separates the parts of the summary.
    EXPECT_EQ(ContainerCLI::fetchRegistries().front().authSummary, "octo \xC2\xB7 Default \xC2\xB7 Secure");
    EXPECT_EQ(ContainerCLI::getSystemStatus().status, "running");
    // Stopping the system changes the fake's state, so this comes last, after the calls that need
    // it running.
    ContainerCLI::run({"system", "stop"});
    EXPECT_EQ(ContainerCLI::getSystemStatus().status, "stopped") << "JSON on standard error with status 1";
}

} // namespace
} // namespace pallinor
