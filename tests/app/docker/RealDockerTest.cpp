/*
 * Drives DockerSocket and DockerCLI against a live engine and checks the rows, log lines, streams
 * and errors that come back. Other tests may use the engine at the same time, so listings are
 * searched for a test's own name or identifier and not compared whole. Refusals on the socket path
 * arrive as DockerSocketError, those of the docker command as CommandExecutionError with an exit
 * code and the command text. One test swaps the socket's transport to force a race, and the build
 * tests add a fixture that writes a context folder and drains the output stream.
 */
#include "app/docker/RealDockerFixture.h"

#include "app/base/Json.h"
#include "app/docker/DockerCLI.h"
#include "app/docker/DockerRows.h"
#include "app/docker/DockerSocket.h"
#include "app/docker/DockerSocketError.h"
#include "app/docker/DockerTransport.h"
#include "app/docker/RegistryStub.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/CapturedLog.h"
#include "support/LoopbackRegistry.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace pallinor {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Rows carry the first 12 characters of the identifier while create returns the full one, so
// callers pass id.substr(0, 12). The result points into `rows` and is valid only as long as that
// vector; nullptr means the container is not listed.
const ContainerRow* findContainer(const std::vector<ContainerRow>& rows, const std::string& id) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const ContainerRow& row) { return row.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

TEST_F(RealDockerTest, ContainerIsCreatedStartedTwiceListedStoppedAndRemoved) {
    const std::string id = createSleeper("life");
    socket_->startContainer(id);
    socket_->startContainer(id); // 304 from a running container is fine
    const std::vector<ContainerRow> running = socket_->fetchContainers();
    const ContainerRow* row = findContainer(running, id.substr(0, 12));
    // A fatal check, because the lines below dereference the row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->image, "busybox:local");
    EXPECT_EQ(row->state, "running");
    EXPECT_THAT(row->started, HasSubstr("Up"));
    EXPECT_TRUE(row->created.ends_with("Z"));
    // The row's own id is shortened, but its raw JSON keeps the full one.
    EXPECT_THAT(row->rawJSON, HasSubstr("\"Id\" : \"" + id + "\""));
    EXPECT_THAT(log_.lines(), Contains("[DockerSocket] GET /containers/json?all=1"));

    DockerCLI::stopContainer(id);
    // The listing is a temporary that lives to the end of this full expression, so the pointer
    // into it must not be stored.
    EXPECT_EQ(findContainer(socket_->fetchContainers(), id.substr(0, 12))->state, "exited");
    DockerCLI::deleteContainers({id});
    EXPECT_EQ(findContainer(socket_->fetchContainers(), id.substr(0, 12)), nullptr);
}

TEST_F(RealDockerTest, CreateOfAMissingImageIsApiError404AndNeverPullsNothing) {
    const Json body = {{"Image", "pallinor-missing/none:1"}};
    try {
        // Under the never policy the engine's 404 on create goes straight to the caller.
        socket_->runContainer("pallinor-missing/none:1", name("missing"), DockerSocket::PullPolicy::never,
                              dumpJson(body));
        FAIL() << "created a container of a missing image";
    } catch (const DockerSocketError& error) {
        EXPECT_EQ(error.kind(), DockerSocketError::Kind::apiError);
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_THAT(error.what(), HasSubstr("Docker API error (404): No such image"));
    }
    // A pull would have logged a request with images/create in its path, so its absence shows that
    // none was tried.
    for (const std::string& line : log_.lines()) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr("images/create")));
    }
}

