/*
 * Checks the rules for image build forms: which Dockerfile and context paths pass, how lists of
 * values are judged, and how raw form text becomes build options. The validators return an empty
 * optional for good input and a fixed sentence for bad input, so a change of wording breaks these
 * tests as surely as a change of logic. The path tests work on the small folder tree that SetUp
 * creates, while the list and value tests touch no files.
 */
#include "app/ui/runforms/model/BuildValidation.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace pallinor {
namespace {

namespace C = ContainerBuildValidation;
namespace D = DockerBuildValidation;

// A real tree: app/docker/Dockerfile, a sibling folder "ap", a link to a folder and a broken link.
class BuildValidationTest : public test::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(tempPath() / "app" / "docker");
        std::filesystem::create_directories(tempPath() / "ap");
        std::filesystem::create_directories(tempPath() / "app" / "other");
        test::writeFile(dockerfile(), "FROM scratch\n");
        std::filesystem::create_directory_symlink(tempPath() / "app", tempPath() / "linked");
        // The target is never created, so a check that follows the link finds nothing. That is why
        // "broken" must give the same message as a path that was never there.
        std::filesystem::create_symlink(tempPath() / "gone", tempPath() / "broken");
    }

    // The argument has to be relative, because joining an absolute path with / would discard the
    // temporary folder on the left.
    std::string path(const char* relative) const { return (tempPath() / relative).string(); }
    std::filesystem::path dockerfile() const { return tempPath() / "app" / "docker" / "Dockerfile"; }
};

TEST_F(BuildValidationTest, FilePathChecks) {
    EXPECT_EQ(C::validateFilePath(""), "Select a Dockerfile.");
    // Blank text counts as no choice at all, not as a path that cannot be found.
    EXPECT_EQ(C::validateFilePath(" \t"), "Select a Dockerfile.");
    EXPECT_EQ(C::validateFilePath(path("missing")), "Selected Dockerfile does not exist.");
    EXPECT_EQ(C::validateFilePath(path("broken")), "Selected Dockerfile does not exist.");
    EXPECT_EQ(C::validateFilePath(path("app")), "Select a file, not a directory.");
    // The leading space and the trailing newline must be trimmed before the lookup, or the file
    // would not be found.
    EXPECT_EQ(C::validateFilePath(" " + dockerfile().string() + "\n"), std::nullopt);
    EXPECT_EQ(C::validateFilePath(path("linked/docker/Dockerfile")), std::nullopt);
    // It is the shell that expands ~, not the file system. Taken as plain text, this names a
    // folder called "~" under the working folder.
    EXPECT_EQ(C::validateFilePath("~/Dockerfile"), "Selected Dockerfile does not exist.");
}

TEST_F(BuildValidationTest, DirectoryPathChecks) {
    // Both functions need the same signature, since the braces must yield one function pointer
    // type. Each then goes through the same seven checks.
    for (const auto validate : {C::validateDirectoryPath, D::validateDirectoryPath}) {
        EXPECT_EQ(validate(""), "Select a context directory.");
        EXPECT_EQ(validate(path("missing")), "Selected context directory does not exist.");
        EXPECT_EQ(validate(path("broken")), "Selected context directory does not exist.");
        EXPECT_EQ(validate(dockerfile().string()), "Select a directory, not a file.");
        EXPECT_EQ(validate(path("app")), std::nullopt);
        EXPECT_EQ(validate(path("app") + "/"), std::nullopt);
        EXPECT_EQ(validate(path("linked")), std::nullopt);
    }
}

TEST_F(BuildValidationTest, DockerfileMustLieInsideTheContext) {
    const std::string file = dockerfile().string();
    const std::string outside = "Dockerfile must be inside the selected context directory.";
    EXPECT_EQ(D::validateDockerfilePath(file, path("app")), std::nullopt);
    EXPECT_EQ(D::validateDockerfilePath(file, path("app") + "/"), std::nullopt);
    // Containment goes by whole folder names. As raw text ".../app/docker/Dockerfile" does begin
    // with ".../ap", so a plain prefix test would let this through.
    EXPECT_EQ(D::validateDockerfilePath(file, path("ap")), outside);
    // Dot-dot parts are folded before the comparison: app/docker/../other becomes app/other, which
    // does not hold the file, while app/other/.. becomes app, which does.
    EXPECT_EQ(D::validateDockerfilePath(file, path("app/docker/../other")), outside);
    EXPECT_EQ(D::validateDockerfilePath(file, path("app/other/..")), std::nullopt);
    // With no context chosen there is nothing to compare with, so only the file itself is judged.
    // The empty context gets its message from validateDirectoryPath.
    EXPECT_EQ(D::validateDockerfilePath(file, ""), std::nullopt);
    // Links are not resolved: through the link the file is outside the real folder's path.
    EXPECT_EQ(D::validateDockerfilePath(path("linked/docker/Dockerfile"), path("app")), outside);
    // The checks on the file come before containment. This path is also outside app, yet the
    // message about existence wins.
    EXPECT_EQ(D::validateDockerfilePath(path("missing"), path("app")), "Selected Dockerfile does not exist.");
    EXPECT_EQ(D::validateDockerfilePath(path("app"), path("app")), "Select a file, not a directory.");
}

