// ClientKernel, ClientDiskUsage and ClientHealthCheck on the fake API server in process: their requests, their
// failure rows with scripted replies (the ping's time-out on the manual clock), the progress listener's end, and
// the records' JSON.
#include "APIServerClientTest.h"

#include "support/CaseName.h"

#include "Services/ContainerAPIService/Client/ClientDiskUsage.h"
#include "Services/ContainerAPIService/Client/ClientHealthCheck.h"
#include "Services/ContainerAPIService/Client/ClientKernel.h"
#include "Services/ContainerAPIService/Client/ProgressUpdateClient.h"
#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "app/base/JsonWriter.h"

#include <gtest/gtest.h>

#include <future>

namespace ContainerAPIClient::test {
namespace {

using namespace std::chrono_literals;
using Cofferly::GuestPlatform;
using pallinor::test::writeFile;

// Fixed platforms, so that the requests and kernel paths expected below do not depend on the
// machine running the tests.
const GuestPlatform arm64{.os = GuestPlatform::OS::linux, .architecture = GuestPlatform::Architecture::arm64};
const GuestPlatform amd64{.os = GuestPlatform::OS::linux, .architecture = GuestPlatform::Architecture::amd64};

// Every case starts with the host already serving "api". Tests then script faults or change its
// state, call a client function, and look either at the failure or at the keys of the last
// request.
class SystemClientsTest : public APIServerClientTest {
protected:
    void SetUp() override {
        APIServerClientTest::SetUp();
        startHost({"api"});
    }
};

TEST_F(SystemClientsTest, InstallKernelSendsThePathTheFlagAndThePlatform) {
    const auto kernel = tempPath() / "vmlinux";
    writeFile(kernel, "kernel");
    ClientKernel::installKernel(kernel.string(), arm64, false);
    const Json keys = lastRequestKeys("installKernel");
    EXPECT_EQ(keys["kernelFilePath"], (Json{{"type", "string"}, {"value", kernel.string()}}));
    // The flag is sent even when it is false, so the key is expected to be there rather than left
    // out.
    EXPECT_EQ(keys["kernelForce"], (Json{{"type", "boolean"}, {"value", false}}));
    // The platform travels as JSON text inside a string value, so the order of its keys matters to
    // this comparison.
    EXPECT_EQ(keys["systemPlatform"]["value"], R"({"os":"linux","architecture":"arm64"})");
    EXPECT_FALSE(keys.contains("kernelTarURL"));
    // The default kernel is reported at a path under the server's state directory, not at the path
    // that was sent.
    EXPECT_EQ(ClientKernel::getDefaultKernel(arm64).path, (stateDirectory() / "kernels/linux-arm64/vmlinux").string());
}

TEST_F(SystemClientsTest, InstallFromAnArchiveSendsTheDigestOnlyWhenGivenAndNoEndpointWithoutAHandler) {
    // Every install is answered with an error, so no archive has to exist. The failure itself is
    // not examined, because only the request's keys matter here.
    setFaults(Json::array({{{"route", "installKernel"}, {"error", {{"code", "exists"}, {"message", "scripted"}}}}}));
    for (const std::optional<std::string>& digest :
         {std::optional<std::string>(), std::optional<std::string>("sha256:ab")}) {
        failureOf(
            [&] { ClientKernel::installKernelFromTar("file:///k.tar", "boot/vmlinux", amd64, {}, digest, true); });
        const Json keys = lastRequestKeys("installKernel");
        EXPECT_EQ(keys["kernelTarURL"]["value"], "file:///k.tar");
        EXPECT_EQ(keys["kernelFilePath"]["value"], "boot/vmlinux");
        EXPECT_EQ(keys.contains("kernelDigest"), digest.has_value());
        if (digest) {
            EXPECT_EQ(keys["kernelDigest"]["value"], *digest);
        }
        EXPECT_FALSE(keys.contains("progressUpdateEndpoint"));
    }
}

TEST_F(SystemClientsTest, TheProgressListenerEndsWithTheRequestWhetherItSucceedsOrFails) {
    writeFile(tempPath() / "vmlinux", "kernel");
    const auto archive = tempPath() / "kernel.tar";
    // -C stores the file under the bare name vmlinux, the same member name that the install below
    // asks for.
    ASSERT_EQ(std::system(("tar -cf '" + archive.string() + "' -C '" + tempPath().string() + "' vmlinux").c_str()), 0);
    // Whether a batch lands before the reply is a race the design allows (progress is best effort), so this test
    // only asks for the endpoint and its end; delivery through the fake is the fake's self-test.
    const auto handler = [](std::vector<TerminalProgress::ProgressUpdateEvent>) {
    };
    for (const bool fails : {false, true}) {
        // An empty list scripts no fault, so the first pass succeeds and the second gets the error
        // reply.
        setFaults(fails ? Json::array({{{"route", "installKernel"}, {"error", {{"code", "internalError"}}}}})
                        : Json::array());
        const Failure failure = failureOf([&] {
            ClientKernel::installKernelFromTar(archive.string(), "vmlinux", arm64, handler, std::nullopt, true);
        });
        EXPECT_EQ(failure.failed, fails);
        // The endpoint is in the request although the handler does nothing: having a handler is
        // what counts. Its name is looked up only after the call has returned, when the listener
        // must be gone on either path.
        const Json endpoint = lastRequestKeys("installKernel")["progressUpdateEndpoint"];
        ASSERT_EQ(endpoint["type"], "endpoint");
        EXPECT_TRUE(stopsListening(endpoint["name"].get<std::string>())) << "fails " << fails;
    }
}

TEST_F(SystemClientsTest, DefaultKernelFailures) {
    // No kernel has been installed for amd64 at this point, so the failure is the ordinary one of
    // a fresh system, with a message telling the user which command to run.
    const Failure missing = failureOf([] { ClientKernel::getDefaultKernel(amd64); });
    EXPECT_EQ(missing.code, Code::notFound);
    EXPECT_EQ(missing.message, "default kernel not configured for architecture amd64, please use the "
                               "`container system kernel set` command to configure it");
    EXPECT_FALSE(missing.hasCause);

    // An error from the server keeps its own code and message; it is not turned into the "not
    // configured" text above.
    scriptError("getDefaultKernel", "internalError", "kernel store broken");
    const Failure broken = failureOf([] { ClientKernel::getDefaultKernel(amd64); });
    EXPECT_EQ(broken.code, Code::internalError);
    EXPECT_EQ(broken.message, "kernel store broken");

    // Gives amd64 a kernel first, so that the request can succeed and the reply lacks only the key
    // left out below. Without it, the case could end in notFound again.
    changeState([](Json& model) {
        model["kernels"]["linux/amd64"] = {
            {"path", "/k"},
            {"platform", {{"os", "linux"}, {"architecture", "amd64"}}},
            {"commandLine", {{"kernelArgs", Json::array()}, {"initArgs", Json::array()}}}};
    });
    scriptOmit("getDefaultKernel", Json::array({"kernel"}));
    const Failure empty = failureOf([] { ClientKernel::getDefaultKernel(amd64); });
    EXPECT_EQ(empty.code, Code::internalError);
    EXPECT_EQ(empty.message, "missing kernel data from XPC response");
}

TEST(CurrentGuestPlatform, IsLinuxOnTheHostsArchitectureOrUnsupported) {
    EXPECT_EQ(currentGuestPlatform(Cofferly::OCIPlatform::parse("linux/arm64")).architecture,
              GuestPlatform::Architecture::arm64);
    EXPECT_EQ(currentGuestPlatform(Cofferly::OCIPlatform::parse("linux/amd64")).architecture,
              GuestPlatform::Architecture::amd64);
    // riscv64 is parsed as a valid platform and refused only when it is turned into a guest
    // platform, so the failure comes from the function under test.
    const Failure other = failureOf([] { currentGuestPlatform(Cofferly::OCIPlatform::parse("linux/riscv64")); });
    EXPECT_EQ(other.code, Code::unsupported);
    EXPECT_EQ(other.message, "unknown architecture");
}

TEST_F(SystemClientsTest, DiskUsageFailures) {
    EXPECT_EQ(ClientDiskUsage::get().volumes.total, 0);

    // Two different failures follow: a reply without the record is reported by the client with its
    // own message, while a record that is there but incomplete comes out as a decoding error.
    scriptOmit("systemDiskUsage", Json::array({"diskUsageStats"}));
    const Failure missing = failureOf([] { ClientDiskUsage::get(); });
    EXPECT_EQ(missing.code, Code::internalError);
    EXPECT_EQ(missing.message, "invalid response from server: missing disk usage data");

    // One valid entry serves for both images and containers, so that volumes is the only thing
    // missing and the error has to name it.
    const Json usage = {{"total", 1}, {"active", 0}, {"sizeInBytes", 2}, {"reclaimable", 2}};
    scriptData("systemDiskUsage", "diskUsageStats", pallinor::dumpJson({{"images", usage}, {"containers", usage}}));
    // Caught by hand because a DecodingError is expected here, whose text is searched for the
    // missing key.
    try {
        ClientDiskUsage::get();
        ADD_FAILURE() << "a record without volumes decoded";
    } catch (const pallinor::DecodingError& error) {
        EXPECT_NE(std::string(error.what()).find("volumes"), std::string::npos) << error.what();
    }
}

// One row of the table: a label for the case, the faults that spoil the ping reply, and the exact
// message expected. The code is internalError for every row, so it is checked in the test body.
struct PingCase {
    std::string name;
    Json faults;
    std::string message;
};

class HealthCheckFailureTest : public SystemClientsTest, public ::testing::WithParamInterface<PingCase> {};

// The values are checked in a fixed order and the first bad one is reported. In the row firstOfTwo
// both installRoot and apiServerAppName are left out, and only installRoot is named.
TEST_P(HealthCheckFailureTest, NamesTheFirstValueMissing) {
    setFaults(GetParam().faults);
    const Failure failure = failureOf([] { ClientHealthCheck::ping(); });
    EXPECT_EQ(failure.code, Code::internalError);
    EXPECT_EQ(failure.message, GetParam().message);
    EXPECT_FALSE(failure.hasCause);
}

// Faults for a ping reply that lacks the given keys and is otherwise as usual.
Json omitting(const Json& keys) {
    return Json::array({{{"route", "ping"}, {"omit", keys}}});
}

// Here the key is present but holds the given text, which reaches the checks on the value itself:
// an empty root and one that is not a URL must fail with the same message as a missing one.
Json setting(const std::string& key, const std::string& text) {
    return Json::array({{{"route", "ping"}, {"set", {{key, {{"type", "string"}, {"value", text}}}}}}});
}

INSTANTIATE_TEST_SUITE_P(
    Table, HealthCheckFailureTest,
    ::testing::Values(
        PingCase{"appRoot", omitting({"appRoot"}), "failed to decode appRoot in health check"},
        PingCase{"emptyAppRoot", setting("appRoot", ""), "failed to decode appRoot in health check"},
        PingCase{"installRoot", omitting({"installRoot"}), "failed to decode installRoot in health check"},
        PingCase{"blankInstallRoot", setting("installRoot", "not a url"),
                 "failed to decode installRoot in health check"},
        PingCase{"apiServerVersion", omitting({"apiServerVersion"}),
                 "failed to decode apiServerVersion in health check"},
        PingCase{"apiServerCommit", omitting({"apiServerCommit"}), "failed to decode apiServerCommit in health check"},
        PingCase{"apiServerBuild", omitting({"apiServerBuild"}), "failed to decode apiServerBuild in health check"},
        PingCase{"apiServerAppName", omitting({"apiServerAppName"}),
                 "failed to decode apiServerAppName in health check"},
        PingCase{"firstOfTwo", omitting({"apiServerAppName", "installRoot"}),
                 "failed to decode installRoot in health check"}),
    pallinor::test::CaseName());

TEST_F(SystemClientsTest, PingReadsTheRootsAndVersionsWithAnOptionalLogRoot) {
    const SystemHealth health = ClientHealthCheck::ping();
    // The app root is URL text and ends in a slash, while the log root is compared as a plain
    // path.
    EXPECT_EQ(health.appRoot, "file://" + (stateDirectory() / "app").string() + "/");
    EXPECT_EQ(health.logRoot, stateDirectory() / "logs");
    EXPECT_EQ(health.apiServerAppName, "container-apiserver");

    // logRoot is the exception among the roots: leaving it out gives no value instead of a
    // failure.
    setFaults(omitting({"logRoot"}));
    EXPECT_EQ(ClientHealthCheck::ping().logRoot, std::nullopt);
}

TEST_F(SystemClientsTest, PingTimesOutAfterItsTimeOut) {
    setFaults(Json::array({{{"route", "ping"}, {"noReply", true}}}));
    // The ping blocks until its time-out, so it runs on a thread of its own while this one moves
    // the clock.
    auto ping = std::async(std::launch::async,
                           [&clock = clock()] { return failureOf([&] { ClientHealthCheck::ping(2s, {}, clock); }); });
    // The timer has to be set before the clock moves. If the clock were advanced first, the two
    // seconds would be counted from the later time, nothing would move it again, and ping.get()
    // would wait for ever.
    ASSERT_TRUE(clock().waitForTimers(1));
    clock().advance(2s);
    const Failure failure = ping.get();
    EXPECT_EQ(failure.code, Code::internalError);
    EXPECT_EQ(failure.message, "XPC timeout for request to div.azeva.ririzurud.apiserver/ping");
}

TEST(ClientHealthCheckAlone, PingWithoutAServiceFailsInterrupted) {
    // The service directory is a new, empty folder, so there is no server to be found. The failure
    // is interrupted, which sets it apart from the internalError of a time-out or a bad reply.
    const pallinor::test::TemporaryDirectory folder;
    pallinor::test::EnvironmentChanges environment;
    environment.set("PALLINOR_XPC_SERVICE_DIR", folder.path().string());
    const Failure failure = failureOf([] { ClientHealthCheck::ping(); });
    EXPECT_EQ(failure.code, Code::interrupted);
}

TEST(SystemRecordsJSON, OptionalLogRootAndAllFourUsageKeys) {
    const SystemHealth health{.appRoot = "file:///app/",
                              .installRoot = "file:///install/",
                              .logRoot = std::nullopt,
                              .apiServerVersion = "1",
                              .apiServerCommit = "c",
                              .apiServerBuild = "b",
                              .apiServerAppName = "a"};
    // A missing log root leaves its key out altogether instead of writing null, and the record
    // must still be readable without it.
    EXPECT_FALSE(health.toJSON().contains("logRoot"));
    EXPECT_EQ(pallinor::readJson<SystemHealth>(health.toJSON()).installRoot, "file:///install/");
    SystemHealth logged = health;
    logged.logRoot = "/var/log/container";
    EXPECT_EQ(logged.toJSON()["logRoot"], "/var/log/container");
    EXPECT_EQ(pallinor::readJson<SystemHealth>(logged.toJSON()).logRoot, logged.logRoot);

    // Zeros are written like any other number, and the text is compared whole, so the order of the
    // four keys is fixed too.
    EXPECT_EQ(pallinor::encodeJson(ResourceUsage{}), R"({"total":0,"active":0,"sizeInBytes":0,"reclaimable":0})");
}

} // namespace
} // namespace ContainerAPIClient::test
