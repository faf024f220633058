/*
 * Exercises the store of image build logs on a real temporary folder. Saving puts a copy of the
 * Dockerfile and the build output under base, runtime and a folder name derived from the image ID;
 * the tests look at the disk directly as well as through the store, so this layout is part of what
 * they fix. Failures are compared by the kind of the LogError thrown, and often by its text. The
 * last test works on environment variables instead, from which the default base folder is chosen.
 */
#include "app/model/ImageBuildLogs.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;
using Kind = ImageBuildLogs::LogError::Kind;
using ::testing::ElementsAre;

// writeFile, with the folders on the way made first.
void writeNewFile(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    writeFile(path, content);
}

class ImageBuildLogsTest : public TemporaryDirectoryTest {
protected:
    // Only the source Dockerfile is written here. The base folder does not exist until a test
    // saves something, and the tests that expect it to be absent rely on that.
    ImageBuildLogsTest() { writeFile(dockerfile, "FROM busybox\n"); }

    // The case of the LogError that `call` throws, or nothing.
    template<class Call>
    static std::optional<Kind> failureOf(Call call, std::string* description = nullptr) {
        // Only a LogError is turned into a value. An exception of another type leaves this
        // function and fails the test.
        try {
            call();
        } catch (const ImageBuildLogs::LogError& error) {
            if (description != nullptr) {
                *description = error.what();
            }
            return error.kind();
        }
        // Reached when the call returned normally, so a comparison with an expected kind then
        // fails.
        return std::nullopt;
    }

    fs::path base = tempPath() / "images";
    fs::path dockerfile = tempPath() / "Dockerfile.src";
    // Built from base, so it must stay declared after it: members are initialised in the order of
    // declaration.
    ImageBuildLogs logs{base};
};

struct FolderNameRow {
    std::string name;
    std::string imageID;
    std::string folder;
};

using pallinor::test::CaseName;

class ImageBuildLogsFolderNameTest : public ::testing::TestWithParam<FolderNameRow> {};

TEST_P(ImageBuildLogsFolderNameTest, ReplacesEachReservedCharacterByOneUnderscore) {
    EXPECT_EQ(ImageBuildLogs::folderName(GetParam().imageID), GetParam().folder);
}

// Dots are replaced only when they are the whole name and there are one or two of them, the names
// that mean the folder itself and its parent; "..." stays. The last row gives the length 4 because
// a string made from the bare literal would end at the NUL byte.
const FolderNameRow folderNameRows[] = {
    {"digest_path_and_query", "sha256:ab/c?d", "sha256_ab_c_d"},
    {"one_per_character", "a::b", "a__b"},
    {"only_a_colon", ":", "_"},
    {"all_ten", R"(:/\?%*|"<>)", "__________"},
    {"others_unchanged", " é.Tag x ", " é.Tag x "},
    {"one_dot", ".", "_"},
    {"two_dots", "..", "__"},
    {"three_dots_unchanged", "...", "..."},
    {"nul_byte", std::string("..\0x", 4), ".._x"},
};

INSTANTIATE_TEST_SUITE_P(Table, ImageBuildLogsFolderNameTest, ::testing::ValuesIn(folderNameRows), CaseName());

TEST_F(ImageBuildLogsTest, SavesBothFilesUnderTheRuntimeAndLoadsThemBack) {
    logs.saveBuildLog("sha256:0f3c", ObjectCreatorCommand::docker, dockerfile.string(), "step 1\n");
    EXPECT_EQ(readFile(base / "docker" / "sha256_0f3c" / "Dockerfile"), "FROM busybox\n");
    EXPECT_EQ(readFile(base / "docker" / "sha256_0f3c" / "build.txt"), "step 1\n");
    EXPECT_TRUE(logs.hasSavedLogs("sha256:0f3c", ObjectCreatorCommand::docker));
    // The runtime is part of the path, so the same image ID under the other runtime has no log.
    EXPECT_FALSE(logs.hasSavedLogs("sha256:0f3c", ObjectCreatorCommand::container));
    // Another store on the same folder sees it at once.
    const auto loaded = ImageBuildLogs(base).loadBuildLog("sha256:0f3c", ObjectCreatorCommand::docker);
    EXPECT_EQ(loaded, (ImageBuildLogs::BuildLogData{"FROM busybox\n", "step 1\n"}));

    writeFile(dockerfile, "FROM alpine\n");
    // The second save reads the changed Dockerfile and replaces both files. An empty build output
    // still counts as a log: loading gives a value with an empty text, not nothing.
    logs.saveBuildLog("sha256:0f3c", ObjectCreatorCommand::docker, dockerfile.string(), "");
    EXPECT_EQ(logs.loadBuildLog("sha256:0f3c", ObjectCreatorCommand::docker),
              (ImageBuildLogs::BuildLogData{"FROM alpine\n", ""}));
}