TEST_F(RealDockerTest, ImagesAreNamedByTagAndDeletedByExactlyThatTag) {
    const std::string first = name("img:1");
    const std::string second = name("img:2");
    // The spaces around the source name are deliberate: the tag must be made as if they were not
    // there.
    DockerCLI::tagImage(" busybox:local ", first);
    DockerCLI::tagImage("busybox:local", second);
    // Listed right after tagging, so teardown removes both tags even if a check below fails.
    createdImages_ = {first, second};
    // Fetches the listing anew on each call and returns a copy, since the rows end with the call.
    const auto named = [this](const std::string& wanted) -> std::optional<ImageRow> {
        for (const ImageRow& row : socket_->fetchImages()) {
            if (row.name == wanted) {
                return row;
            }
        }
        return std::nullopt;
    };
    // Tests running beside this one may add tags of their own to the same image, and a row is named by the
    // image's first tag: the image is found by its identifier.
    const std::string busyboxID = docker({"image", "inspect", "--format", "{{.Id}}", "busybox:local"}).stdout;
    std::optional<ImageRow> busybox;
    for (const ImageRow& row : socket_->fetchImages()) {
        // Inspect prints the full identifier and a newline, while a row holds only its beginning,
        // hence the prefix test. An empty id is a prefix of any string and would match every time,
        // so it is ruled out first.
        if (!row.id.empty() && busyboxID.starts_with(row.id)) {
            busybox = row;
        }
    }
    ASSERT_TRUE(busybox.has_value());
    EXPECT_TRUE(busybox->id.starts_with("sha256:"));
    // The 12 characters include the 7 of "sha256:", which leaves 5 hex digits.
    EXPECT_EQ(busybox->id.size(), 12u);
    EXPECT_EQ(busybox->mediaType, "-");
    EXPECT_GT(ImageRow::parseSizeBytes(busybox->size), 0);
    ASSERT_TRUE(named("pallinor-test:cmd").has_value());

    // The imported image has several tags; deleting one row removes that tag only.
    const std::optional<ImageRow> tagged = named(first);
    // A row is named by the image's first tag, so `first` may have no row of its own. In that case
    // the tag itself is handed to deleteImage.
    if (tagged) {
        socket_->deleteImage(imageDeletionReference(*tagged), false);
    } else {
        socket_->deleteImage(first, false);
    }
    // Read with the docker command, which prints one line for each tag; a row of fetchImages shows
    // one name per image and could not prove that the other tags survived.
    const std::string remaining = docker({"image", "ls", "--format", "{{.Repository}}:{{.Tag}}"}).stdout;
    EXPECT_THAT(remaining, ::testing::Not(HasSubstr(first)));
    EXPECT_THAT(remaining, HasSubstr(second));
    EXPECT_THAT(remaining, HasSubstr("busybox:local"));
}

TEST_F(RealDockerTest, DualStackNetworkIsListedAndItsDuplicateRefused) {
    DockerNetworkCreateOptions options;
    // The padding must be dropped: the network is looked up below by the bare name.
    options.name = " " + name("net") + " ";
    options.subnets = {"10.231.0.0/24", "fd00:231::/64"};
    options.gateways = {"10.231.0.1"};
    options.auxiliaryAddresses = {"host1=10.231.0.5"};
    options.ipv6 = true;
    options.labels = {"pallinor=test"};
    socket_->createNetwork(options);
    // A safety net for teardown, in case a check fails before the delete at the end.
    createdNetworks_.push_back(name("net"));
    const std::vector<NetworkRow> networks = socket_->fetchNetworks();
    const auto row = std::find_if(networks.begin(), networks.end(),
                                  [this](const NetworkRow& network) { return network.name == name("net"); });
    // Fatal, since `row` is dereferenced here and again for the delete. It points into `networks`,
    // which therefore has to stay alive and unchanged.
    ASSERT_NE(row, networks.end());
    EXPECT_EQ(row->mode, "bridge");
    EXPECT_EQ(row->ipv4Subnet, "10.231.0.0/24");
    EXPECT_EQ(row->ipv4Gateway, "10.231.0.1");
    EXPECT_EQ(row->ipv6Subnet, "fd00:231::/64");

    // The second request keeps only the name in conflict. With the same subnets left in, the
    // refusal could come from overlapping address ranges instead.
    options.subnets.clear();
    options.gateways.clear();
    options.auxiliaryAddresses.clear();
    try {
        socket_->createNetwork(options);
        FAIL() << "a second network of the same name was made";
    } catch (const DockerSocketError& error) {
        EXPECT_EQ(error.statusCode(), 409);
    }
    socket_->deleteNetwork(row->id);
    // The network is already gone, so teardown has nothing left to remove.
    createdNetworks_.clear();
}

