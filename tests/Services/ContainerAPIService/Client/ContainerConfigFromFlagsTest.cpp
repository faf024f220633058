// The container configuration from the option groups against the fake API server and images service in
// process: the five announced stages, everything fetched before any option is judged, the networks, the port
// limits, volumes that stay after a later failure, and late progress of a stage that is over.
#include "APIServerClientTest.h"
#include "CommandLineGroups.h"
#include "ImagesServiceClientTest.h"

#include "support/CapturedContainerLog.h"
#include "support/registry/FakeRegistry.h"

#include "Services/ContainerAPIService/Client/Utility.h"

#include "Cofferly/OCIMediaTypes.h"

#include <gtest/gtest.h>

#include <mutex>

namespace ContainerAPIClient::test {
namespace {

using Cofferly::OCIPlatform;
using ContainerImagesServiceClient::test::buildImage;
using ContainerImagesServiceClient::test::systemConfig;
using ContainerResource::Filesystem;
using pallinor::test::CapturedContainerLog;
using pallinor::test::OCILayoutBuilder;
using TerminalProgress::ProgressUpdateEvent;
using Kind = ProgressUpdateEvent::Kind;
using Result = Utility::ContainerConfigResult;

// The host platform is handed to the code under test, so results do not depend on the machine that
// runs the tests.
const OCIPlatform amd64Host{.os = "linux", .architecture = "amd64"};
const OCIPlatform arm64Host{.os = "linux", .architecture = "arm64"};

// What the progress handler received; it stays valid for batches that arrive after the call.
struct RecordedEvents {
    // Guards events, because batches may be delivered on another thread while the test reads.
    std::mutex mutex;
    std::vector<ProgressUpdateEvent> events;

    // Returns the stage titles and item names in the order they came and leaves out other kinds of
    // event. The copy is made under the lock, so the caller can compare it at leisure.
    std::vector<std::string> descriptions() {
        const std::lock_guard lock(mutex);
        std::vector<std::string> texts;
        for (const ProgressUpdateEvent& event : events) {
            if (event.kind == Kind::setDescription || event.kind == Kind::setItemsName) {
                texts.push_back(event.text);
            }
        }
        return texts;
    }
};

// Five pairs of a title and the name of the items it counts. The order is part of the expectation,
// and the late-progress test relies on the unpacking starting at index 2.
const std::vector<std::string> fiveStages = {"Fetching image",       "blobs",  "Unpacking image",     "entries",
                                             "Fetching kernel",      "binary", "Fetching init image", "blobs",
                                             "Unpacking init image", "entries"};

// Gives the tests two stored app and init images, a kernel for each architecture and two networks.
// create then runs the whole path from option texts to a configuration, and the tests look at the
// result, the recorded requests, the progress and the log.
class ContainerConfigFromFlagsTest : public APIServerClientTest {
protected:
    void SetUp() override {
        APIServerClientTest::SetUp();
        // Images are laid out in the content folder of the state directory, where the hosted
        // images service finds them.
        content = std::make_unique<OCILayoutBuilder>(stateDirectory() / "content");
        // Both architectures are offered, so the platform that ends up chosen comes from the
        // options and the host, not from a lack of alternatives.
        const std::vector<ContainerImagesServiceClient::test::PlatformImage> both = {{"linux/arm64"}, {"linux/amd64"}};
        const auto app = buildImage(*content, "app:1", both);
        // Named by the system configuration's default, so that a create without --init-image finds
        // it in the store and needs no registry.
        const auto init = buildImage(*content, systemConfig().vminit().image(), both);
        const auto otherInit = buildImage(*content, "init:2", both);
        // Replaces the list of images and adds to the kernels and networks. This happens before
        // the host is started.
        changeState([&](Json& model) {
            model["images"] = {app.description.toJSON(), init.description.toJSON(), otherInit.description.toJSON()};
            for (const std::string arch : {"arm64", "amd64"}) {
                // The path carries the architecture, which lets a test tell from the result which
                // kernel was picked.
                model["kernels"]["linux/" + arch] = {
                    {"path", "/var/kernels/vmlinux-" + arch},
                    {"platform", {{"os", "linux"}, {"architecture", arch}}},
                    {"commandLine", {{"kernelArgs", {"console=hvc0"}}, {"initArgs", Json::array()}}}};
            }
            // The network is passed by value, so the copy is complete before push_back can move
            // the elements of the array it came from.
            model["networks"].push_back(secondNetwork(model["networks"][0]));
        });
        startHost();
    }

