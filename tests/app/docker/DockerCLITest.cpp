/*
 * Checks the parts of the Docker command line wrapper that need no Docker installation. They cover
 * the command strings shown to the user, the joining of the two log streams, the reading of search
 * results and the behaviour when the program cannot be started.
 */
#include "app/docker/DockerCLI.h"
#include "app/process/CLIProcessRunner.h"

#include <gmock/gmock.h>

#include <cstdint>

namespace pallinor {
namespace {

TEST(DockerCLIDisplayTest, ExecAndInspectCommandStrings) {
    EXPECT_EQ(DockerCLI::makeExecCommandString("web", "sh -c 'echo hi'", true, true),
              "docker exec -t -i web sh -c 'echo hi'");
    // The command text is split into words by shell rules and each word is quoted anew, so the
    // escaped quote and the empty word both survive.
    EXPECT_EQ(DockerCLI::makeExecCommandString("web", "echo it\\'s \"\"", false, false),
              "docker exec web echo 'it'\\''s' ''");
    EXPECT_EQ(DockerCLI::makeInspectCommandString("my web"), "docker inspect 'my web'");
}

// A line feed goes between the streams when both have text and the first does not already end in
// one.
TEST(DockerCLIDisplayTest, LogOutputJoinsBothStreams) {
    EXPECT_EQ(DockerCLI::combineDockerLogOutput("a", "b"), "a\nb");
    EXPECT_EQ(DockerCLI::combineDockerLogOutput("a\n", "b"), "a\nb");
    EXPECT_EQ(DockerCLI::combineDockerLogOutput("", "b"), "b");
    EXPECT_EQ(DockerCLI::combineDockerLogOutput("a", ""), "a");
}

TEST(DockerCLISearchTest, ReadsArraysAndLinesWithLenientFields) {
    // Rows may come as one object per line. Names are trimmed and also serve as id, a blank name
    // drops its row, and a star count such as "12a" reads as 0.
    const auto rows = DockerCLI::parseSearchResults(
        "{\"Name\":\" web \",\"Description\":\"Web\",\"IsOfficial\":\"[OK]\",\"StarCount\":\" 12 \"}\n\n"
        "{\"Name\":\"db\",\"IsOfficial\":\"\",\"StarCount\":\"12a\"}\n{\"Name\":\"  \"}\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "web");
    EXPECT_EQ(rows[0].name, "web");
    EXPECT_EQ(rows[0].description, "Web");
    EXPECT_TRUE(rows[0].isOfficial);
    EXPECT_EQ(rows[0].starCount, 12);
    EXPECT_FALSE(rows[1].isOfficial);
    EXPECT_EQ(rows[1].starCount, 0);
    EXPECT_EQ(rows[1].description, "");
    EXPECT_TRUE(DockerCLI::parseSearchResults("[]").empty());
    EXPECT_EQ(DockerCLI::parseSearchResults(R"([{"Name":"a","IsOfficial":true,"StarCount":3.7}])")[0].starCount, 3);
    // Counts from the registry beyond the 64-bit range clamp to its ends, as numbers and as texts.
    const std::pair<const char*, std::int64_t> outOfRange[] = {
        {"1e300", INT64_MAX},
        {"-1e300", INT64_MIN},
        {"9223372036854775808.0", INT64_MAX},
        {"18446744073709551615", INT64_MAX},
        {"-9223372036854775809", INT64_MIN},
        {"\"99999999999999999999\"", INT64_MAX},
        {"\"-99999999999999999999\"", INT64_MIN},
    };
    // The value is pasted in unquoted, so the rows that carry their own quotes test counts sent as
    // text.
    for (const auto& [stars, clamped] : outOfRange) {
        const std::string line = std::string(R"({"Name":"a","StarCount":)") + stars + "}";
        EXPECT_EQ(DockerCLI::parseSearchResults(line).at(0).starCount, clamped) << stars;
    }
    // One bad line fails the whole reply, even after a good row.
    EXPECT_THROW(DockerCLI::parseSearchResults("{\"Name\":\"a\"}\nnot json\n"), DecodingError);
    EXPECT_THROW(DockerCLI::parseSearchResults("{\"Name\":\"a\"}\n[1]\n"), DecodingError);
}

TEST(DockerCLIRunTest, BlankInputsRunNothing) {
    // No program exists at this path, so a call that tried to start one would fail. version()
    // below proves that.
    DockerCLI::setDockerRuntimePath("/nonexistent/docker");
    EXPECT_NO_THROW(DockerCLI::deleteContainers({}));
    EXPECT_NO_THROW(DockerCLI::tagImage(" ", "web:1"));
    EXPECT_NO_THROW(DockerCLI::pullImage("\n"));
    EXPECT_TRUE(DockerCLI::searchImages("  ").empty());
    EXPECT_THROW(DockerCLI::version(), CLIProcessLaunchError);
    // A failed start is not thrown here: it arrives as the single chunk of the stream, which then
    // ends.
    ChunkStream stream = DockerCLI::streamContainerLogs("web", false, true);
    const std::optional<std::string> only = stream.next();
    ASSERT_TRUE(only.has_value());
    EXPECT_THAT(*only, ::testing::StartsWith("Failed to start process: "));
    EXPECT_EQ(stream.next(), std::nullopt);
}

} // namespace
} // namespace pallinor