TEST_F(RealDockerTest, VolumeIsCreatedListedWithSortedLabelsAndDeleted) {
    // The labels are given out of order and one has an empty value, to show how the row displays
    // them.
    socket_->createVolume({name("vol"), "", {"b=2", "a=1", "empty="}, {}});
    createdVolumes_.push_back(name("vol"));
    // Returns a copy of the row, because the fetched vector ends with the call; nullopt means the
    // volume is not listed.
    const auto find = [this] {
        const std::vector<VolumeRow> volumes = socket_->fetchVolumes();
        const auto row = std::find_if(volumes.begin(), volumes.end(),
                                      [this](const VolumeRow& volume) { return volume.name == name("vol"); });
        return row == volumes.end() ? std::nullopt : std::optional<VolumeRow>(*row);
    };
    const std::optional<VolumeRow> volume = find();
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->id, name("vol"));
    EXPECT_EQ(volume->driver, "local");
    // Sorted by key, and the label with the empty value is left out of the display.
    EXPECT_EQ(volume->labelsDisplay, "a=1, b=2");
    EXPECT_EQ(volume->size, "\u2014"); // the engine's list carries no usage data
    socket_->deleteVolume(name("vol"));
    EXPECT_FALSE(find().has_value());
}

TEST_F(RealDockerTest, InfoReadsPluginsWithNullListsAsEmpty) {
    const DockerInfoPayload info = socket_->fetchInfo();
    const auto& plugins = info.plugins.valuesByType();
    ASSERT_EQ(plugins.count("Volume"), 1u);
    EXPECT_THAT(plugins.at("Volume"), Contains("local"));
    EXPECT_THAT(plugins.at("Network"), Contains("bridge"));
    // The engine may send null for a plugin type that has no plugins. The type may then be absent
    // or present with an empty list, and both are accepted.
    if (plugins.count("Authorization") != 0) {
        EXPECT_TRUE(plugins.at("Authorization").empty());
    }
    // Both calls must yield the same plugins, whichever way the caller asks.
    EXPECT_EQ(socket_->fetchPlugins(), info.plugins);
    EXPECT_EQ(DockerCLI::getSystemStatus().status, "running");
}

TEST_F(RealDockerTest, EventsOfTheLastHourHoldTheTestsOwnCreateAndStart) {
    const std::string id = createSleeper("events");
    socket_->startContainer(id);
    // "until" is whole seconds: an event of the current second is not in the range yet.
    std::this_thread::sleep_for(1100ms);
    // The range starts an hour back, so it can also hold events of other tests.
    const std::string since = DockerSocket::formatEventsTimestamp(std::chrono::system_clock::now() - 1h);
    const std::vector<std::string> lines = socket_->fetchSystemEvents(since);
    // Matches on the container's full identifier and its name, so an event of another test's
    // container cannot satisfy the check.
    const auto hasLine = [&](const std::string& action) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("Z container " + action + " " + id + " (") != std::string::npos &&
                   line.find("image=busybox:local, name=" + name("events") + ")") != std::string::npos;
        });
    };
    EXPECT_TRUE(hasLine("create")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(hasLine("start"));
}

TEST_F(RealDockerTest, ExecReturnsTheStatusAndLogsCarryBothStreams) {
    // Writes one line to each stream, then sleeps, so that the container is still running when
    // exec needs it.
    const Json body = {{"Image", "busybox:local"}, {"Cmd", {"sh", "-c", "echo out; echo err >&2; sleep 60"}}};
    const std::string id = socket_->createContainer(name("logs"), dumpJson(body)).id;
    socket_->startContainer(id);
    // The command is one string in which the quotes must hold `echo hi; exit 2` together as a
    // single argument of sh. A non-zero status of the command comes back in the result and is not
    // thrown.
    const DockerCLI::ExecResult exec = DockerCLI::execContainer(id, "sh -c 'echo hi; exit 2'", false, false);
    EXPECT_EQ(exec.exitCode, 2);
    EXPECT_EQ(exec.stdout, "hi\n");
    EXPECT_EQ(DockerCLI::fetchContainerLogs(id, false), "out\nerr\n");
    // Here the two lines are looked for separately, so the check does not depend on the order in
    // which the two streams arrive.
    ChunkStream stream = DockerCLI::streamContainerLogs(id, false, false);
    const std::string streamed = stream.collect();
    EXPECT_THAT(streamed, HasSubstr("out\n"));
    EXPECT_THAT(streamed, HasSubstr("err\n"));
    EXPECT_EQ(DockerCLI::inspectContainer(id).exitCode, 0);
}