    // A copy of the built-in network under another name, without the built-in role.
    static Json secondNetwork(Json network) {
        // With its labels emptied the copy no longer counts as built in, which leaves "default" as
        // the one network used when no option names any.
        network["configuration"]["name"] = "backend";
        network["configuration"]["labels"] = Json::object();
        return network;
    }

    // Runs one container create for the id "web" with a fixed command. Without a host argument it
    // plays an amd64 machine, and sections adds entries to the system configuration, such as the
    // DNS domain.
    Result create(const std::vector<std::string>& options, const std::string& image = "app:1",
                  const Json& sections = Json::object(), const OCIPlatform& host = amd64Host) {
        CommandLineGroups groups;
        groups.parse(options);
        // Every option group comes from the same parse, so defaults are those of the real command
        // line and not values set by hand.
        return Utility::containerConfigFromFlags(
            "web", image, {"sh", "-c", "true"}, groups.process, groups.management, groups.resource, groups.registry,
            groups.fetch, systemConfig(sections),
            [recorded = recorded](std::vector<ProgressUpdateEvent> batch) {
                const std::lock_guard lock(recorded->mutex);
                recorded->events.insert(recorded->events.end(), batch.begin(), batch.end());
            },
            log.logger(), host);
    }

    // Uses the default image and the amd64 host, so options that need an arm64 host fail here.
    Failure failureCreating(const std::vector<std::string>& options) {
        return failureOf([&] { create(options); });
    }

    // Lists the routes in the order the requests were recorded, repeated ones included.
    std::vector<std::string> routes() const {
        std::vector<std::string> names;
        for (const Json& request : recordedRequests()) {
            names.push_back(request["route"]);
        }
        return names;
    }

    // Counts from the start of the test, not from the last call. A test that makes several calls
    // must compare with a count taken before.
    std::size_t routeCount(const std::string& route) const {
        const std::vector<std::string> all = routes();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), route));
    }

    // A pointer because the builder needs the state directory, which is known only once the base
    // set-up has run.
    std::unique_ptr<OCILayoutBuilder> content;
    // Shared with the progress handlers, which may outlive the call they were made for.
    std::shared_ptr<RecordedEvents> recorded = std::make_shared<RecordedEvents>();
    CapturedContainerLog log;
};

