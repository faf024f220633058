/*
 * Pins how a path text becomes a FilePath, how its parent and normalised form follow from the text
 * alone, and how absoluteFilePath resolves a text against the working directory. The lexical cases
 * run from one table through one test body. The resolving cases run in a fixture that moves the
 * process into a fresh directory and back. The working directory belongs to the whole process, so
 * a test that changes it has to restore it before the next one runs.
 */
#include "app/base/FilePath.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// One row holds the constructor's input and what the accessors must give for it. The parent is
// that of the path as made, not as normalised: "/srv/./www/" has the parent "/srv/.", while its
// normalised form is "/srv/www".
struct PathCase {
    const char* name;
    std::string text;
    std::string made;
    bool absolute;
    std::vector<std::string> components;
    std::string parent;
    std::string normalized;
};

class FilePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(FilePathTest, MakesAndNormalisesLexically) {
    const PathCase& row = GetParam();
    const FilePath path(row.text);
    EXPECT_EQ(path.string(), row.made);
    EXPECT_EQ(path.isAbsolute(), row.absolute);
    EXPECT_EQ(path.components(), row.components);
    // The empty path and the root both have no components, so both must give nullopt here and not
    // an empty string.
    EXPECT_EQ(path.lastComponent(),
              row.components.empty() ? std::nullopt : std::optional<std::string>(row.components.back()));
    EXPECT_EQ(path.parent().string(), row.parent);
    EXPECT_EQ(path.lexicallyNormalized().string(), row.normalized);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilePathTest,
    ::testing::Values(
        PathCase{"empty", "", "", false, {}, "", ""}, PathCase{"root", "/", "/", true, {}, "/", "/"},
        PathCase{"runs of separators", "//srv///www//", "/srv/www", true, {"srv", "www"}, "/srv", "/srv/www"},
        PathCase{"under the root", "/srv", "/srv", true, {"srv"}, "/", "/srv"},
        PathCase{"relative single", "a/", "a", false, {"a"}, "", "a"},
        PathCase{"dots are kept until normalised",
                 "/srv/./www/",
                 "/srv/./www",
                 true,
                 {"srv", ".", "www"},
                 "/srv/.",
                 "/srv/www"},
        PathCase{"dot-dot removes the one before",
                 "/a/b/../c/..",
                 "/a/b/../c/..",
                 true,
                 {"a", "b", "..", "c", ".."},
                 "/a/b/../c",
                 "/a"},
        PathCase{"dot-dot under the root is dropped", "/../../x", "/../../x", true, {"..", "..", "x"}, "/../..", "/x"},
        PathCase{"relative keeps leading dot-dot",
                 "../a/../../b",
                 "../a/../../b",
                 false,
                 {"..", "a", "..", "..", "b"},
                 "../a/../..",
                 "../../b"},
        PathCase{"relative that cancels out", "a/./..", "a/./..", false, {"a", ".", ".."}, "a/.", ""},
        PathCase{
            "names with dots are names", "/a/..b/.c", "/a/..b/.c", true, {"a", "..b", ".c"}, "/a/..b", "/a/..b/.c"}),
    test::CaseName());

// Only the components of the second path are added, so its leading slash does not start the path
// again: "a" with "/b" gives "a/b", where operator/ of std::filesystem would give "/b".
TEST(FilePathAppendingTest, AddsTheComponentsOfTheOther) {
    EXPECT_EQ(FilePath("/srv").appending(FilePath("www//site/")).string(), "/srv/www/site");
    EXPECT_EQ(FilePath("/").appending(FilePath("x")).string(), "/x");
    EXPECT_EQ(FilePath("").appending(FilePath("x/y")).string(), "x/y");
    EXPECT_EQ(FilePath("a").appending(FilePath("")).string(), "a");
    EXPECT_EQ(FilePath("a").appending(FilePath("/b")).string(), "a/b");
}

struct AbsoluteCase {
    const char* name;
    std::string text;
    std::string expected; // under the working directory, unless it begins with "/"
};

// The folder is a member, so it outlives TearDown: the process has already left the directory when
// its owner is destroyed.
class AbsoluteFilePathTest : public ::testing::TestWithParam<AbsoluteCase> {
protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::create_directory(folder_.path() / "run");
        std::filesystem::current_path(folder_.path() / "run");
        // Read back from the system and not built from folder_, as the system may spell the same
        // directory differently, for example when a symbolic link lies on the way to it.
        workingDirectory_ = std::filesystem::current_path().string();
    }
    void TearDown() override { std::filesystem::current_path(saved_); }

    std::string workingDirectory_;

private:
    test::TemporaryDirectory folder_;
    std::filesystem::path saved_;
};

TEST_P(AbsoluteFilePathTest, ResolvesAgainstTheWorkingDirectory) {
    std::string expected = GetParam().expected;
    // An empty expectation stands for the working directory itself. Without this branch the join
    // below would leave a slash at the end.
    if (expected.empty()) {
        expected = workingDirectory_;
    } else if (expected.front() != '/') {
        expected = workingDirectory_ + "/" + expected;
    }
    EXPECT_EQ(absoluteFilePath(GetParam().text), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AbsoluteFilePathTest,
                         ::testing::Values(AbsoluteCase{"relative with dot-dot and runs", "data/../shared//files/",
                                                        "shared/files"},
                                           AbsoluteCase{"absolute with dot", "/srv/./www/", "/srv/www"},
                                           AbsoluteCase{"dot-dot under the root", "/../x", "/x"},
                                           AbsoluteCase{"empty is the working directory", "", ""},
                                           AbsoluteCase{"dot is the working directory", ".", ""}),
                         test::CaseName());

TEST(AbsoluteFilePathErrorTest, FailsWhenTheWorkingDirectoryIsGone) {
    const std::filesystem::path saved = std::filesystem::current_path();
    {
        test::TemporaryDirectory folder;
        std::filesystem::current_path(folder.path());
        // With its working directory removed, the process has nothing to resolve "x" against, so
        // that call must throw. "/x/./y" is absolute and must still be normalised, which shows
        // that the working directory is not needed for it.
        std::filesystem::remove(folder.path());
        EXPECT_THROW(absoluteFilePath("x"), FilePathError);
        EXPECT_EQ(absoluteFilePath("/x/./y"), "/x/y");
    }
    std::filesystem::current_path(saved);
}

} // namespace
} // namespace pallinor