TEST_F(RealDockerTest, DroppedFollowedLogsEndTheirProcess) {
    const std::string id = createSleeper("follow");
    socket_->startContainer(id);
    // The container only sleeps and prints nothing, so a followed log has no chunk to give and
    // next() would wait.
    ChunkStream stream = DockerCLI::streamContainerLogs(id, false, true);
    std::stop_source stop;
    // Asks for the stop while next() is waiting below. The thread joins when it leaves scope, and
    // `stop` is declared before it, so the reference stays valid.
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(300ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(stream.next(stop.get_token()), std::nullopt);
    // The container sleeps for 60 seconds, so an end within 10 comes from the stop request and not
    // from the container exiting.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(RealDockerTest, FailedCommandCarriesDockersErrorText) {
    try {
        DockerCLI::stopContainer(name("no-such-container"));
        FAIL() << "stopped a missing container";
    } catch (const DockerCLI::CommandExecutionError& error) {
        EXPECT_EQ(error.exitCode(), 1);
        EXPECT_THAT(error.what(), HasSubstr("No such container"));
        // The error's command is the runtime path followed by the arguments, joined with single
        // spaces.
        EXPECT_EQ(error.command(), test::dockerCLIPath() + " stop " + name("no-such-container"));
    }
}

TEST_F(RealDockerTest, RunPullsAMissingImageFromTheLoopbackRegistryAsEachPolicySays) {
    test::LoopbackRegistry registry;
    const std::string image = registry.host() + "/" + name("pulled") + ":1";
    // Tag, push, then remove the local tag: afterwards the registry has the image under this name
    // and the engine does not. Each step is fatal, because the policies below mean nothing without
    // that starting point.
    ASSERT_EQ(docker({"tag", "busybox:local", image}).exitCode, 0);
    createdImages_.push_back(image);
    const CLICommandResult push = docker({"push", image});
    ASSERT_EQ(push.exitCode, 0) << push.stderr;
    ASSERT_EQ(docker({"rmi", image}).exitCode, 0);

    const Json body = {{"Image", image}, {"Cmd", {"sleep", "60"}}};
    // Counts the log lines written when a create finds no image and falls back to a pull.
    const auto pullLines = [this] {
        const auto lines = log_.lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("not found locally") != std::string::npos;
        });
    };
    // Comes first, while the image is still missing locally; the registry could supply it, but
    // this policy must not ask.
    EXPECT_THROW(socket_->runContainer(image, name("never"), DockerSocket::PullPolicy::never, dumpJson(body)),
                 DockerSocketError);
    // The create fails for want of the image, one pull follows, and the create is tried again,
    // which gives exactly one "not found locally" line.
    const std::string id =
        socket_->runContainer(image, name("missing"), DockerSocket::PullPolicy::missing, dumpJson(body)).id;
    EXPECT_EQ(pullLines(), 1);
    EXPECT_THAT(log_.lines(),
                Contains("[DockerSocket] Image " + image + " not found locally, pulling before retrying create"));
    EXPECT_EQ(findContainer(socket_->fetchContainers(), id.substr(0, 12))->state, "running");
    socket_->runContainer(image, name("always"), DockerSocket::PullPolicy::always, dumpJson(body));
    // The always policy pulls without waiting for a failed create, so the count stays at 1.
    EXPECT_EQ(pullLines(), 1);
    // The colon between registry host and port is percent-encoded as %3A in the query.
    EXPECT_THAT(log_.lines(), Contains(HasSubstr("POST /v1.40/images/create?fromImage=127.0.0.1%3A")));

    // A tag the registry does not have is a failure, whatever status the engine answers with.
    EXPECT_THROW(socket_->pullImage(registry.host() + "/" + name("pulled") + ":absent"), DockerSocketError);
}