// Sets nearly every option at once and checks that each reaches its field, so a mix-up between two
// groups shows up here.
TEST_F(ContainerConfigFromFlagsTest, TheWholeConfigurationAfterFiveAnnouncedStages) {
    const auto shared = tempPath() / "shared";
    std::filesystem::create_directories(shared);
    const Result result = create({"--cpus",
                                  "2",
                                  "-m",
                                  "512m",
                                  "--tmpfs",
                                  "/run",
                                  "-v",
                                  "data:/data",
                                  "--mount",
                                  "type=bind,source=" + shared.string() + ",target=/shared",
                                  "--shm-size",
                                  "64m",
                                  "--virtualization",
                                  "--dns",
                                  "9.9.9.9",
                                  "--dns-search",
                                  "a.test",
                                  "-l",
                                  "tier=web",
                                  "-p",
                                  "8080:80",
                                  "-p",
                                  "8080:80/udp",
                                  "--cap-add",
                                  "net_admin",
                                  "--cap-drop",
                                  "ALL",
                                  "--runtime",
                                  "other-runtime",
                                  "--ssh",
                                  "--read-only",
                                  "--init",
                                  "--kernel-arg",
                                  "quiet"},
                                 "app:1", {{"dns", {{"domain", "test"}}}});
    // The images are already in the store, yet all five stages are announced, in this order.
    EXPECT_EQ(recorded->descriptions(), fiveStages);

    const auto& configuration = result.configuration;
    EXPECT_EQ(configuration.id, "web");
    EXPECT_EQ(configuration.image.reference, "app:1");
    // No platform was asked for, and the container is arm64 even though the host is amd64. The
    // kernel below follows the host instead.
    EXPECT_EQ(configuration.platform.text(), "linux/arm64");
    EXPECT_EQ(configuration.initProcess.executable, "sh");
    EXPECT_EQ(configuration.resources.cpus, 2);
    // 512 MiB, that is 512 * 1024 * 1024 = 536,870,912 bytes, so the suffix m counts in powers of
    // two.
    EXPECT_EQ(configuration.resources.memoryInBytes, 536'870'912u);
    EXPECT_EQ(configuration.resources.storage, std::nullopt);
    // One mount each from --tmpfs, -v and --mount. The size is asserted because the lines below
    // index into the list.
    ASSERT_EQ(configuration.mounts.size(), 3u);
    EXPECT_EQ(configuration.mounts[0].destination, "/run");
    EXPECT_EQ(configuration.mounts[1].destination, "/data");
    // The whole type is compared, so the volume's format, cache mode and sync mode are pinned
    // along with its name.
    EXPECT_EQ(configuration.mounts[1].type.value,
              (Filesystem::FSType{
                   Filesystem::FSType::Volume{"data", "ext4", Filesystem::CacheMode::on, Filesystem::SyncMode::fsync}})
                  .value);
    // The source is the folder of the volume on the host, not the name "data" that the option
    // gave.
    EXPECT_EQ(configuration.mounts[1].source, (stateDirectory() / "volumes" / "data").string());
    EXPECT_EQ(configuration.mounts[2].destination, "/shared");
    // 64 * 1024 * 1024 = 67,108,864 bytes.
    EXPECT_EQ(configuration.shmSize, 67'108'864u);
    EXPECT_TRUE(configuration.virtualization);
    ASSERT_EQ(configuration.networks.size(), 1u);
    EXPECT_EQ(configuration.networks[0].network, "default");
    // The id and the configured domain joined, with a closing dot: "web" + "." + "test" + ".".
    EXPECT_EQ(configuration.networks[0].options.hostname, "web.test.");
    ASSERT_TRUE(configuration.dns);
    EXPECT_EQ(configuration.dns->nameservers, (std::vector<std::string>{"9.9.9.9"}));
    // Taken from the system configuration, as no option names a domain, while the servers and
    // search domains come from the command line.
    EXPECT_EQ(configuration.dns->domain, "test");
    EXPECT_EQ(configuration.dns->searchDomains, (std::vector<std::string>{"a.test"}));
    EXPECT_FALSE(configuration.rosetta);
    EXPECT_EQ(configuration.labels, (std::map<std::string, std::string>{{"tier", "web"}}));
    EXPECT_EQ(configuration.publishedPorts.size(), 2u) << "TCP and UDP on one host port do not overlap";
    // The name is put in upper case and given its CAP_ prefix. ALL in the next check is a keyword
    // and stays as it is.
    EXPECT_EQ(configuration.capAdd, (std::vector<std::string>{"CAP_NET_ADMIN"}));
    EXPECT_EQ(configuration.capDrop, (std::vector<std::string>{"ALL"}));
    EXPECT_EQ(configuration.runtimeHandler, "other-runtime");
    EXPECT_TRUE(configuration.ssh && configuration.readOnly && configuration.useInit);
    EXPECT_EQ(configuration.stopSignal, std::nullopt) << "the image has no execution section";

    EXPECT_EQ(result.kernel.path, "/var/kernels/vmlinux-amd64") << "the host's guest platform";
    // Arguments stored with the kernel come first, and those of --kernel-arg are added after them.
    EXPECT_EQ(result.kernel.commandLine.kernelArgs, (std::vector<std::string>{"console=hvc0", "quiet"}));
    EXPECT_EQ(result.initImage, std::nullopt) << "the default init image was fetched, but not named";
    // One for the app image and one for the init image.
    EXPECT_EQ(routeCount("imageUnpack"), 2u);
    // The volume "data" did not exist, so creating it is logged. This is the sole entry expected
    // from the whole run.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message, "named volume was automatically created");
}