TEST_F(ImageBuildLogsTest, TheEmptyIdentifierIsRefused) {
    std::string description;
    EXPECT_EQ(
        failureOf([&] { logs.saveBuildLog("", ObjectCreatorCommand::docker, dockerfile.string(), "x"); }, &description),
        Kind::invalidImageID);
    EXPECT_EQ(description, "Invalid image ID: ");
    EXPECT_EQ(failureOf([&] { logs.loadBuildLog("", ObjectCreatorCommand::docker); }), Kind::invalidImageID);
    EXPECT_EQ(failureOf([&] { logs.deleteBuildLog("", ObjectCreatorCommand::docker); }), Kind::invalidImageID);
    // The query answers false for an identifier that the three calls above refuse with an
    // exception.
    EXPECT_FALSE(logs.hasSavedLogs("", ObjectCreatorCommand::docker));
    // The refusal comes before any folder is made.
    EXPECT_FALSE(fs::exists(base));
}

TEST_F(ImageBuildLogsTest, AMissingOrUnreadableDockerfileLeavesAnEmptyFolderAndNoLog) {
    std::string description;
    const std::string missing = (tempPath() / "none").string();
    // The image folder is made before the Dockerfile is looked for, which is why an empty folder
    // is left behind when the file is missing.
    EXPECT_EQ(failureOf([&] { logs.saveBuildLog("x", ObjectCreatorCommand::container, missing, "out"); }, &description),
              Kind::dockerfileNotFound);
    EXPECT_EQ(description, "Dockerfile not found at: " + missing);
    EXPECT_TRUE(fileNamesIn(base / "container" / "x").empty());
    EXPECT_FALSE(logs.hasSavedLogs("x", ObjectCreatorCommand::container));

    // The byte FF cannot occur in UTF-8, so this file exists but cannot be read as text. The
    // folder passed further down exists too, and both give the read failure instead of "not
    // found".
    writeFile(dockerfile, "FROM \xFF\n");
    EXPECT_EQ(failureOf([&] { logs.saveBuildLog("x", ObjectCreatorCommand::container, dockerfile.string(), ""); }),
              Kind::failedToReadDockerfile);
    EXPECT_EQ(failureOf([&] { logs.saveBuildLog("x", ObjectCreatorCommand::container, tempPath().string(), ""); }),
              Kind::failedToReadDockerfile);
}

TEST_F(ImageBuildLogsTest, AFolderThatCannotBeMadeOrWrittenNamesItsPath) {
    // A plain file at base/docker makes it impossible to create base/docker/x below it.
    writeNewFile(base / "docker", "a file where the runtime folder goes");
    std::string description;
    EXPECT_EQ(
        failureOf([&] { logs.saveBuildLog("x", ObjectCreatorCommand::docker, dockerfile.string(), ""); }, &description),
        Kind::failedToCreateDirectory);
    EXPECT_EQ(description, "Failed to create directory at: " + (base / "docker" / "x").string());

    // Something that is not a folder already at the image folder's place: the write is what fails.
    writeNewFile(base / "container" / "y", "not a folder");
    EXPECT_EQ(failureOf([&] { logs.saveBuildLog("y", ObjectCreatorCommand::container, dockerfile.string(), ""); },
                        &description),
              Kind::failedToWriteFile);
    // The path named is that of the Dockerfile copy, not of the image folder that is in the way.
    EXPECT_EQ(description, "Failed to write file at: " + (base / "container" / "y" / "Dockerfile").string());
}

TEST_F(ImageBuildLogsTest, ADockerfileAloneIsNoLogButItsFolderSurvivesTheCleanUp) {
    writeNewFile(base / "docker" / "a" / "Dockerfile", "FROM x\n");
    // Without the build output there is no log, and loading answers with nothing instead of
    // throwing.
    EXPECT_FALSE(logs.loadBuildLog("a", ObjectCreatorCommand::docker));
    EXPECT_FALSE(logs.hasSavedLogs("a", ObjectCreatorCommand::docker));
    // The clean-up goes by the listed IDs and not by whether a folder holds a complete log, so the
    // folder of "a" stays.
    logs.cleanUpOrphanedLogs({"a"}, ObjectCreatorCommand::docker);
    EXPECT_TRUE(fs::exists(base / "docker" / "a" / "Dockerfile"));
}

TEST_F(ImageBuildLogsTest, TheCleanUpRemovesOnlyTheUnlistedImageFoldersOfItsRuntime) {
    for (const char* id : {"sha256:1", "sha256:2", "other"}) {
        logs.saveBuildLog(id, ObjectCreatorCommand::docker, dockerfile.string(), "out");
    }
    logs.saveBuildLog("sha256:2", ObjectCreatorCommand::container, dockerfile.string(), "out");
    // This file, the hidden folder and the link to a folder are entries the clean-up must leave
    // alone although no listed ID matches them.
    writeNewFile(base / "docker" / "notes.txt", "kept");
    writeNewFile(base / "docker" / ".hidden" / "x", "kept");
    fs::create_directory_symlink(base / "container", base / "docker" / "link");

    logs.cleanUpOrphanedLogs({"sha256:1"}, ObjectCreatorCommand::docker);
    // The list holds "sha256:1" while the folder is called "sha256_1", so the ID has to go through
    // the same replacement before it is compared with folder names.
    EXPECT_THAT(fileNamesIn(base / "docker"), ElementsAre(".hidden", "link", "notes.txt", "sha256_1"));
    EXPECT_TRUE(logs.hasSavedLogs("sha256:2", ObjectCreatorCommand::container));

    // An empty list means that no image is in use, so the last image folder goes as well; it does
    // not mean "nothing to do".
    logs.cleanUpOrphanedLogs({}, ObjectCreatorCommand::docker);
    EXPECT_THAT(fileNamesIn(base / "docker"), ElementsAre(".hidden", "link", "notes.txt"));
    // A runtime without a folder has nothing to clean.
    ImageBuildLogs(tempPath() / "elsewhere").cleanUpOrphanedLogs({}, ObjectCreatorCommand::docker);
}