TEST_F(RealDockerTest, DirectoryIsListedWithTheHostsGnuFind) {
    // busybox's find has no -printf: the container borrows the host's, read-only.
    const Json body = {{"Image", "busybox:local"},
                       {"Cmd", {"sleep", "60"}},
                       {"Env", {"PATH=/usr/bin:/bin"}},
                       {"HostConfig", {{"Binds", {"/usr:/usr:ro", "/usr/lib:/lib:ro", "/usr/lib64:/lib64:ro"}}}}};
    const std::string id = socket_->createContainer(name("files"), dumpJson(body)).id;
    socket_->startContainer(id);
    // Prepares one folder and one file of exactly 3 bytes, as printf adds no newline.
    ASSERT_EQ(
        DockerCLI::execContainer(id, "sh -c 'mkdir -p /tmp/list/sub && printf abc > /tmp/list/file.txt'", false, false)
            .exitCode,
        0);
    const std::vector<ContainerFileEntry> entries = DockerCLI::listDirectory(id, "/tmp/list");
    ASSERT_EQ(entries.size(), 2u);
    // Directories come before files: by name alone file.txt would precede sub.
    EXPECT_EQ(entries[0].name, "sub");
    EXPECT_EQ(entries[0].kind, ContainerFileEntry::EntryKind::directory);
    EXPECT_EQ(entries[1].name, "file.txt");
    EXPECT_EQ(entries[1].sizeBytes, 3);
    EXPECT_EQ(entries[1].fullPath, "/tmp/list/file.txt");
    // An empty path lists the root, and its entries get a single leading slash, as in /bin.
    const std::vector<ContainerFileEntry> root = DockerCLI::listDirectory(id, "");
    EXPECT_TRUE(std::any_of(root.begin(), root.end(), [](const ContainerFileEntry& entry) {
        return entry.fullPath == "/bin" && entry.kind == ContainerFileEntry::EntryKind::directory;
    }));
}

// Other tests share the engine: a container of theirs that stops between the listing and its sample fails the
// whole refresh, so a refresh that failed is asked again.
std::vector<ContainerStatsSnapshot> statisticsBesideOtherTests(DockerSocket& socket, Date at) {
    for (int attempt = 1;; ++attempt) {
        try {
            return socket.fetchStats(at);
        } catch (const std::exception&) {
            // The fifth failure is passed on to the caller. Before that there are at most four
            // waits of 200 ms, so a lasting fault costs about 0.8 seconds of waiting.
            if (attempt == 5) {
                throw;
            }
            std::this_thread::sleep_for(200ms);
        }
    }
}

TEST_F(RealDockerTest, StatisticsOfRunningContainersComeInListingOrder) {
    const std::string first = createSleeper("stats-1");
    const std::string second = createSleeper("stats-2");
    socket_->startContainer(first);
    socket_->startContainer(second);
    // Taken once and passed in, so even a repeated refresh stamps its samples with this same
    // moment.
    const Date at = Date::now();
    const std::vector<ContainerStatsSnapshot> samples = statisticsBesideOtherTests(*socket_, at);
    // Samples carry the full container identifier, so here it is compared without shortening.
    const auto position = [&samples](const std::string& id) {
        return std::find_if(samples.begin(), samples.end(),
                            [&id](const ContainerStatsSnapshot& sample) { return sample.containerID == id; });
    };
    ASSERT_NE(position(first), samples.end());
    ASSERT_NE(position(second), samples.end());
    // The engine lists the newest container first.
    EXPECT_LT(position(second), position(first));
    for (const ContainerStatsSnapshot& sample : samples) {
        EXPECT_EQ(sample.timestamp, at);
    }
    EXPECT_GE(position(first)->numProcesses, 1);
    EXPECT_GT(position(first)->memoryLimitBytes, 0);
    EXPECT_NE(position(first)->id, position(second)->id);
}

// The engine's transport, which removes one container just before its statistics are asked for: the container
// goes between the listing and its sample.
class RemovingBeforeStatisticsTransport : public DockerTransport {
public:
    // Takes a share in the wrapped transport, which keeps it alive after the socket has been given
    // this one in its place.
    RemovingBeforeStatisticsTransport(std::shared_ptr<DockerTransport> engine, std::string doomedID,
                                      std::function<void(const std::string&)> remove)
        : engine_(std::move(engine))
        , doomedID_(std::move(doomedID))
        , remove_(std::move(remove)) {}

