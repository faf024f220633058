// Our reference grammar against the engine's own: every text `docker tag` accepts must parse here.
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/ImageReference.h"

#include "support/CaseName.h"
#include "support/TestPeers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

extern char** environ;

namespace Cofferly {
namespace {

// Exit status of the docker command line, its output dropped.
int runDocker(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment) {
    // The first element is both the program path and argv[0]. The strings must outlive the spawn
    // and the vector must not grow once pointers into it are taken, or argv would point at moved
    // text.
    std::vector<std::string> storage = {pallinor::test::dockerCLIPath()};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The child gets just these variables; nothing is inherited from the test's own environment.
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so argv[0] has to be a usable path. It reports failure
    // through its return value.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1 like a failed spawn. Exit statuses run from 0 to 255, so
    // -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only ContainerRuntimeError counts as a refusal; another exception passes through and fails the
// test.
bool parses(const std::string& text) {
    try {
        (void)ImageReference::parse(text);
        return true;
    } catch (const ContainerRuntimeError&) {
        return false;
    }
}

struct TagRow {
    const char* name;
    std::string text;
    bool domainRule = false; // our domain rule differs from the engine's here, on purpose
};

// WithParamInterface adds the parameter alone. TestWithParam would bring a second ::testing::Test
// base beside the one from the peer fixture.
class ImageReferenceDockerTest : public pallinor::test::DockerPeerTest, public ::testing::WithParamInterface<TagRow> {};

TEST_P(ImageReferenceDockerTest, EveryTagTheEngineAcceptsParses) {
    const std::string suffix = pallinor::test::randomNameSuffix();
    std::string text = GetParam().text;
    // The random part keeps runs from meeting each other's tags on the engine. Just the first
    // SUFFIX is replaced, and 6 is its length.
    if (const std::size_t at = text.find("SUFFIX"); at != std::string::npos) {
        text.replace(at, 6, suffix);
    }
    // The engine must already hold busybox:local: without that source image every tag command
    // fails, which would read as a refusal of the text.
    const bool engineAccepts = runDocker({"tag", "busybox:local", text}, dockerEnvironment()) == 0;
    if (engineAccepts) {
        // An accepted tag now exists on the engine, so it is removed again.
        runDocker({"rmi", text}, dockerEnvironment());
    }
    if (GetParam().domainRule) {
        EXPECT_TRUE(engineAccepts);
        EXPECT_TRUE(parses(text));
        return;
    }
    // Stricter than the test's name: a text the engine refuses must be refused by the parser as
    // well.
    EXPECT_EQ(parses(text), engineAccepts) << text;
}

// Rows come in pairs around a limit: a tag of 128 characters against one of 129, and two
// underscores in a row against three.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageReferenceDockerTest,
    ::testing::Values(TagRow{"bare name", "refSUFFIX"}, TagRow{"name and tag", "refSUFFIX:v1.2-rc_3"},
                      TagRow{"path", "team/refSUFFIX/app:x"},
                      TagRow{"registry with port", "localhost:5000/refSUFFIX:1"},
                      TagRow{"dotted registry", "registry.example.com/refSUFFIX"},
                      TagRow{"docker hub", "docker.io/library/refSUFFIX:edge"},
                      TagRow{"separators", "ref_SUFFIX__a.b-c--d"},
                      TagRow{"tag of 128", "refSUFFIX:" + std::string(128, 'x')},
                      TagRow{"tag of 129", "refSUFFIX:" + std::string(129, 'x')}, TagRow{"upper case", "RefSUFFIX"},
                      TagRow{"empty tag", "refSUFFIX:"}, TagRow{"tag with dot first", "refSUFFIX:.x"},
                      TagRow{"double slash", "team//refSUFFIX"}, TagRow{"trailing hyphen", "refSUFFIX-"},
                      TagRow{"three underscores", "ref___SUFFIX"},
                      TagRow{"localhost prefix is a domain here", "localhostSUFFIX/app", true}),
    pallinor::test::CaseName());

} // namespace
} // namespace Cofferly
