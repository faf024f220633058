// The services backend's machines on the fake machine and images services: the rows and their order, what a
// create sends and what it refuses before sending anything, the settings read and written, the life-cycle
// requests, and the command-line backend's settings read from the machine service.
#include "ContainerAPIBackendServicesTest.h"
#include "MachineFixtures.h"

#include "app/base/ByteCountText.h"
#include "app/container/ContainerCLI.h"
#include "app/container/ContainerCLIBackend.h"

#include "support/LoopbackRegistry.h"

#include "Services/MachineAPIService/Client/MachineClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

using ContainerAPIClient::test::Failure;
using ContainerAPIClient::test::failureOf;
using ContainerPersistence::MachineConfig;
using ContainerPersistence::MemorySize;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;

class ContainerAPIBackendMachinesTest : public ContainerAPIBackendServicesTest {
protected:
    void addMachine(const std::string& id, const std::string& memory = "4g") {
        // Goes straight to the service's client instead of through the backend, so a test gets a
        // stopped machine without any image lookup or pull. Such a machine has 2 CPUs and the
        // given memory.
        MachineAPIClient::MachineClient(clock()).create(
            MachineAPIClient::test::sampleConfiguration(id), std::nullopt,
            MachineConfig(2, MemorySize(memory), std::nullopt, false, std::nullopt));
    }
    void setDefaultMachine(const std::optional<std::string>& id) const {
        changeState([&](Json& model) {
            if (id) {
                // Without an identifier the key is erased rather than set to null, so the model
                // has no default machine at all.
                model["defaultMachine"] = *id;
            } else {
                model.erase("defaultMachine");
            }
        });
    }
    std::filesystem::path bundle(const std::string& id) const { return stateDirectory() / "machines" / id; }
    // The boot settings the service keeps for a machine.
    Json storedBootConfig(const std::string& id) const { return parseJson(readFile(bundle(id) / "boot-config.json")); }
    // Writes a small file that stands for a kernel and gives its path. The backend refuses a path
    // with no file behind it, while the content does not matter to these tests.
    std::string kernelFile() const {
        writeFile(tempPath() / "vmlinux", "kernel");
        return (tempPath() / "vmlinux").string();
    }
};

// Reduces the rows to identifier and default flag, so that one comparison covers both the order
// and which machine is marked.
std::vector<std::pair<std::string, bool>> order(const std::vector<MachineRow>& rows) {
    std::vector<std::pair<std::string, bool>> ids;
    for (const MachineRow& row : rows) {
        ids.emplace_back(row.id, row.isDefault);
    }
    return ids;
}

TEST_F(ContainerAPIBackendMachinesTest, TheDefaultMachineFirstThenByIdCaseInsensitively) {
    // Added out of order. "A" and "a" differ in case alone and must both sort before "b".
    for (const char* id : {"b", "A", "a"}) {
        addMachine(id);
    }
    using Order = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(order(backend().fetchMachines()), (Order{{"A", false}, {"a", false}, {"b", false}}));
    // "A" already comes first, so just its flag changes; making "b" the default below moves it
    // ahead of the other two.
    setDefaultMachine("A");
    EXPECT_EQ(order(backend().fetchMachines()), (Order{{"A", true}, {"a", false}, {"b", false}}));
    setDefaultMachine("b");
    EXPECT_EQ(order(backend().fetchMachines()), (Order{{"b", true}, {"A", false}, {"a", false}}));
    // A failed request for the default fails the whole fetch. The backend's own message is on the
    // outside and the service's is kept as the cause.
    scriptError("getDefault", "internalError", "no default today");
    const Failure failure = failureOf([this] { backend().fetchMachines(); });
    EXPECT_EQ(failure.message, "failed to get the default container machine") << "no rows without the default";
    EXPECT_EQ(failure.causeMessage, "no default today");
}

TEST_F(ContainerAPIBackendMachinesTest, RowsShowTheBootSettingsAndEmDashesForWhatIsUnknown) {
    addMachine("dev");
    MachineRow row = backend().fetchMachines().at(0);
    EXPECT_EQ(row.status, "stopped");
    EXPECT_EQ(row.cpus, "2");
    // 4g is 4 * 2^30 = 4294967296 bytes, too much for a 32-bit int, so the shift is done in 64
    // bits.
    EXPECT_EQ(row.memory, byteCountText(std::int64_t{4} << 30));
    EXPECT_NE(row.diskSize, emDash);
    // The pattern leaves no room for a fraction: the eight characters after the T are hours,
    // minutes and seconds with their colons.
    EXPECT_THAT(row.createdDate, ::testing::MatchesRegex("20[0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9:]{8}Z"));
    EXPECT_EQ(row.ipAddress, emDash);
    EXPECT_FALSE(row.creatorCommand);

    // A bundle from before creation dates were kept, whose disk image is gone.
    const Json persisted = parseJson(readFile(bundle("dev") / "config.json"));
    // Writes back the configuration alone, which drops the creation date stored beside it. The
    // next fetch must show both changes on disk as dashes instead of failing.
    writeFile(bundle("dev") / "config.json", dumpJson({{"configuration", persisted["configuration"]}}));
    std::filesystem::remove(bundle("dev") / "rootfs.ext4");
    row = backend().fetchMachines().at(0);
    EXPECT_EQ(row.diskSize, emDash);
    EXPECT_EQ(row.createdDate, emDash);
}