// Container and host architectures differ here, which separates what follows the option -a from
// what follows the host.
TEST_F(ContainerConfigFromFlagsTest, TheNamedInitImageIsFetchedForTheHostAndReturnedAsGiven) {
    const Result result =
        create({"--init-image", "init:2", "--no-dns", "-a", "amd64"}, "app:1", Json::object(), arm64Host);
    EXPECT_EQ(result.initImage, "init:2");
    EXPECT_FALSE(result.configuration.dns);
    EXPECT_TRUE(result.configuration.rosetta) << "an amd64 container on an arm64 host";
    EXPECT_EQ(result.kernel.path, "/var/kernels/vmlinux-arm64");
    // The init image is the last one handled, so the latest snapshot request belongs to it. It
    // asks for arm64, the host's architecture, in spite of -a amd64.
    const Json unpacks = lastRequestKeys("snapshotGet");
    EXPECT_EQ(pallinor::parseJson(unpacks["ociPlatform"]["value"].get<std::string>())["architecture"], "arm64");
}

TEST_F(ContainerConfigFromFlagsTest, TheImagesExecutionSectionGivesTheStopSignalAndTheProcessDefaults) {
    const OCIPlatform arm64 = OCIPlatform::parse("linux/arm64");
    // Written out by hand because the test needs a config section with a stop signal, a folder and
    // an environment.
    const auto config =
        content->addBlob(R"({"architecture":"arm64","os":"linux","rootfs":{"type":"layers","diff_ids":[]},)"
                         R"("config":{"StopSignal":"SIGQUIT","WorkingDir":"/srv","Env":["MODE=image"]}})",
                         Cofferly::OCIMediaTypes::imageConfig);
    const auto manifest = content->addManifest(config, {content->addLayer({{"srv/app", "app"}}, true)});
    // The index is what the image description points to: index, then manifest, then the
    // configuration and the layer.
    const ContainerResource::ImageDescription image{
        "signals:1", content->addIndex({OCILayoutBuilder::forPlatform(manifest, arm64)})};
    // Added while the host is running. The create below finds the image, so the change takes
    // effect without a restart.
    changeState([&](Json& model) { model["images"].push_back(image.toJSON()); });
    const Result result = create({"--network", "none"}, "signals:1");
    EXPECT_EQ(result.configuration.stopSignal, "SIGQUIT");
    EXPECT_EQ(result.configuration.initProcess.workingDirectory, "/srv");
    // The list must match exactly: the image's variable and nothing added, since no option sets
    // one.
    EXPECT_EQ(result.configuration.initProcess.environment, (std::vector<std::string>{"MODE=image"}));
}

