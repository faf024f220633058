/*
 * Follows a Docker image build from its options to its printed output. The options become a
 * request path for the engine and a command line for display, and the request path is redacted
 * before it is logged. Ignore patterns decide which files of the context directory go into the tar
 * archive, and the engine's reply lines are turned into readable text. Most checks compare
 * complete strings, so the order and encoding of the parts are fixed as well.
 */
#include "app/docker/DockerBuildRequest.h"
#include "app/docker/DockerBuildContext.h"
#include "app/docker/DockerBuildOutput.h"
#include "app/docker/DockerIgnore.h"
#include "app/docker/DockerSocketError.h"
#include "app/docker/RequestTargetRedaction.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <archive.h>
#include <archive_entry.h>
#include <gmock/gmock.h>

#include <filesystem>

namespace pallinor {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Sets the two paths and leaves the other options at their defaults, which appear in the queries
// below as rm=1 and forcerm=0.
DockerBuildOptions optionsIn(const std::string& context, const std::string& dockerfile) {
    DockerBuildOptions options;
    options.contextDirectoryPath = context;
    options.dockerfilePath = dockerfile;
    return options;
}

// Returns the message of the expected error, or "no error" when the call succeeds. An exception of
// another type passes through and fails the test.
std::string requestFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const DockerSocketError& error) {
        EXPECT_EQ(error.kind(), DockerSocketError::Kind::requestFailed);
        return error.what();
    }
    return "no error";
}

TEST(DockerBuildQueryTest, DockerfilePlacesAndTogglesOff) {
    DockerBuildOptions options = optionsIn("/src/site", "/src/site/Dockerfile");
    // The query states rm in both cases, while the command line mentions it just when it departs
    // from the default.
    options.removeIntermediateContainers = false;
    EXPECT_EQ(makeBuildPath(options), "/v1.40/build?dockerfile=Dockerfile&rm=0&forcerm=0");
    EXPECT_EQ(makeBuildCommandString(options, "/usr/bin/docker"),
              "/usr/bin/docker build -f /src/site/Dockerfile --rm=false /src/site");
    // The engine gets the Dockerfile's place relative to the context, so the context prefix is cut
    // off and the remaining slash is encoded as %2F.
    options.dockerfilePath = "/src/site/docker/Dockerfile";
    EXPECT_THAT(makeBuildPath(options), HasSubstr("dockerfile=docker%2FDockerfile&"));
    // After trimming, this path is the context directory itself, which leaves no relative part, so
    // the name falls back to "Dockerfile".
    options.dockerfilePath = " /src/site/ ";
    EXPECT_THAT(makeBuildPath(options), HasSubstr("dockerfile=Dockerfile&"));
    options.dockerfilePath = "/src/other/Dockerfile";
    EXPECT_EQ(requestFailure([&] { makeBuildPath(options); }),
              "Request failed: Dockerfile must be inside the selected build context.");
}