TEST_F(ContainerAPIBackendMachinesTest, CreateRefusesBeforeAnythingIsSent) {
    // Blank text counts as missing, so the first case is refused for its image. In the second the
    // path is trimmed before it is looked up, as the message shows. In the third, zero CPUs is a
    // number but not a positive one.
    const struct {
        const char* name;
        MachineCreateOptions options;
        std::string message;
    } cases[] = {
        {"no image and no name", {.image = " \n", .name = " "}, "Machine image is required."},
        {"a kernel that is not there",
         {.image = "alpine", .kernel = " /no/such/vmlinux "},
         "kernel binary not found at '/no/such/vmlinux'"},
        {"a bad setting",
         {.image = "alpine", .cpus = "0"},
         "invalid CPU count '0'. Must be a positive integer (e.g., 4)."},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(failureOf([&] { backend().createMachine(row.options); }).message, row.message) << row.name;
    }
    // Checked once after all the cases: none of the three sent even a listing.
    EXPECT_THAT(routes(), IsEmpty());
}

TEST_F(ContainerAPIBackendMachinesTest, TheDownloadLimitReachesThePull) {
    // Text that is no number, blank text and no value all fall back to 3 instead of being refused,
    // unlike a bad CPU count.
    const struct {
        std::optional<std::string> given;
        std::int64_t sent;
    } cases[] = {{"8", 8}, {"abc", 3}, {" ", 3}, {std::nullopt, 3}};
    // The scripted failure stops the create right after the pull has been recorded, so the limit
    // can be read without a registry.
    scriptError("imagePull", "internalError", "offline");
    for (const auto& row : cases) {
        const Failure failure = failureOf(
            [&] { backend().createMachine({.image = "reg.local/alpine", .maxConcurrentDownloads = row.given}); });
        EXPECT_EQ(failure.message, "offline");
        EXPECT_EQ(lastRequestKeys("imagePull")["maxConcurrentDownloads"]["value"], row.sent);
    }
    // A failed pull ends the create: no machine is made from an image that did not arrive.
    EXPECT_EQ(requestCount("createMachine"), 0u);
}

TEST_F(ContainerAPIBackendMachinesTest, CreateFromTheImageWithItsSettingsMadeDefaultAndNotBooted) {
    // The image is stored, so nothing is pulled; its registry is a loopback port nothing listens on, so the
    // artifact lookup finds nothing at once.
    const std::string image = "127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/pallinor/ubuntu:noble";
    storeImages({ContainerImagesServiceClient::test::buildImage(content(), image, {{"linux/arm64"}}).description});
    const std::string kernel = kernelFile();
    // The blank name counts as none, so the identifier is made from the last part of the image
    // path and the tag: "ubuntu:noble" becomes "ubuntu-noble". Spaces around the image and the CPU
    // count are trimmed.
    backend().createMachine({.image = " " + image + " ",
                             .name = "\t",
                             .cpus = " 3 ",
                             .memory = "2g",
                             .kernel = kernel,
                             .setDefault = true,
                             .noBoot = true});
    EXPECT_EQ(requestCount("bootMachine"), 0u);
    const std::vector<MachineRow> rows = backend().fetchMachines();
    // Must hold before the test goes on, since the lines below read the first row.
    ASSERT_THAT(rows, ElementsAre(Field(&MachineRow::id, "ubuntu-noble")));
    EXPECT_TRUE(rows[0].isDefault);
    EXPECT_EQ(rows[0].status, "stopped");
    // Read from the service's own file rather than through the backend, so a mistake made alike in
    // writing and reading would still show.
    const Json boot = storedBootConfig("ubuntu-noble");
    EXPECT_EQ(boot["cpus"], 3);
    EXPECT_EQ(boot["kernelPath"], kernel);
    EXPECT_EQ(boot["virtualization"], false) << "the machine section's default, not sent";
    EXPECT_EQ(backend().fetchMachineSettings("ubuntu-noble").memory, "2G");

    // Without noBoot the new machine runs; the identifier of an image with a digest drops the digest.
    const std::string digested =
        "127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/alpine@sha256:" + std::string(64, 'e');
    storeImages({ContainerImagesServiceClient::test::buildImage(content(), digested, {{"linux/arm64"}}).description});
    backend().createMachine({.image = digested});
    // With the digest dropped no tag is left, and "latest" takes its place: "alpine@sha256:ee..."
    // becomes "alpine-latest".
    EXPECT_EQ(lastRequestKeys("bootMachine")["id"]["value"], "alpine-latest");
    EXPECT_EQ(lastRequestKeys("bootMachine")["dynamicEnv"]["value"], "{}");
}

