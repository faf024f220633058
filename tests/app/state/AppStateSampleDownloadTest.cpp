/*
 * Exercises the download of the two sample files, Dockerfile and workload.py, into a
 * workload-sample folder below the one the user picks. The fixture joins a local HTTP server, a
 * shipped copy on disk and a chooser that replies from a member, then builds the state on a raw
 * base address. A configured address is fetched over HTTP, and an empty one makes the shipped copy
 * the source. Tests change the server, the answer or the copy first, then call `download()` and
 * look at the files, the stored directory, the error and the request count. A separate table
 * checks how the addresses become file URLs.
 */
#include "AppStateTestSupport.h"

#include "FirstRunSampleServer.h"
#include "support/CaseName.h"

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;

// Reads through the stream buffer in binary mode, so the bytes arrive unchanged. A missing file
// gives an empty string, which then fails the comparison in the caller.
std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The chooser answers with `answer`, and records what it was asked.
class AppStateSampleDownloadTest : public AppStateTest {
protected:
    void SetUp() override {
        // A shipped copy too, which a configured address wins over.
        writeShippedCopy({"Dockerfile", "workload.py"});
        makeStateOn(server.base());
    }
    // The state's chooser and signal handler point back into this fixture, so the state is
    // destroyed while the fixture is still whole.
    void TearDown() override { state.reset(); }

    // The state on this raw-file base (empty: none configured) and the shipped copy.
    void makeStateOn(const std::string& rawBaseURL) {
        // Replaces any state built earlier, so a test can call this again to switch to another
        // base.
        AppStateDependencies dependencies = makeDependencies();
        dependencies.firstRunSampleRawBaseURL = rawBaseURL;
        dependencies.firstRunSampleShippedFolder = shippedFolder();
        dependencies.choosePath = chooser();
        state = std::make_unique<AppState>(std::move(dependencies));
        // A marker the failure tests look for: if "/earlier" is still there after a download, the
        // directory was not touched.
        state->setFirstRunSampleDownloadDirectory("/earlier");
        // Stores the flag's value at each change, so a complete run leaves {true, false}. The
        // connection ends when the state, its sender, is destroyed.
        QObject::connect(state.get(), &AppState::changed, [this](AppStateField field) {
            if (field == AppStateField::isDownloadingFirstRunSample) {
                downloadingChanges.push_back(state->isDownloadingFirstRunSample());
            }
        });
    }

    // A folder name that a file URL must encode.
    fs::path shippedFolder() const { return folder.path() / "share 100%" / "workload-demo"; }
    void writeShippedCopy(const std::vector<std::string>& names) const {
        // Emptying the folder first means the copy holds exactly the given names, which lets a
        // test call this again to take a file away.
        fs::remove_all(shippedFolder());
        fs::create_directories(shippedFolder());
        for (const std::string& name : names) {
            // The temporary stream is closed at the end of the statement, so the content is on
            // disk before anything reads it.
            std::ofstream(shippedFolder() / name) << "shipped " << name;
        }
    }

    PathChoicePrompt chooser() {
        // `answer` is read when the prompt is shown, not when the chooser is made, so a test may
        // change it after the state exists. The reply is given before the prompt returns.
        return [this](const PathChoiceRequest& request, const PathChoiceAnswer& reply) {
            asked.push_back(request);
            reply(answer);
        };
    }

    void download() {
        // Waits for the task and drains the state before looking, and requires the flag to be down
        // after success, failure and cancellation alike.
        QCoro::waitFor(state->downloadFirstRunSampleContainerFiles());
        drain(*state);
        EXPECT_FALSE(state->isDownloadingFirstRunSample());
    }
    fs::path target() const { return folder.path() / "chosen" / "workload-sample"; }