// Pins the order of work: a wrong option fails after the images have been fetched and unpacked,
// not up front. Moving a check ahead of the downloads would break this test.
TEST_F(ContainerConfigFromFlagsTest, BadOptionsAreReportedOnlyAfterTheDownloads) {
    const struct {
        std::vector<std::string> options;
        Code code;
        std::string message;
    } rows[] = {
        {{"--network", "none", "--network", "default"},
         Code::unsupported,
         "no other networks may be created along with network none"},
        {{"--network", "nowhere"}, Code::notFound, "network nowhere not found"},
        {{"-p", "8080:80", "-p", "127.0.0.1:8080:81"},
         Code::invalidArgument,
         "host ports for different publish port specs may not overlap"},
        {{"--rosetta"}, Code::unsupported, "--rosetta flag requires an arm64 host"},
        {{"--network", "default,mac=02:42"},
         Code::invalidArgument,
         "invalid MAC address format 02:42, expected format: XX:XX:XX:XX:XX:XX"},
    };
    // The rows share one host, so what the first stores is there for the later ones. The unpack
    // count below depends on that.
    for (const auto& row : rows) {
        const std::size_t before = routeCount("snapshotGet");
        const Failure failure = failureCreating(row.options);
        EXPECT_EQ(failure.code, row.code) << row.message;
        EXPECT_EQ(failure.message, row.message);
        // Each image's snapshot is asked for at least once (twice when it is unpacked first).
        EXPECT_GE(routeCount("snapshotGet"), before + 2) << row.message;
        EXPECT_EQ(routeCount("imageUnpack"), 2u) << "both were unpacked by the first row: " << row.message;
    }
}

// With no attachment to resolve, the list of networks is not requested at all.
TEST_F(ContainerConfigFromFlagsTest, NoneAloneAsksTheAPIServerNothing) {
    const Result result = create({"--network", "none"});
    EXPECT_TRUE(result.configuration.networks.empty());
    EXPECT_EQ(requestCount("networkList"), 0u);

    // Carrying properties, "none" is the name of a network like any other.
    const Failure failure = failureCreating({"--network", "none,mtu=1500"});
    EXPECT_EQ(failure.message, "network none not found");
}

// Attachments keep the order of the command line, so "backend" is first and gets the name with the
// domain, although "default" is the built-in network.
TEST_F(ContainerConfigFromFlagsTest, EveryAttachmentIsCheckedAndOnlyTheFirstGetsTheQualifiedName) {
    const Result result =
        create({"--network", "backend,mtu=9000", "--network", "default"}, "app:1", {{"dns", {{"domain", "test"}}}});
    ASSERT_EQ(result.configuration.networks.size(), 2u);
    EXPECT_EQ(result.configuration.networks[0].network, "backend");
    EXPECT_EQ(result.configuration.networks[0].options.hostname, "web.test.");
    EXPECT_EQ(result.configuration.networks[0].options.mtu, 9000u);
    EXPECT_EQ(result.configuration.networks[1].options.hostname, "web");
    // The MTU used when the option gives none. The 9000 set for the first attachment does not
    // carry over.
    EXPECT_EQ(result.configuration.networks[1].options.mtu, 1280u);
}

TEST_F(ContainerConfigFromFlagsTest, WithoutABuiltinNetworkNoNetworkOptionFails) {
    // Removes the networks after the host has started, so the create meets an empty list and has
    // nothing to attach to by default.
    changeState([](Json& model) { model["networks"] = Json::array(); });
    const Failure failure = failureCreating({});
    EXPECT_EQ(failure.code, Code::invalidState);
    EXPECT_EQ(failure.message, "builtin network is not present");
}

TEST_F(ContainerConfigFromFlagsTest, SixtyFourPortSpecificationsPassAndSixtyFiveFail) {
    std::vector<std::string> options;
    // Host ports 9001 to 9064 are all different, so the overlap check cannot fail first. The
    // shared container port 80 is no conflict.
    for (int port = 1; port <= 64; ++port) {
        options.insert(options.end(), {"-p", std::to_string(9000 + port) + ":80"});
    }
    EXPECT_EQ(create(options).configuration.publishedPorts.size(), 64u);
    // Port 9999 is free as well, which leaves the number of specifications, now 65, as the one
    // reason to fail.
    options.insert(options.end(), {"-p", "9999:80"});
    const Failure failure = failureCreating(options);
    EXPECT_EQ(failure.code, Code::invalidArgument);
    EXPECT_EQ(failure.message, "cannot exceed more than 64 port publish descriptors");
}