    DockerTransportReply execute(const std::string& method, const std::string& path,
                                 const std::optional<std::string>& body, const std::string& contentType,
                                 std::int64_t timeoutSeconds, std::size_t responseLimitBytes) override {
        // The exact path the client uses to sample one container. If the client's API version or
        // query changes, this no longer matches, the container is never removed and the test's
        // check on it fails.
        if (path == "/v1.40/containers/" + doomedID_ + "/stats?stream=false") {
            // Has to finish before the request is forwarded, so that the engine answers for a
            // container that no longer exists.
            remove_(doomedID_);
        }
        return engine_->execute(method, path, body, contentType, timeoutSeconds, responseLimitBytes);
    }
    // Streaming requests pass through unchanged, as samples are taken with execute().
    ChunkStream executeStreaming(const std::string& method, const std::string& path, std::optional<std::string> body,
                                 const std::string& contentType, std::int64_t timeoutSeconds) override {
        return engine_->executeStreaming(method, path, std::move(body), contentType, timeoutSeconds);
    }

private:
    std::shared_ptr<DockerTransport> engine_;
    std::string doomedID_;
    std::function<void(const std::string&)> remove_;
};

TEST_F(RealDockerTest, AContainerRemovedDuringSamplingLeavesTheOthersInTheTick) {
    const std::vector<std::string> ids = {createSleeper("tick-1"), createSleeper("tick-2"), createSleeper("tick-3")};
    for (const std::string& id : ids) {
        socket_->startContainer(id);
    }
    // Set only after the three containers are started, wrapping the transport the socket already
    // has. The middle container is the one to go, so there is a survivor on either side of it.
    socket_->setTransport(std::make_shared<RemovingBeforeStatisticsTransport>(socket_->transport(), ids[1],
                                                                              [this](const std::string& id) {
                                                                                  // Removes through the docker command and not through
                                                                                  // socket_, which is in the middle of its own request
                                                                                  // at this point.
                                                                                  docker({"rm", "-f", id});
                                                                              }));
    const std::vector<ContainerStatsSnapshot> samples = statisticsBesideOtherTests(*socket_, Date::now());
    const auto sampled = [&samples](const std::string& id) {
        return std::any_of(samples.begin(), samples.end(),
                           [&id](const ContainerStatsSnapshot& sample) { return sample.containerID == id; });
    };
    EXPECT_TRUE(sampled(ids[0]));
    // The missing container costs only its own sample; the refresh still returns the others and
    // logs the reason.
    EXPECT_FALSE(sampled(ids[1]));
    EXPECT_TRUE(sampled(ids[2]));
    EXPECT_THAT(log_.lines(),
                Contains(HasSubstr("[DockerSocket] No statistics for " + ids[1] + ": No such container")));
}