TEST(DockerBuildQueryTest, EveryOptionInItsPlaceAndEncoding) {
    // The spaces around the context path must be trimmed before the comparison, or the Dockerfile
    // would not count as lying inside it.
    DockerBuildOptions options = optionsIn(" /src/my site ", "/src/my site/Dockerfile");
    options.tags = {"web:1", "web:latest"};
    // The first "=" splits key from value, so B gets "x=y" and C gets an empty value. "=D" has no
    // key and "E" has no "=", so neither reaches the query, yet the command line below still shows
    // all five.
    options.buildArgs = {"A=1", "B=x=y", "C=", "=D", "E"};
    options.labels = {"team=core"};
    options.platforms = {"linux/amd64"};
    options.cacheFrom = {"web:cache"};
    options.outputs = {"type=local,dest=out"};
    options.extraHosts = {"a", "b"};
    options.target = " final ";
    options.networkMode = "host";
    options.shmSize = "64m";
    options.noCache = options.pull = options.quiet = options.forceRemoveIntermediateContainers = true;
    // Tags repeat their parameter, cache sources and outputs become JSON lists, build arguments
    // and labels become JSON objects, and extra hosts are joined with a comma. "64m" turns into 64
    // * 1024 * 1024 = 67108864 bytes.
    EXPECT_EQ(makeBuildPath(options),
              "/v1.40/build?dockerfile=Dockerfile&rm=1&forcerm=1&t=web%3A1&t=web%3Alatest"
              "&cachefrom=%5B%22web%3Acache%22%5D"
              "&outputs=%5B%7B%22Type%22%3A%22local%22%2C%22Attrs%22%3A%7B%22dest%22%3A%22out%22%7D%7D%5D"
              "&platform=linux%2Famd64"
              "&buildargs=%7B%22A%22%3A%221%22%2C%22B%22%3A%22x%3Dy%22%2C%22C%22%3A%22%22%7D"
              "&labels=%7B%22team%22%3A%22core%22%7D&extrahosts=a%2Cb&target=final&networkmode=host"
              "&shmsize=67108864&nocache=1&pull=1&q=1");
    // The command line shows what the user gave; the untrimmed context path is quoted.
    EXPECT_EQ(makeBuildCommandString(options, "/usr/local/bin/docker"),
              "/usr/local/bin/docker build -f '/src/my site/Dockerfile' -t web:1 -t web:latest "
              "--output type=local,dest=out --build-arg A=1 --build-arg B=x=y --build-arg C= --build-arg =D "
              "--build-arg E --label team=core --platform linux/amd64 --cache-from web:cache --add-host a "
              "--add-host b --target final --network host --shm-size 64m --no-cache --pull --quiet --force-rm "
              "' /src/my site '");
}

TEST(DockerBuildQueryTest, OutputsAndMemorySizesInTheEngineForm) {
    // A bare "out" is shorthand for a local output with that destination. In the long form the
    // type is lifted out and the other pairs go under Attrs.
    EXPECT_EQ(outputsParameter({"out", "type=tar,dest=image.tar"}),
              R"([{"Type":"local","Attrs":{"dest":"out"}},{"Type":"tar","Attrs":{"dest":"image.tar"}}])");
    EXPECT_EQ(parseMemoryBytes("512"), 512);
    EXPECT_EQ(parseMemoryBytes("2k"), 2048);
    // Units are powers of 1024, ignore case and accept fractions: 1.5 * 1073741824 = 1610612736. A
    // trailing "b" as in "64mb" changes nothing.
    EXPECT_EQ(parseMemoryBytes("1.5G"), 1610612736);
    EXPECT_EQ(parseMemoryBytes("64mb"), 67108864);
    // An unknown unit and a unit without a number both give no value, which lets the caller tell
    // bad input from a size of 0.
    EXPECT_EQ(parseMemoryBytes("10q"), std::nullopt);
    EXPECT_EQ(parseMemoryBytes("m"), std::nullopt);
    DockerBuildOptions options = optionsIn("/src", "/src/Dockerfile");
    // A size that cannot be read stops the build request; it is not dropped silently from the
    // query.
    options.shmSize = "lots";
    EXPECT_EQ(requestFailure([&] { makeBuildPath(options); }), "Request failed: Invalid shm size: lots");
    // A repeated key keeps its last value, so b is 3, and the keys come out sorted whatever the
    // input order.
    EXPECT_EQ(jsonObjectParameter({"b=2", "a=1", "b=3"}), R"({"a":"1","b":"3"})");
}