TEST_F(ContainerConfigFromFlagsTest, AVolumeCreatedStaysWhenALaterStepFails) {
    // The two port options collide on 8080 with the same protocol. The volume is handled before
    // the ports are judged, so it exists by the time the error is raised.
    const Failure failure = failureCreating({"-v", "kept:/kept", "-p", "8080:80", "-p", "8080:80"});
    EXPECT_EQ(failure.message, "host ports for different publish port specs may not overlap");
    const Json volumes = state()["volumes"];
    // There is no rollback: the caller gets an error, but the volume remains in the service's
    // state.
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0]["name"], "kept");
}

// The image comes from a registry, so its fetch reports progress, and the fake pull sends one more batch as it
// answers. Whenever that batch reaches the client, it never shows after the unpacking was announced.
TEST_F(ContainerConfigFromFlagsTest, LateFetchProgressNeverShowsOnceTheUnpackingBegan) {
    pallinor::test::FakeRegistry registry;
    // A layout apart from the service's content folder, so the image can reach the service only
    // through the registry.
    OCILayoutBuilder built(tempPath() / "built");
    const auto blob = [&](const Cofferly::OCIDescriptor& descriptor) {
        // Blob files are named by the bare hash, so the 7 characters of "sha256:" are cut from the
        // digest.
        return pallinor::test::readFile(built.root() / "blobs" / "sha256" / descriptor.digest.substr(7));
    };
    const auto config = built.addConfig(OCIPlatform::parse("linux/arm64"));
    const auto layer = built.addLayer({{"etc/hello", "hi"}}, true);
    const auto manifest = built.addManifest(config, {layer});
    registry.putBlob("pallinor/app", blob(config), config.mediaType);
    registry.putBlob("pallinor/app", blob(layer), layer.mediaType);
    // The manifest goes in under the tag "1", the same tag that the reference below ends with.
    registry.putManifest("pallinor/app", "1", manifest.mediaType, blob(manifest));
    const std::string reference = registry.host() + "/pallinor/app:1";
    // Repeated because the moment at which the late batch arrives can differ from run to run.
    for (int round = 0; round < 3; ++round) {
        setFaults(Json::array({{{"route", "imagePull"}, {"lateProgress", "late fetch progress"}}}));
        // Drops the image pulled in the round before. Otherwise it would be found in the store,
        // and no pull would send the late batch. The init images stay.
        changeState([&](Json& model) {
            Json kept = Json::array();
            for (const Json& image : model["images"]) {
                if (image["reference"] != reference) {
                    kept.push_back(image);
                }
            }
            model["images"] = kept;
        });
        // A fresh recorder for each round. A straggler from the round before goes to the old one,
        // which its handler keeps alive.
        recorded = std::make_shared<RecordedEvents>();
        // The fake registry is spoken to over plain HTTP, hence the scheme option.
        create({"--scheme", "http", "--network", "none"}, reference);
        const std::vector<std::string> seen = recorded->descriptions();
        const auto unpacking = std::find(seen.begin(), seen.end(), "Unpacking image");
        ASSERT_NE(unpacking, seen.end());
        // The search starts at the unpacking title. Before it the late text is allowed, as the
        // fetch is still under way.
        EXPECT_EQ(std::find(unpacking, seen.end(), "late fetch progress"), seen.end());
        // Compares from "Unpacking image" to the end, so the first two of the ten texts are
        // skipped. The part before is left open, because the late text may or may not appear
        // there.
        EXPECT_EQ(std::vector(unpacking, seen.end()), std::vector(fiveStages.begin() + 2, fiveStages.end()));
    }
    // One pull per round shows that the image was really fetched three times and the late batch
    // had its chance each time.
    EXPECT_EQ(requestCount("imagePull"), 3u);
}

} // namespace
} // namespace ContainerAPIClient::test