    FirstRunSampleServer server;
    // Uses the base class's folder, which is constructed before this member. The chosen folder
    // itself is not created here, so the download has to make it along with its subfolder.
    std::optional<std::string> answer = (folder.path() / "chosen").string();
    std::vector<PathChoiceRequest> asked;
    std::vector<bool> downloadingChanges;
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateSampleDownloadTest, BothFilesReplaceOlderOnesAndTheDirectoryIsSet) {
    fs::create_directories(target());
    std::ofstream(target() / "Dockerfile") << "old Dockerfile";
    std::ofstream(target() / "workload.py") << "old workload.py";
    // A leftover error that a successful download must clear.
    state->setFirstRunSampleDownloadError("an earlier failure");
    download();
    EXPECT_EQ(contentOf(target() / "Dockerfile"), "new Dockerfile");
    EXPECT_EQ(contentOf(target() / "workload.py"), "new workload.py");
    struct stat status {};
    ASSERT_EQ(::stat((target() / "Dockerfile").c_str(), &status), 0);
    // `st_mode` also carries the file type, and the mask leaves only the permission bits: read and
    // write for the owner, read for the rest.
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "the user's own files, not secrets";
    EXPECT_EQ(state->firstRunSampleDownloadDirectory(), target().string());
    EXPECT_EQ(state->firstRunSampleDockerfilePath(), (target() / "Dockerfile").string());
    EXPECT_EQ(state->firstRunSampleDownloadError(), std::nullopt);
    EXPECT_EQ(downloadingChanges, (std::vector<bool>{true, false}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Choose Sample Container Destination");
    EXPECT_EQ(asked[0].message, "Choose a folder where Pallinor should download the sample container files. A "
                                "workload-sample folder will be created inside it.");
    EXPECT_EQ(asked[0].kind, PathChoiceRequest::Kind::folder);
    EXPECT_TRUE(asked[0].canCreateFolders);
}

// With no address configured the files are the shipped copy's, read with no request at all; one missing from the
// copy fails as an unusable answer does, after the files before it.
TEST_F(AppStateSampleDownloadTest, WithoutAConfiguredAddressTheShippedCopyIsDownloaded) {
    // Takes the place of the state that SetUp built on the server's address.
    makeStateOn("");
    download();
    EXPECT_EQ(contentOf(target() / "Dockerfile"), "shipped Dockerfile");
    EXPECT_EQ(contentOf(target() / "workload.py"), "shipped workload.py");
    EXPECT_EQ(state->firstRunSampleDownloadDirectory(), target().string());
    EXPECT_EQ(state->firstRunSampleDownloadError(), std::nullopt);

    // The second round has a copy without workload.py. The target is removed so that a Dockerfile
    // found there must come from this round, and the directory goes back to the marker because the
    // first round changed it.
    writeShippedCopy({"Dockerfile"});
    fs::remove_all(target());
    state->setFirstRunSampleDownloadDirectory("/earlier");
    download();
    EXPECT_EQ(state->firstRunSampleDownloadError(), "Could not download workload.py from GitHub.");
    EXPECT_EQ(state->firstRunSampleDownloadDirectory(), "/earlier");
    EXPECT_TRUE(fs::exists(target() / "Dockerfile"));
    // Covers both rounds: neither the successful nor the failing one may reach the server.
    EXPECT_EQ(server.requests, 0);
}

// The expected URLs are written out in full in the table, so the test does not repeat the joining
// and encoding it checks.
struct DefinitionCase {
    std::string name;
    FirstRunSampleAddresses addresses;
    std::string repositoryURL;
    std::string dockerfileURL;
};

class FirstRunSampleDefinitionTest : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(FirstRunSampleDefinitionTest, TheFilesComeFromTheConfiguredAddressOrTheShippedCopy) {
    const FirstRunSampleDefinition sample = firstRunSampleDefinition(GetParam().addresses);
    EXPECT_EQ(sample.repositoryURL, GetParam().repositoryURL);
    ASSERT_EQ(sample.files.size(), 2u);
    EXPECT_EQ(sample.files[0].relativePath, "Dockerfile");
    EXPECT_EQ(sample.files[0].remoteURL, GetParam().dockerfileURL);
    EXPECT_EQ(localPathOfFileURL(sample.files[1].remoteURL),
              GetParam().addresses.rawBaseURL.empty()
                  ? std::optional(GetParam().addresses.shippedFolder / "workload.py")
                  : std::nullopt);
}

// A space becomes %20 and the percent sign %25, so "50%" turns into "50%25". The raw base ends in
// a slash and is followed directly by "main/workload-demo/" and the file name. The last row shows
// that the page and the files are chosen separately: the files come over HTTP while the page stays
// the shipped folder.
INSTANTIATE_TEST_SUITE_P(Table, FirstRunSampleDefinitionTest,
                         ::testing::Values(DefinitionCase{"configured_addresses_win",
                                                          {"https://git.example/sample", "https://raw.example/sample/",
                                                           "/opt/p/share/pallinor/wd"},
                                                          "https://git.example/sample",
                                                          "https://raw.example/sample/main/workload-demo/Dockerfile"},
                                           DefinitionCase{"nothing_configured_gives_encoded_file_urls",
                                                          {"", "", "/opt/my apps/50%/workload-demo"},
                                                          "file:///opt/my%20apps/50%25/workload-demo/",
                                                          "file:///opt/my%20apps/50%25/workload-demo/Dockerfile"},
                                           DefinitionCase{"a_raw_base_alone_keeps_the_shipped_folder_as_the_page",
                                                          {"", "http://127.0.0.1:8/", "/s"},
                                                          "file:///s/",
                                                          "http://127.0.0.1:8/main/workload-demo/Dockerfile"}),
                         CaseName());

struct FailureCase {
    std::string name;
    int dockerfileStatus;
    int scriptStatus;
    // Puts a regular file at the path where the workload-sample folder has to go.
    bool plainFileAsFolder;
    std::string error; // the start of the error text
    bool dockerfileWritten;
    // How many requests reach the server before the download gives up: it stops at the first
    // failure.
    int requests;
};

class AppStateSampleDownloadFailureTest : public AppStateSampleDownloadTest,
                                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AppStateSampleDownloadFailureTest, TheErrorIsSetTheDirectoryKeptAndWrittenFilesStay) {
    const FailureCase& row = GetParam();
    server.dockerfileStatus = row.dockerfileStatus;
    server.scriptStatus = row.scriptStatus;
    // The parent is made first so that the plain file can be written. The folder can then not be
    // created over it, and the download fails before any request.
    if (row.plainFileAsFolder) {
        fs::create_directories(target().parent_path());
        std::ofstream(target()) << "a file";
    }
    download();
    ASSERT_TRUE(state->firstRunSampleDownloadError());
    // Only the start is compared, because a filesystem error goes on with text that depends on the
    // path and the system.
    EXPECT_THAT(*state->firstRunSampleDownloadError(), ::testing::StartsWith(row.error));
    EXPECT_EQ(state->firstRunSampleDownloadDirectory(), "/earlier");
    // With a plain file as the target this path runs through a non-directory, which `exists`
    // reports as false instead of throwing.
    EXPECT_EQ(fs::exists(target() / "Dockerfile"), row.dockerfileWritten);
    EXPECT_FALSE(fs::exists(target() / "workload.py"));
    EXPECT_EQ(server.requests, row.requests);
    EXPECT_EQ(downloadingChanges, (std::vector<bool>{true, false}));
}

// With a 404 for the Dockerfile there is one request and no file. With a 500 for the script there
// are two requests, and the Dockerfile already written stays.
INSTANTIATE_TEST_SUITE_P(Table, AppStateSampleDownloadFailureTest,
                         ::testing::Values(FailureCase{"first_file_404", 404, 200, false,
                                                       "Could not download Dockerfile from GitHub.", false, 1},
                                           FailureCase{"second_file_fails", 200, 500, false,
                                                       "Could not download workload.py from GitHub.", true, 2},
                                           FailureCase{"plain_file_where_the_folder_belongs", 200, 200, true,
                                                       "filesystem error", false, 0}),
                         CaseName());

TEST_F(AppStateSampleDownloadTest, ACancelledChoiceOrANetworkFailureChangesWhatItShould) {
    // An empty answer stands for a cancelled chooser. The prompt is still shown once, but the
    // downloading flag must not be raised at all.
    answer = std::nullopt;
    download();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(state->firstRunSampleDownloadDirectory(), "/earlier");
    EXPECT_EQ(state->firstRunSampleDownloadError(), std::nullopt);
    EXPECT_TRUE(downloadingChanges.empty()) << "a cancelled choice changes nothing";
    EXPECT_EQ(server.requests, 0);
}

TEST_F(AppStateSampleDownloadTest, AnUnreachableServerGivesTheRequestsErrorAndASecondPressWhileOneRunsIsDropped) {
    AppStateDependencies dependencies = makeDependencies();
    // Nothing is expected to listen on this port, so the connection itself fails and no HTTP
    // status comes back.
    dependencies.firstRunSampleRawBaseURL = "http://127.0.0.1:1/";
    dependencies.choosePath = chooser();
    // Built without `makeStateOn`, so this state has no "/earlier" directory and does not record
    // flag changes. That is why the directory is expected to be absent at the end.
    state = std::make_unique<AppState>(std::move(dependencies));
    // Raising the flag by hand imitates a running download. The task is then awaited directly,
    // because `download()` would require the flag to be down afterwards.
    state->setIsDownloadingFirstRunSample(true);
    QCoro::waitFor(state->downloadFirstRunSampleContainerFiles());
    EXPECT_TRUE(asked.empty()) << "a press while a download runs returns at once";
    // The dropped press leaves the flag as it found it, so it has to be lowered here before the
    // real attempt.
    state->setIsDownloadingFirstRunSample(false);
    download();
    ASSERT_TRUE(state->firstRunSampleDownloadError());
    EXPECT_THAT(*state->firstRunSampleDownloadError(), ::testing::HasSubstr("Could not fetch http://127.0.0.1:1/"));
    EXPECT_EQ(state->firstRunSampleDownloadDirectory(), std::nullopt);
    EXPECT_TRUE(fs::is_directory(target())) << "the folder is made before the first fetch";
}

} // namespace
} // namespace pallinor::test