TEST_F(ContainerAPIBackendMachinesTest, SettingsReadBackAsTheEditorShowsThem) {
    addMachine("dev", "4g");
    // 1.5 * 2^30 is 1610612736 bytes. That is no whole number of gigabytes, so the editor gets the
    // plain byte count, while 4g comes back as "4G".
    addMachine("odd", "1.5g");
    EXPECT_EQ(backend().fetchMachineSettings("dev"),
              (ContainerMachineSettings{.cpus = "2", .memory = "4G", .homeMount = "rw", .virtualization = false}));
    EXPECT_EQ(backend().fetchMachineSettings("odd").memory, "1610612736");

    const std::string kernel = kernelFile();
    // The spaces around the CPU count and the line break after the memory are trimmed; the read
    // below compares the complete settings.
    backend().setMachineSettings(
        "dev", {.cpus = " 4 ", .memory = "8G\n", .homeMount = "ro", .virtualization = true, .kernel = kernel});
    EXPECT_EQ(backend().fetchMachineSettings("dev"),
              (ContainerMachineSettings{
                  .cpus = "4", .memory = "8G", .homeMount = "ro", .virtualization = true, .kernel = kernel}));

    backend().setMachineSettings("dev", {.cpus = "4", .memory = "8G", .homeMount = "ro", .kernel = " "});
    EXPECT_EQ(backend().fetchMachineSettings("dev").kernel, "") << "an empty kernel clears it";

    // Counted before the two refusals, so that the last check can show that neither of them sent a
    // change.
    const std::size_t sent = requestCount("setConfig");
    const Failure missing = failureOf([this] {
        backend().setMachineSettings("dev", {.cpus = "4", .memory = "8G", .homeMount = "ro", .kernel = "/no/vmlinux"});
    });
    EXPECT_THAT(missing.message, ::testing::StartsWith("kernel binary not found at '"));
    // A blank CPU count is refused and not taken as "leave it as it is". Only a blank kernel has a
    // meaning of its own, which is to clear it.
    EXPECT_TRUE(failureOf([this] {
                    backend().setMachineSettings("dev", {.cpus = " ", .memory = "8G", .homeMount = "ro"});
                }).failed);
    EXPECT_EQ(requestCount("setConfig"), sent);
}

TEST_F(ContainerAPIBackendMachinesTest, StartStopAndDelete) {
    addMachine("dev");
    backend().startMachine("dev");
    // A start passes an empty JSON object as the environment, just as the boot after a create
    // does.
    EXPECT_EQ(lastRequestKeys("bootMachine")["dynamicEnv"]["value"], "{}");
    EXPECT_EQ(backend().fetchMachines().at(0).status, "running");
    backend().stopMachine("dev");
    EXPECT_EQ(backend().fetchMachines().at(0).status, "stopped");
    backend().deleteMachine("dev");
    EXPECT_THAT(backend().fetchMachines(), IsEmpty());
    // Deleting it again is an error, not a silent success: the outer message names the action, and
    // the cause names the machine.
    const Failure failure = failureOf([this] { backend().deleteMachine("dev"); });
    EXPECT_EQ(failure.message, "failed to delete container machine");
    EXPECT_EQ(failure.causeMessage, "machine dev not found");
}

// The command-line backend asks the machine service first; with it answering, no command runs.
TEST_F(ContainerAPIBackendMachinesTest, TheCommandLineBackendReadsSettingsFromTheMachineService) {
    addMachine("dev", "8g");
    // Points the runtime at a file that does not exist, so the settings read below cannot have
    // come from a command.
    ContainerCLI::setContainerRuntimePath((tempPath() / "no-container").string());
    const ContainerMachineSettings settings = ContainerCLIBackend().fetchMachineSettings("dev");
    // The path is shared by the whole process, so it is put back before the checks, and a failed
    // check cannot leave it changed for other tests.
    ContainerCLI::setContainerRuntimePath("container");
    EXPECT_EQ(settings, (ContainerMachineSettings{.cpus = "2", .memory = "8G", .homeMount = "rw"}));
    EXPECT_THAT(routes(), Not(IsEmpty()));
    EXPECT_EQ(routes().back(), "inspectMachine");
}

} // namespace
} // namespace pallinor::test