// The build query as the log shows it: the values of build arguments and labels hidden, their keys and every
// other item kept byte for byte.
TEST(DockerBuildQueryTest, TheLoggedTargetHidesBuildArgumentAndLabelValues) {
    DockerBuildOptions options = optionsIn("/src", "/src/Dockerfile");
    // The tag contains the text of a parameter name, but its "=" is encoded as %3D, so it must not
    // be taken for the build arguments.
    options.tags = {"buildargs=t"};
    // An empty value is replaced too, so the log does not tell whether a value was set.
    options.buildArgs = {"TOKEN=ghp_secret", "EMPTY="};
    options.labels = {"owner=secret-label"};
    options.target = "final";
    EXPECT_EQ(redactedRequestTarget(makeBuildPath(options)),
              "/v1.40/build?dockerfile=Dockerfile&rm=1&forcerm=0&t=buildargs%3Dt"
              "&buildargs=%7B%22EMPTY%22%3A%22%3Credacted%3E%22%2C%22TOKEN%22%3A%22%3Credacted%3E%22%7D"
              "&labels=%7B%22owner%22%3A%22%3Credacted%3E%22%7D&target=final");
    // A value that is not a JSON object is hidden whole, since no keys can be told apart in it.
    // "xlabels" shows that the parameter name must match in full, and empty items or a name
    // without "=" stay as they are. A redacted object is decoded and encoded again, so its
    // lower-case escapes such as %7b come back as %7B.
    const std::pair<const char*, const char*> rows[] = {
        {"/v1.40/containers/json?all=1&filters=%7B%7D", "/v1.40/containers/json?all=1&filters=%7B%7D"},
        {"/v1.40/build", "/v1.40/build"},
        {"/build?buildargs=not%20json&q=1", "/build?buildargs=%3Credacted%3E&q=1"},
        {"/build?labels=%5B%22a%22%5D", "/build?labels=%3Credacted%3E"},
        {"/build?buildargs=%7B%22A%22%3A%22%zz%22%7D", "/build?buildargs=%7B%22A%22%3A%22%3Credacted%3E%22%7D"},
        {"/build?xlabels=%7B%7D&&buildargs", "/build?xlabels=%7B%7D&&buildargs"},
        {"/build?labels=%7b%22k%22%3a%22v%22%7d&", "/build?labels=%7B%22k%22%3A%22%3Credacted%3E%22%7D&"},
    };
    for (const auto& [target, logged] : rows) {
        EXPECT_EQ(redactedRequestTarget(target), logged) << target;
    }
}

struct OutputLineCase {
    std::string name;
    std::string line;
    // No value means that the line prints nothing at all, unlike an empty text.
    std::optional<std::string> text;
};
class DockerBuildOutputLineTest : public ::testing::TestWithParam<OutputLineCase> {};

TEST_P(DockerBuildOutputLineTest, Formats) {
    EXPECT_EQ(formatBuildOutputLine(GetParam().line), GetParam().text);
}

// Stream text passes through exactly, without an added line feed, because the engine may send a
// line in pieces. The other texts get one. An empty stream does not hide an error in the same
// object, and a line that is not a known JSON object is shown as it came.
INSTANTIATE_TEST_SUITE_P(Table, DockerBuildOutputLineTest,
                         ::testing::ValuesIn(std::vector<OutputLineCase>{
                             {"stream_unchanged", R"({"stream":"Step 1/2 : FROM busybox\n"})",
                              "Step 1/2 : FROM busybox\n"},
                             {"stream_without_line_end", R"({"stream":" ---> abc"})", " ---> abc"},
                             {"error_after_empty_stream", R"({"stream":"","error":"boom"})", "Error: boom\n"},
                             {"status_with_id_and_progress", R"({"status":"Downloading","id":"a1","progress":"[=> ]"})",
                              "a1: Downloading [=> ]\n"},
                             {"status_alone", R"({"status":"Pulling"})", "Pulling\n"},
                             {"aux_image_id", R"({"aux":{"ID":"sha256:abc"}})", "Built image ID: sha256:abc\n"},
                             {"unknown_object", R"({"other":1})", "{\"other\":1}\n"},
                             {"plain_text", "plain words", "plain words\n"},
                             {"plain_text_with_brace", "{not json", "{not json\n"},
                             {"json_list", "[1,2]", "[1,2]\n"},
                             {"empty", "", std::nullopt},
                             {"blank", " \t\r", std::nullopt},
                         }),
                         test::CaseName());

struct IgnoreCase {
    std::string name;
    std::string patterns;
    // Relative to the context directory, without a leading slash.
    std::string path;
    bool excluded;
};
class DockerIgnoreTest : public ::testing::TestWithParam<IgnoreCase> {};

TEST_P(DockerIgnoreTest, Matches) {
    EXPECT_EQ(DockerIgnore::parse(GetParam().patterns).excludes(GetParam().path), GetParam().excluded);
}