TEST_F(ImageBuildLogsTest, DotNamesStayInsideTheirRuntimeFolder) {
    logs.saveBuildLog("kept", ObjectCreatorCommand::docker, dockerfile.string(), "out");
    logs.saveBuildLog("kept", ObjectCreatorCommand::container, dockerfile.string(), "out");
    for (const char* id : {".", ".."}) {
        // The ID also serves as the build output, so the load that follows shows that "." and ".."
        // have separate folders and do not overwrite each other.
        logs.saveBuildLog(id, ObjectCreatorCommand::docker, dockerfile.string(), id);
        EXPECT_EQ(logs.loadBuildLog(id, ObjectCreatorCommand::docker)->buildOutput, id);
    }
    EXPECT_THAT(fileNamesIn(base / "docker"), ElementsAre("_", "__", "kept"));
    EXPECT_THAT(fileNamesIn(base), ElementsAre("container", "docker"));

    // Taken literally, this name would lead from the docker folder to the base folder and the next
    // one to the docker folder itself, and deleting either would take the "kept" logs along. As
    // "__" and "_" they remove just their own folders.
    logs.deleteBuildLog("..", ObjectCreatorCommand::docker);
    logs.deleteBuildLog(".", ObjectCreatorCommand::docker);
    EXPECT_THAT(fileNamesIn(base / "docker"), ElementsAre("kept"));
    EXPECT_TRUE(logs.hasSavedLogs("kept", ObjectCreatorCommand::docker));
    EXPECT_TRUE(logs.hasSavedLogs("kept", ObjectCreatorCommand::container));
}

TEST_F(ImageBuildLogsTest, DeletingRemovesTheImageFolderAndNothingThereIsNoError) {
    // Both a colon and a slash become an underscore, so "a:b" and "a/b" share the folder a_b, and
    // deleting by one ID removes what was saved under the other.
    logs.saveBuildLog("a:b", ObjectCreatorCommand::docker, dockerfile.string(), "out");
    logs.deleteBuildLog("a/b", ObjectCreatorCommand::docker); // the same folder
    EXPECT_FALSE(fs::exists(base / "docker" / "a_b"));
    // The folder is already gone; an exception here would fail the test.
    logs.deleteBuildLog("a/b", ObjectCreatorCommand::docker);
}

TEST_F(ImageBuildLogsTest, ClearingRemovesTheBaseFolderItselfAndCreatesNothing) {
    logs.clearAllBuildLogs();
    EXPECT_FALSE(fs::exists(base));
    logs.saveBuildLog("x", ObjectCreatorCommand::docker, dockerfile.string(), "out");
    logs.clearAllBuildLogs();
    EXPECT_FALSE(fs::exists(base));
    EXPECT_TRUE(fs::exists(tempPath()));
}

TEST(ImageBuildLogsDefaultTest, TheDefaultFolderIsUnderTheUsersDataFolder) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied before the first setenv, since the pointers from getenv may no longer
    // be valid after a change to the environment. An empty optional stands for a variable that was
    // not set, which differs from one set to an empty text.
    const std::optional<std::string> data = savedData ? std::optional<std::string>(savedData) : std::nullopt;
    const std::optional<std::string> home = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;

    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(ImageBuildLogs::defaultBaseDirectory(), fs::path("/data/Pallinor/images"));
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    // A relative XDG_DATA_HOME is ignored, and the folder under HOME is used in its place.
    EXPECT_EQ(ImageBuildLogs::defaultBaseDirectory(), fs::path("/home/u/.local/share/Pallinor/images"));
    ::unsetenv("HOME");
    // XDG_DATA_HOME is still the relative path here, so with HOME gone neither variable gives a
    // folder.
    EXPECT_FALSE(ImageBuildLogs::defaultBaseDirectory());
    std::string description;
    try {
        ImageBuildLogs().clearAllBuildLogs();
    } catch (const ImageBuildLogs::LogError& error) {
        EXPECT_EQ(error.kind(), Kind::applicationSupportNotFound);
        description = error.what();
    }
    // Checked outside the catch block so that a call that throws nothing fails too: the
    // description would still be empty.
    EXPECT_EQ(description, "Application Support directory not found");

    // The checks above are EXPECTs, which carry on after a failure, so a failed one does not keep
    // the environment from being restored for later tests.
    data ? ::setenv("XDG_DATA_HOME", data->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
} // namespace pallinor::test