TEST_F(RealDockerTest, FilesAreCopiedBothWaysAndTheContainerExported) {
    const std::string id = createSleeper("copy");
    socket_->startContainer(id);
    test::TemporaryDirectory folder;
    test::writeFile(folder.path() / "in.txt", "into the container\n");
    // The file goes in and comes back under another name, so an equal text proves both copies.
    DockerCLI::copyToContainer(id, (folder.path() / "in.txt").string(), "/tmp/in.txt");
    DockerCLI::copyFromContainer(id, "/tmp/in.txt", (folder.path() / "out.txt").string());
    EXPECT_EQ(test::readFile(folder.path() / "out.txt"), "into the container\n");
    DockerCLI::exportContainer(id, (folder.path() / "rootfs.tar").string());
    // A lower bound on size is enough to tell a real file system archive from an empty file.
    EXPECT_GT(std::filesystem::file_size(folder.path() / "rootfs.tar"), 100'000u);
    EXPECT_THAT(DockerCLI::version(), ::testing::StartsWith("Docker version "));
}

TEST_F(RealDockerTest, SearchAndLoginTalkToTheLoopbackStub) {
    test::RegistryStub stub("pallinor", "s3cret-word");
    // The spaces are trimmed, and the host in front of the term sends the search to the stub. The
    // row's name comes back without that host.
    const std::vector<DockerSearchRow> rows = DockerCLI::searchImages(" " + stub.host() + "/web ");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "pallinor/web");
    EXPECT_EQ(rows[0].description, "A test image");
    EXPECT_TRUE(rows[0].isOfficial);
    EXPECT_EQ(rows[0].starCount, 12);

    // Login writes the credentials: into a folder of this test only.
    test::TemporaryDirectory config;
    ::setenv("DOCKER_CONFIG", config.path().c_str(), 1);
    // DockerCLI prints the commands it runs; they are captured to check what is shown of the
    // password.
    testing::internal::CaptureStdout();
    // The padded user name must work as the bare one, and the printed command below shows it
    // trimmed.
    EXPECT_NO_THROW(DockerCLI::loginRegistry(stub.host(), " pallinor ", "s3cret-word", 5));
    std::string wrongCommand;
    try {
        DockerCLI::loginRegistry(stub.host(), "pallinor", "wrong-word", 5);
        ADD_FAILURE() << "a wrong password logged in";
    } catch (const DockerCLI::CommandExecutionError& error) {
        EXPECT_NE(error.exitCode(), 0);
        // Kept so that the error's command can be checked for the password after the catch block.
        wrongCommand = error.command();
    }
    // From here on the stub leaves the login waiting, so only the timeout of 1 second can end it.
    stub.setPingHangs(true);
    try {
        DockerCLI::loginRegistry(stub.host(), "pallinor", "s3cret-word", 1);
        ADD_FAILURE() << "a hanging login returned";
    } catch (const DockerCLI::CommandExecutionError& error) {
        // A timeout is reported as exit code 124, the same code the timeout command uses.
        EXPECT_EQ(error.exitCode(), 124);
        EXPECT_STREQ(error.what(), "Timed out after 1 seconds.");
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_THAT(printed, HasSubstr("[DockerCLI] Executing: " + test::dockerCLIPath() +
                                   " login --username pallinor "
                                   "--password-stdin " +
                                   stub.host()));
    // The password is passed on standard input, so neither the printed command nor the error's
    // command may contain it.
    EXPECT_THAT(printed, ::testing::Not(HasSubstr("s3cret")));
    EXPECT_THAT(wrongCommand, ::testing::Not(HasSubstr("wrong-word")));
    // The successful login stored its entry in the folder that DOCKER_CONFIG names.
    EXPECT_THAT(test::readFile(config.path() / "config.json"), HasSubstr(stub.host()));
}

TEST_F(RealDockerTest, StatusIsStoppedWhenTheDaemonDoesNotAnswer) {
    // A fresh folder has no such socket file, so nothing can answer at that address. Teardown is
    // not affected, because docker() passes its own environment to the command.
    test::TemporaryDirectory empty;
    ::setenv("DOCKER_HOST", ("unix://" + (empty.path() / "none.sock").string()).c_str(), 1);
    EXPECT_EQ(DockerCLI::getSystemStatus().status, "stopped");
    // echo succeeds but its output is not a status reply, which must read as "unknown" rather than
    // "running". The path is shared by the whole process, and SetUp sets it again for the next
    // engine test.
    DockerCLI::setDockerRuntimePath("/bin/echo");
    EXPECT_EQ(DockerCLI::getSystemStatus().status, "unknown");
}

// Adds a build context on disk to the engine fixture; the folder belongs to the test object and
// lasts until the test has ended.
class RealDockerBuildTest : public RealDockerTest {
protected:
    // Writes the context and returns options for it. The Dockerfile lies in a subfolder, apart
    // from the context root, and secret.key matches the ignore pattern, so it must not reach the
    // engine. Tests adjust the returned options before they start the build.
    DockerBuildOptions options(const std::string& dockerfileText) {
        std::filesystem::create_directories(context_.path() / "docker");
        test::writeFile(context_.path() / "docker" / "Dockerfile", dockerfileText);
        test::writeFile(context_.path() / "payload.txt", "payload\n");
        test::writeFile(context_.path() / "secret.key", "do not send\n");
        test::writeFile(context_.path() / ".dockerignore", "*.key\n");
        DockerBuildOptions built;
        built.contextDirectoryPath = context_.path().string();
        built.dockerfilePath = (context_.path() / "docker" / "Dockerfile").string();
        built.tags = {name("built:1"), name("built:2")};
        // Registered before any build starts, so tags made by a build that fails halfway are
        // removed too.
        createdImages_.insert(createdImages_.end(), built.tags.begin(), built.tags.end());
        return built;
    }

    // Drains the stream and keeps the text received before an exception, which a throwing read
    // would lose. `failure` stays null when the stream ends normally.
    static std::string collect(ChunkStream& stream, std::exception_ptr& failure) {
        std::string text;
        try {
            while (auto chunk = stream.next()) {
                text += *chunk;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        return text;
    }

    test::TemporaryDirectory context_;
};

TEST_F(RealDockerBuildTest, SubFolderDockerfileWithTwoTagsAndArgumentsStreamsItsLines) {
    // Four instructions, hence "Step 1/4" in the output. Listing /ctx in the last one shows which
    // files were really sent.
    DockerBuildOptions built = options("FROM busybox:local\nARG GREETING\nCOPY . /ctx\n"
                                       "RUN echo \"greeting=$GREETING\" && ls /ctx\n");
    built.buildArgs = {"GREETING=hello"};
    ChunkStream stream = socket_->streamBuildImage(built);
    std::exception_ptr failure;
    const std::string output = collect(stream, failure);
    EXPECT_FALSE(failure);
    EXPECT_THAT(output, HasSubstr("Step 1/4 : FROM busybox:local\n"));
    EXPECT_THAT(output, HasSubstr("greeting=hello\n"));
    EXPECT_THAT(output, HasSubstr("payload.txt"));
    // The whole context is copied, so the missing name shows that .dockerignore was applied.
    EXPECT_THAT(output, ::testing::Not(HasSubstr("secret.key")));
    EXPECT_THAT(output, HasSubstr("Successfully tagged " + name("built:2")));
    const std::string images = docker({"image", "ls", "--format", "{{.Repository}}:{{.Tag}}"}).stdout;
    EXPECT_THAT(images, HasSubstr(name("built:1")));
    EXPECT_THAT(images, HasSubstr(name("built:2")));
}

TEST_F(RealDockerBuildTest, FailingStepEndsTheStreamWithAnErrorAfterItsLine) {
    DockerBuildOptions built = options("FROM busybox:local\nRUN exit 3\n");
    built.forceRemoveIntermediateContainers = true; // the failed step's container goes too
    ChunkStream stream = socket_->streamBuildImage(built);
    std::exception_ptr failure;
    const std::string output = collect(stream, failure);
    // The engine's error appears first as a line of the output, so a reader of the text sees it,
    // and only then does the stream throw.
    EXPECT_THAT(output, HasSubstr("Error: The command '/bin/sh -c exit 3' returned a non-zero code: 3\n"));
    // Fatal, because rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const DockerSocketError& error) {
        EXPECT_EQ(error.kind(), DockerSocketError::Kind::apiError);
        EXPECT_THAT(error.what(), HasSubstr("returned a non-zero code: 3"));
    }
}

TEST_F(RealDockerBuildTest, MissingDockerfileEndsWithTheEnginesMessage) {
    DockerBuildOptions built = options("FROM busybox:local\n");
    // The context is otherwise complete, so the missing Dockerfile is the only thing wrong with
    // this build.
    built.dockerfilePath = (context_.path() / "docker" / "Missing.Dockerfile").string();
    ChunkStream stream = socket_->streamBuildImage(built);
    std::exception_ptr failure;
    // The build fails before its first step, so no text precedes the error.
    EXPECT_EQ(collect(stream, failure), "");
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const DockerSocketError& error) {
        EXPECT_EQ(error.kind(), DockerSocketError::Kind::apiError);
        EXPECT_THAT(error.detail(), HasSubstr("Missing.Dockerfile"));
    }
}

TEST_F(RealDockerBuildTest, CancelledBuildEndsAtOnce) {
    // Filled by the callback passed to streamBuildImage, which hands over the action that ends the
    // build. It must be set by the time the call returns.
    std::function<void()> cancel;
    ChunkStream stream = socket_->streamBuildImage(options("FROM busybox:local\nRUN sleep 30\n"),
                                                   [&cancel](std::function<void()> action) { cancel = action; });
    ASSERT_TRUE(cancel);
    // Waiting for the first chunk makes sure the build is under way, so the cancel hits a running
    // stream.
    ASSERT_TRUE(stream.next().has_value());
    const auto cancelled = std::chrono::steady_clock::now();
    cancel();
    // Reads whatever was still on its way. A cancelled stream has to end with an empty result; an
    // exception here would fail the test.
    while (stream.next()) {
    }
    // The build step sleeps for 30 seconds, so an end within 2 can only come from the cancel.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 2s);
}

} // namespace
} // namespace pallinor
