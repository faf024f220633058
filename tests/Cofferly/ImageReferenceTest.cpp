/*
 * Runs one table of reference texts through parse, normalize and text, and checks which domain a
 * parsed reference resolves to. Each row gives the parts expected straight after parsing and the
 * text expected after normalizing, or marks the text as refused. Unlike a comparison with a
 * running engine, this needs nothing but the parser.
 */
#include "Cofferly/ImageReference.h"
#include "Cofferly/ContainerRuntimeError.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace Cofferly {
namespace {

// SHA-256 gives 32 bytes, hence 64 hex digits.
const std::string digest = "sha256:" + std::string(64, 'a');

struct ReferenceRow {
    const char* name;
    std::string text;
    std::string parts;      // "domain|path|tag|digest" as parsed, or "refused"
    std::string normalized; // the text form after normalize()
};

// Absent parts become blanks between the bars, so \"|alpine||\" means a path with no domain, tag
// or digest.
std::string partsOf(const ImageReference& reference) {
    return reference.domain().value_or("") + "|" + reference.path() + "|" + reference.tag().value_or("") + "|" +
           reference.digest().value_or("");
}

class ImageReferenceTest : public ::testing::TestWithParam<ReferenceRow> {};

TEST_P(ImageReferenceTest, ParsesNormalizesAndWritesTheText) {
    const ReferenceRow& row = GetParam();
    try {
        ImageReference reference = ImageReference::parse(row.text);
        // The parts are compared before normalize(), which changes the reference in place and may
        // add to its path and tag.
        EXPECT_EQ(partsOf(reference), row.parts);
        reference.normalize();
        EXPECT_EQ(reference.text(), row.normalized);
    } catch (const ContainerRuntimeError& error) {
        // Both mismatches are caught without a separate FAIL. A row that should parse lands here
        // and shows the error, while a refused row that parses fails above, because the joined
        // parts contain bars and can never equal \"refused\".
        EXPECT_EQ("refused", row.parts) << error.description();
        EXPECT_TRUE(error.isCode(ContainerRuntimeError::Code::invalidArgument));
    }
}

// Normalizing adds \"latest\" only when there is neither tag nor digest, so \"alpine@\" with a
// digest stays as it is. \"library/\" is added for a one-component path under docker.io or
// registry-1.docker.io; a bare \"alpine\" has no domain and gains only the tag. The first
// component is a domain when it has a dot or port, as in \"ghcr.io/alpine\", or starts with
// localhost; otherwise \"team/app\" is all path. The name limit is tested at 255 and 256
// characters, the tag limit at 128 and 129.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageReferenceTest,
    ::testing::Values(
        ReferenceRow{"bare name", "alpine", "|alpine||", "alpine:latest"},
        ReferenceRow{"docker hub short domain gains library", "docker.io/alpine", "docker.io|alpine||",
                     "docker.io/library/alpine:latest"},
        ReferenceRow{"docker hub api host gains library", "registry-1.docker.io/alpine:3",
                     "registry-1.docker.io|alpine|3|", "registry-1.docker.io/library/alpine:3"},
        ReferenceRow{"other registry keeps path", "ghcr.io/alpine", "ghcr.io|alpine||", "ghcr.io/alpine:latest"},
        ReferenceRow{"registry with port", "localhost:5000/team/app:v1.2", "localhost:5000|team/app|v1.2|",
                     "localhost:5000/team/app:v1.2"},
        ReferenceRow{"localhost alone is a domain", "localhost/app", "localhost|app||", "localhost/app:latest"},
        ReferenceRow{"domain rule takes localhost prefix", "localhostfoo/x", "localhostfoo|x||",
                     "localhostfoo/x:latest"},
        ReferenceRow{"first component without dot is a path", "team/app", "|team/app||", "team/app:latest"},
        ReferenceRow{"digest only keeps no tag", "alpine@" + digest, "|alpine||" + digest, "alpine@" + digest},
        ReferenceRow{"tag and digest both kept", "alpine:3@" + digest, "|alpine|3|" + digest, "alpine:3@" + digest},
        ReferenceRow{"separators inside components", "a_b__c-d--e/f.g", "|a_b__c-d--e/f.g||", "a_b__c-d--e/f.g:latest"},
        ReferenceRow{"bracketed ipv6 domain", "[::1]:5000/app", "[::1]:5000|app||", "[::1]:5000/app:latest"},
        ReferenceRow{"tag of 128 characters", "app:" + std::string(128, 't'), "|app|" + std::string(128, 't') + "|",
                     "app:" + std::string(128, 't')},
        ReferenceRow{"tag of 129 characters", "app:" + std::string(129, 't'), "refused", ""},
        ReferenceRow{"name of 255 characters", std::string(255, 'n'), "|" + std::string(255, 'n') + "||",
                     std::string(255, 'n') + ":latest"},
        ReferenceRow{"name of 256 characters", std::string(256, 'n'), "refused", ""},
        ReferenceRow{"upper case path", "Alpine", "refused", ""}, ReferenceRow{"empty text", "", "refused", ""},
        ReferenceRow{"empty tag", "alpine:", "refused", ""},
        ReferenceRow{"tag starting with dot", "alpine:.x", "refused", ""},
        ReferenceRow{"short digest", "alpine@sha256:abc", "refused", ""},
        ReferenceRow{"upper case digest", "alpine@sha256:" + std::string(64, 'A'), "refused", ""},
        ReferenceRow{"other digest algorithm", "alpine@sha512:" + std::string(64, 'a'), "refused", ""},
        ReferenceRow{"double slash", "team//app", "refused", ""},
        ReferenceRow{"trailing separator", "app-", "refused", ""},
        ReferenceRow{"three underscores", "a___b", "refused", ""},
        ReferenceRow{"domain with underscore", "my_host.io/app", "refused", ""}),
    pallinor::test::CaseName());

TEST(ImageReferenceTest, ResolvedDomainMapsDockerHubsShortDomainOnly) {
    // docker.io is the name users write, while registry-1.docker.io is the host that serves the
    // registry API, so just this domain is replaced.
    EXPECT_EQ(ImageReference::parse("docker.io/library/alpine").resolvedDomain(), "registry-1.docker.io");
    EXPECT_EQ(ImageReference::parse("ghcr.io/app").resolvedDomain(), "ghcr.io");
    // Without a domain the result stays empty; no default registry is filled in.
    EXPECT_EQ(ImageReference::parse("alpine").resolvedDomain(), std::nullopt);
}

} // namespace
} // namespace Cofferly
