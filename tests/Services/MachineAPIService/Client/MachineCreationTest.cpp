// Machine creation from an image on the fake images service, with the image's registry the fake registry: the
// checks made before anything is asked, the two announced progress stages, the name judged after the image is
// fetched and unpacked, and the artifact's resources, which nothing that goes wrong with them can stop.
#include "ImagesServiceClientTest.h"
#include "MachineArtifactRegistry.h"

#include "Services/MachineAPIService/Client/MachineClient.h"

#include "support/CaseName.h"
#include "support/LoopbackRegistry.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace MachineAPIClient::test {
namespace {

using Cofferly::OCIPlatform;
using ContainerAPIClient::Flags::ImageFetch;
using ContainerAPIClient::Flags::MachineManagement;
using ContainerAPIClient::Flags::Registry;
using ContainerImagesServiceClient::ClientImage;
using ContainerImagesServiceClient::test::buildImage;
using ContainerImagesServiceClient::test::Failure;
using ContainerImagesServiceClient::test::failureOf;
using pallinor::Json;
using pallinor::test::FakeRegistry;
using TerminalProgress::ProgressUpdateEvent;
using Kind = ProgressUpdateEvent::Kind;


// Both arch and os are plain strings, so swapping them compiles; arch comes first.
MachineManagement management(const std::string& arch, const std::string& os,
                             const std::optional<std::string>& platform) {
    MachineManagement group;
    group.arch = arch;
    group.os = os;
    group.platform = platform;
    return group;
}

// The batches a handler received, kept past the call: unpack batches may still be on their way after it.
struct RecordedEvents {
    // Guards events, since a batch may be appended while the test is reading.
    std::mutex mutex;
    std::vector<ProgressUpdateEvent> events;