TEST_F(BuildValidationTest, RelativePathsReadAgainstTheWorkingFolder) {
    // The working folder belongs to the whole process, so it is put back at the end. EXPECT_EQ
    // carries on after a failure and still reaches that call, whereas an ASSERT would return
    // before it.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tempPath() / "app");
    EXPECT_EQ(D::validateDockerfilePath("docker/Dockerfile", "."), std::nullopt);
    EXPECT_EQ(D::validateDockerfilePath("docker/Dockerfile", "../ap"),
              "Dockerfile must be inside the selected context directory.");
    std::filesystem::current_path(previous);
}

TEST(BuildListTest, OptionalListAndNormalizedValues) {
    // The message quotes the value received, which shows what the validator was handed: " a " can
    // only pass if its spaces were removed first.
    const auto noBlank = [](std::string_view value) -> ValidationMessage {
        return value.find(' ') == std::string_view::npos ? std::nullopt
                                                         : ValidationMessage("spaced " + std::string(value));
    };
    EXPECT_EQ(C::validateOptionalList({" a ", "", "b c"}, noBlank),
              (ValidationMessages{std::nullopt, std::nullopt, "spaced b c"}));
    // A list of nothing but blanks is fine here, with one empty slot for each entry.
    EXPECT_EQ(C::validateOptionalList({" ", ""}, noBlank), (ValidationMessages{std::nullopt, std::nullopt}));
    // Only blanks are dropped. Order and repeats survive, so "a" appears both before and after
    // "b".
    EXPECT_EQ(C::normalizedValues({" a ", "", " \t", "b", "a"}), (std::vector<std::string>{"a", "b", "a"}));
}

TEST(DockerValuesTest, WhitespaceAndOptionalValues) {
    EXPECT_EQ(D::validateNoWhitespace("app:1"), std::nullopt);
    EXPECT_EQ(D::validateNoWhitespace(""), std::nullopt);
    // Values are not trimmed first, so a trailing tab or newline fails too. U+00A0 and U+2028 take
    // several bytes in UTF-8, so a test for ASCII blanks alone would miss them.
    for (const char* spaced : {"app 1", "app:1\t", "app:1\n", "a\u00A0b", "a\u2028b"}) {
        EXPECT_EQ(D::validateNoWhitespace(spaced), "Value cannot contain whitespace.") << spaced;
    }
    EXPECT_EQ(D::optionalValue("  "), std::nullopt);
    EXPECT_EQ(D::optionalValue(" 64m "), "64m");
}

TEST(DockerValuesTest, MakeOptionsFillsEveryField) {
    // Designated initializers must follow the order in which the members are declared. The five
    // switches alternate between true and false, so mixing up two neighbours makes a check fail.
    const DockerBuildOptions options = D::makeOptions({.dockerfilePath = " /a/Dockerfile ",
                                                       .contextDirectoryPath = "\t/a ",
                                                       .tags = {" app:1 ", ""},
                                                       .buildArgs = {"K=v"},
                                                       .labels = {" "},
                                                       .platforms = {"linux/amd64"},
                                                       .cacheFrom = {"c"},
                                                       .outputs = {"type=local,dest=out"},
                                                       .extraHosts = {"h:127.0.0.1"},
                                                       .target = " ",
                                                       .networkMode = " host ",
                                                       .shmSize = "64m",
                                                       .noCache = true,
                                                       .pull = false,
                                                       .quiet = true,
                                                       .removeIntermediateContainers = false,
                                                       .forceRemoveIntermediateContainers = true});
    EXPECT_EQ(options.dockerfilePath, "/a/Dockerfile");
    EXPECT_EQ(options.contextDirectoryPath, "/a");
    EXPECT_EQ(options.tags, std::vector<std::string>{"app:1"});
    EXPECT_EQ(options.buildArgs, std::vector<std::string>{"K=v"});
    EXPECT_TRUE(options.labels.empty());
    EXPECT_EQ(options.platforms, std::vector<std::string>{"linux/amd64"});
    EXPECT_EQ(options.cacheFrom, std::vector<std::string>{"c"});
    EXPECT_EQ(options.outputs, std::vector<std::string>{"type=local,dest=out"});
    EXPECT_EQ(options.extraHosts, std::vector<std::string>{"h:127.0.0.1"});
    // A blank target becomes an absent value, not an empty string.
    EXPECT_EQ(options.target, std::nullopt);
    EXPECT_EQ(options.networkMode, "host");
    EXPECT_EQ(options.shmSize, "64m");
    EXPECT_TRUE(options.noCache);
    EXPECT_FALSE(options.pull);
    EXPECT_TRUE(options.quiet);
    EXPECT_FALSE(options.removeIntermediateContainers);
    EXPECT_TRUE(options.forceRemoveIntermediateContainers);
}

} // namespace
} // namespace pallinor
