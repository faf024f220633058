/*
 * Runs the listing script in two settings and checks the entries that come back. The first fixture
 * builds a small root folder for the container "web" under the fake CLI's state directory and also
 * checks the recorded arguments and the errors. The second starts a real container that sees the
 * host's /usr, runs the same command through docker exec and compares the parsed entries with what
 * the host's file system reports for the same paths.
 */
#include "app/container/ContainerCLICommands.h"

#include "ContainerCLIFakeTest.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/TestPeers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace pallinor {
namespace {

using EntryKind = ContainerFileEntry::EntryKind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ContainerFileListingTest : public test::ContainerCLIFakeTest {
protected:
    // The base set-up runs before the tree is written below stateDirectory(). "hosts" gets 20
    // bytes, line feed included, which is the size the first test expects.
    void SetUp() override {
        ContainerCLIFakeTest::SetUp();
        const std::filesystem::path root = stateDirectory() / "rootfs" / "web";
        std::filesystem::create_directories(root / "etc" / "conf.d");
        std::filesystem::create_directories(root / "bin");
        test::writeFile(root / "etc" / "hosts", "127.0.0.1 localhost\n");
        test::writeFile(root / "README", "hi");
    }
};

TEST_F(ContainerFileListingTest, ListsThroughExecWithTheContainersOwnPaths) {
    EXPECT_EQ(ContainerCLI::listDirectory("web", "/etc"),
              (std::vector<ContainerFileEntry>{{"conf.d", EntryKind::directory, 4096, "/etc/conf.d"},
                                               {"hosts", EntryKind::file, 20, "/etc/hosts"}}));
    // The path travels as a separate last word after the script and is never pasted into it, so no
    // quoting of the path is needed.
    EXPECT_EQ(recordedCalls().back(),
              (std::vector<std::string>{"exec", "web", "sh", "-c", std::string(ContainerFileEntry::listingScript), "sh",
                                        "/etc"}));
}

// Folders come before files, so "/README" is last. The paths start with a single slash although
// the root itself ends in one.
TEST_F(ContainerFileListingTest, AnEmptyPathListsTheRoot) {
    std::vector<std::string> paths;
    for (const ContainerFileEntry& entry : ContainerCLI::listDirectory("web", "")) {
        paths.push_back(entry.fullPath);
    }
    EXPECT_THAT(paths, ElementsAre("/bin", "/etc", "/README"));
}

TEST_F(ContainerFileListingTest, FailuresCarryTheStandardError) {
    try {
        ContainerCLI::listDirectory("web", "/missing");
        // FAIL() returns from the test instead of throwing, so the handler below does not catch
        // it.
        FAIL() << "no error";
    } catch (const ContainerCLI::CommandExecutionError& error) {
        EXPECT_EQ(error.exitCode(), 1);
        EXPECT_THAT(error.what(), HasSubstr("/missing"));
    }
    try {
        ContainerCLI::listDirectory("job", "/");
        FAIL() << "no error";
    } catch (const ContainerCLI::CommandExecutionError& error) {
        EXPECT_STREQ(error.what(), "Error: container 'job' is not running");
    }
}

// The same script and parser against a real container: busybox's find has no -printf, so the host's /usr (and
// the libraries its find needs) is mounted read-only and put first on PATH.
class ContainerFileListingDockerTest : public test::DockerPeerTest {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        // A skip or fatal failure in the base set-up returns from that function alone, so it has
        // to be tested here before a container is started.
        if (IsSkipped() || HasFailure()) {
            return;
        }
        // The process id keeps test processes that run side by side apart. The name is stored
        // before the start, so TearDown also removes a container that was created but failed to
        // start.
        name_ = "pallinor-listing-" + std::to_string(getpid());
        const CLICommandResult started =
            docker({"run", "-d", "--name", name_, "-v", "/usr:/usr:ro", "-v", "/usr/lib:/lib:ro", "-v",
                    "/usr/lib64:/lib64:ro", "busybox:local", "sleep", "300"});
        ASSERT_EQ(started.exitCode, 0) << started.stderr;
    }
    void TearDown() override {
        // The name is empty when SetUp returned early, and then there is nothing to remove.
        if (!name_.empty()) {
            docker({"rm", "-f", name_});
        }
    }

    CLICommandResult docker(const std::vector<std::string>& arguments) {
        return RealCLIProcessRunner().run(test::dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 60.0);
    }

    std::string name_;
};

// lstat does not follow links, so a link counts as a symlink, just as find's %y reports it.
EntryKind kindOnHost(const std::filesystem::path& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    if (S_ISDIR(status.st_mode)) {
        return EntryKind::directory;
    }
    if (S_ISLNK(status.st_mode)) {
        return EntryKind::symlink;
    }
    return S_ISREG(status.st_mode) ? EntryKind::file : EntryKind::unknown;
}

TEST_F(ContainerFileListingDockerTest, ParsesRealFindOutput) {
    for (const std::string folder : {"/usr/share/doc/bash", "/usr"}) {
        // Options of docker exec must stand before the container name; words after it belong to
        // the command run inside.
        std::vector<std::string> arguments{"exec", "-e", "PATH=/usr/bin:/bin", name_};
        for (const std::string& word : ContainerFileEntry::listingCommand(folder)) {
            arguments.push_back(word);
        }
        const CLICommandResult listed = docker(arguments);
        ASSERT_EQ(listed.exitCode, 0) << listed.stderr;
        const std::vector<ContainerFileEntry> entries = ContainerFileEntry::parse(listed.stdout);

        std::set<std::string> expectedNames;
        // The iterator leaves out "." and "..", as -mindepth 1 does in the script, so the two name
        // sets can be equal.
        for (const auto& child : std::filesystem::directory_iterator(folder)) {
            expectedNames.insert(child.path().filename().string());
        }
        std::set<std::string> names;
        bool directoriesDone = false;
        for (const ContainerFileEntry& entry : entries) {
            names.insert(entry.name);
            EXPECT_EQ(entry.fullPath, folder + "/" + entry.name);
            EXPECT_EQ(entry.kind, kindOnHost(entry.fullPath)) << entry.fullPath;
            if (entry.kind == EntryKind::file) {
                EXPECT_EQ(entry.sizeBytes, static_cast<std::int64_t>(std::filesystem::file_size(entry.fullPath)));
            }
            // The flag turns true at the first entry that is not a folder and stays true, so a
            // folder found later fails the check below.
            directoriesDone = directoriesDone || entry.kind != EntryKind::directory;
            EXPECT_FALSE(directoriesDone && entry.kind == EntryKind::directory) << "directories come first";
        }
        EXPECT_EQ(names, expectedNames) << folder;
    }
}

} // namespace
} // namespace pallinor