    // Polls up to 200 times, 50 ms apart, so for about ten seconds. It then returns whatever has
    // arrived, which may be fewer or more than count, so the caller has to check the size before
    // indexing.
    std::vector<std::pair<Kind, std::string>> waitFor(std::size_t count) {
        for (int round = 0; round < 200; ++round) {
            {
                // The inner scope releases the lock before the sleep. Held through it, the lock
                // would keep the handler from adding the events being waited for.
                const std::lock_guard lock(mutex);
                if (events.size() >= count) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const std::lock_guard lock(mutex);
        std::vector<std::pair<Kind, std::string>> seen;
        for (const ProgressUpdateEvent& event : events) {
            seen.emplace_back(event.kind, event.text);
        }
        return seen;
    }
};

class MachineCreationTest : public ContainerImagesServiceClient::test::ImagesServiceClientTest {
protected:
    // Each test gets its own registry, with an artifact attached that names a shell. The artifact
    // is set up before the image because the image is stored under the reference that served
    // gives.
    void SetUp() override {
        ImagesServiceClientTest::SetUp();
        registry = std::make_unique<FakeRegistry>();
        served = std::make_unique<MachineArtifactRegistry>(*registry, "linux/amd64");
        served->attach({{configType, R"({"shell":"/bin/zsh"})"}});
        storeImageAt(served->reference());
    }

    // Replaces the image member too, so later calls of create use the new reference. The image is
    // built for linux/amd64 alone, which is why the tests that reach the fetch ask for that
    // platform.
    void storeImageAt(const std::string& reference) {
        image = buildImage(content(), reference, {{"linux/amd64"}});
        storeImages({image.description});
    }

    // Runs the creation under test against the current image. The scheme defaults to http because
    // the fake registry is a plain server. The handler holds its own shared_ptr to the recording,
    // so a batch that arrives after this call returns still has somewhere to go.
    std::pair<MachineConfiguration, std::optional<MachineResources>>
    create(const std::string& id, const MachineManagement& group, const std::string& scheme = "http",
           const std::shared_ptr<RecordedEvents>& recorded = std::make_shared<RecordedEvents>()) const {
        return MachineClient::machineConfigFromFlags(
            id, image.description.reference, group, Registry(scheme), ImageFetch(3),
            ContainerImagesServiceClient::test::systemConfig(), [recorded](std::vector<ProgressUpdateEvent> batch) {
                const std::lock_guard lock(recorded->mutex);
                recorded->events.insert(recorded->events.end(), batch.begin(), batch.end());
            });
    }

    // Gives the route names in the order they were recorded, so a test can check the sequence of
    // requests.
    std::vector<std::string> routes() const {
        std::vector<std::string> names;
        for (const Json& request : recordedRequests()) {
            names.push_back(request["route"]);
        }
        return names;
    }

    // Members are destroyed in reverse order of declaration, so served goes before the registry it
    // was built on.
    std::unique_ptr<FakeRegistry> registry;
    std::unique_ptr<MachineArtifactRegistry> served;
    ContainerImagesServiceClient::test::BuiltImage image;
};

TEST_F(MachineCreationTest, AnnouncesBothStagesAndGivesTheDefinitionWithTheArtifactsResources) {
    const std::vector<std::pair<Kind, std::string>> announcements = {{Kind::setDescription, "Fetching image"},
                                                                     {Kind::setItemsName, "blobs"},
                                                                     {Kind::setDescription, "Unpacking image"},
                                                                     {Kind::setItemsName, "entries"}};
    auto recorded = std::make_shared<RecordedEvents>();
    // The arm64 and darwin given here contradict the platform text, and the definition below
    // carries linux/amd64: the text wins over both.
    const auto [configuration, resources] =
        create("dev", management("arm64", "darwin", "linux/amd64"), "http", recorded);
    // The image is local, so the fetch reports nothing; what the unpack reports comes after both pairs.
    const auto first = recorded->waitFor(announcements.size());
    // Has to be an ASSERT, because the next lines step four places into the vector and waitFor may
    // return fewer.
    ASSERT_GE(first.size(), announcements.size());
    EXPECT_EQ(std::vector(first.begin(), first.begin() + 4), announcements);
    // Later events may come in any number, but none may carry text, so no further description or
    // item name follows the two stages.
    for (auto event = first.begin() + 4; event != first.end(); ++event) {
        EXPECT_FALSE(ProgressUpdateEvent::carriesText(event->first));
    }
    EXPECT_EQ(configuration.id(), "dev");
    EXPECT_EQ(configuration.image().reference, image.description.reference);
    EXPECT_EQ(configuration.image().descriptor.digest, image.description.descriptor.digest);
    EXPECT_EQ(configuration.platform(), OCIPlatform::parse("linux/amd64"));
    EXPECT_EQ(configuration.userSetup(), UserSetup::current());
    // The shell comes from the attached artifact's configuration. The other members keep their
    // defaults because that configuration gives only the shell.
    EXPECT_EQ(resources, MachineResources{.shell = "/bin/zsh"});
    // The full sequence is fixed: one snapshotGet comes before imageUnpack and another after it.
    EXPECT_EQ(routes(), (std::vector<std::string>{"imageList", "contentGet", "contentGet", "contentGet", "snapshotGet",
                                                  "imageUnpack", "snapshotGet"}));
}

TEST_F(MachineCreationTest, WithoutAPlatformTextArchAndOsMakeThePlatform) {
    // With no platform text, amd64 and linux are combined without a variant. They match the
    // platform of the attached artifact, so resources are found as well.
    const auto [configuration, resources] = create("dev", management("amd64", "linux", std::nullopt));
    EXPECT_EQ(configuration.platform().architecture, "amd64");
    EXPECT_EQ(configuration.platform().os, "linux");
    EXPECT_EQ(configuration.platform().variant, std::nullopt);
    EXPECT_TRUE(resources);
}

// The platform is judged first, then the scheme, and neither lets an event or a request out.
TEST_F(MachineCreationTest, RefusesAPlatformThenASchemeBeforeAnything) {
    // The first row has both faults and expects the platform's message, which shows the order. The
    // last one shows that the scheme is matched by case: "http" works in the other tests, "HTTP"
    // is refused.
    const struct {
        std::optional<std::string> platform;
        std::string scheme;
        std::string message;
    } rows[] = {{"linux", "ftp", "invalid platform: linux"},
                {std::nullopt, "ftp", "unsupported scheme ftp"},
                {"linux/amd64", "HTTP", "unsupported scheme HTTP"}};
    for (const auto& row : rows) {
        auto recorded = std::make_shared<RecordedEvents>();
        const Failure failure =
            failureOf([&] { create("dev", management("arm64", "linux", row.platform), row.scheme, recorded); });
        EXPECT_EQ(failure.code, ContainerImagesServiceClient::test::Code::invalidArgument) << row.message;
        EXPECT_EQ(failure.message, row.message);
        EXPECT_TRUE(recorded->events.empty()) << row.message;
        EXPECT_TRUE(recordedRequests().empty()) << row.message;
    }
}

TEST_F(MachineCreationTest, JudgesTheNameOnlyAfterTheImageIsFetchedAndUnpacked) {
    // One character over the limit of 57.
    const std::string name(58, 'a');
    const Failure failure = failureOf([&] { create(name, management("arm64", "linux", "linux/amd64")); });
    EXPECT_EQ(failure.code, ContainerImagesServiceClient::test::Code::invalidArgument);
    EXPECT_EQ(failure.message, "machine name cannot be longer than 57");
    // In a successful creation the snapshotGet after imageUnpack is the last request. Seeing it
    // last here means the unpack was already done when the name was refused.
    EXPECT_EQ(routes().back(), "snapshotGet");
    EXPECT_EQ(ClientImage::list().size(), 1u) << "the image stays";
}

// Each failure must end in empty resources and not in an exception, since a throw from create
// would fail the test. The causes run from a refused login to a port where no server answers.
TEST_F(MachineCreationTest, AnArtifactThatCannotBeHadGivesNoResources) {
    const auto platform = management("arm64", "linux", "linux/amd64");
    registry->requireBasic({"octo", "s3cret"});
    EXPECT_EQ(create("dev", platform).second, std::nullopt) << "a login wanted, none stored";
    EXPECT_EQ(create("dev", platform, "auto").second, std::nullopt) << "TLS to a plain server";

    // A second registry is used because the first one now demands a login, which would hide the
    // effect of the malformed configuration.
    FakeRegistry another;
    MachineArtifactRegistry malformed(another, "linux/amd64");
    // The setup script beside the broken configuration is well formed, yet the result is still
    // empty: resources are not given in part.
    malformed.attach({{configType, "{"}, {std::string(MachineResources::setupScriptMediaType), "echo hi"}});
    storeImageAt(malformed.reference());
    EXPECT_EQ(create("dev", platform).second, std::nullopt) << "a configuration that is not the record";

    // The port is picked as free, so connecting to it finds no server.
    storeImageAt("127.0.0.1:" + std::to_string(pallinor::test::freeLoopbackPort()) + "/machines/dev:1");
    EXPECT_EQ(create("dev", platform).second, std::nullopt) << "nothing listens";
}

} // namespace
} // namespace MachineAPIClient::test