INSTANTIATE_TEST_SUITE_P(Table, DockerIgnoreTest,
                         ::testing::ValuesIn(std::vector<IgnoreCase>{
                             {"plain_name", "secret.txt", "secret.txt", true},
                             {"other_name", "secret.txt", "public.txt", false},
                             {"folder_excludes_contents", "secrets", "secrets/deep/id_rsa", true},
                             {"star_stays_in_component", "*.log", "logs/a.log", false},
                             {"star_at_top", "*.log", "a.log", true},
                             {"double_star_any_depth", "**/*.log", "a/b/c.log", true},
                             {"double_star_zero_depth", "**/*.log", "c.log", true},
                             {"exception_reincludes", "*.log\n!keep.log", "keep.log", false},
                             {"later_pattern_wins", "!keep.log\n*.log", "keep.log", true},
                             {"leading_slash_dropped", "/build", "build/out.o", true},
                             {"dot_slash_cleaned", "./cache/../tmp", "tmp/x", true},
                             {"comment_and_blank_lines", "# secret.txt\n\n", "secret.txt", false},
                             {"question_mark_one_character", "file?.txt", "file1.txt", true},
                             {"dot_is_literal", "a.b", "axb", false},
                         }),
                         test::CaseName());

// Lists the member names in archive order and checks that members belong to user 0 and not to the
// local user. Reading stops at the first status other than ARCHIVE_OK, so a damaged archive shows
// up as missing names.
std::vector<std::string> archiveMembers(const std::string& tar) {
    struct archive* reader = archive_read_new();
    archive_read_support_format_tar(reader);
    archive_read_open_memory(reader, tar.data(), tar.size());
    std::vector<std::string> names;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        // The entry belongs to the reader and is reused for the next header, so the name is copied
        // out here.
        names.emplace_back(archive_entry_pathname(entry));
        EXPECT_EQ(archive_entry_uid(entry), 0);
    }
    archive_read_free(reader);
    return names;
}

class DockerBuildContextTest : public test::TemporaryDirectoryTest {};

TEST_F(DockerBuildContextTest, ArchiveLeavesOutIgnoredFilesButAlwaysSendsDockerfileAndIgnoreFile) {
    namespace fs = std::filesystem;
    fs::create_directories(tempPath() / "docker");
    fs::create_directories(tempPath() / "secrets");
    test::writeFile(tempPath() / "docker" / "Dockerfile", "FROM busybox:local\n");
    // The patterns exclude both the ignore file itself and the Dockerfile's folder. These two
    // files must still be sent, because the engine reads the Dockerfile from the archive.
    test::writeFile(tempPath() / ".dockerignore", ".dockerignore\ndocker\nsecrets\n*.log\n!keep.log\n");
    test::writeFile(tempPath() / "secrets" / "id_rsa", "private");
    test::writeFile(tempPath() / "app.log", "noise");
    test::writeFile(tempPath() / "keep.log", "kept");
    test::writeFile(tempPath() / "main.c", "int main;");
    fs::create_symlink("main.c", tempPath() / "link.c");
    // The context path arrives with a space and a line feed around it, which are trimmed. The
    // second argument is the place relative to the context, in the form the query uses.
    const std::string tar = makeBuildContextTar(" " + tempPath().string() + "\n", "docker/Dockerfile");
    // The order is fixed by name, the folder "docker" has no member of its own, and the link is
    // listed beside its target.
    EXPECT_THAT(archiveMembers(tar), ElementsAre(".dockerignore", "docker/Dockerfile", "keep.log", "link.c", "main.c"));
}

// A plain file in place of the directory is refused with the same message as a missing path.
TEST_F(DockerBuildContextTest, MissingOrFileContextIsRefused) {
    const std::string missing = (tempPath() / "none").string();
    EXPECT_EQ(requestFailure([&] { makeBuildContextTar(missing, "Dockerfile"); }),
              "Request failed: Build context directory does not exist: " + missing);
    test::writeFile(tempPath() / "file", "x");
    EXPECT_THAT(requestFailure([&] { makeBuildContextTar((tempPath() / "file").string(), "Dockerfile"); }),
                HasSubstr("does not exist"));
}

} // namespace
} // namespace pallinor
