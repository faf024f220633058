/*
 * Checks how scheme texts are parsed and whether a request ends up on http or https. Parsing is
 * tested as a round trip from the enum values and with near misses, which both the
 * optional-returning and the throwing function must refuse. A table then gives schemeFor a scheme,
 * a host and an optional internal domain. Under automatic the host decides; a fixed scheme is
 * returned as it is, though an empty host fails in every case.
 */
#include "Cofferly/RequestScheme.h"
#include "Cofferly/ContainerRuntimeError.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace Cofferly {
namespace {

TEST(RequestSchemeTest, ParsesExactlyTheThreeRawTexts) {
    for (const RequestScheme scheme : {RequestScheme::http, RequestScheme::https, RequestScheme::automatic}) {
        EXPECT_EQ(parseRequestScheme(rawValue(scheme)), scheme);
    }
    EXPECT_EQ(rawValue(RequestScheme::automatic), "auto");
    // Matching is exact: other letter case and surrounding spaces are refused, not normalized.
    for (const char* text : {"HTTP", "Auto", " https", "https ", "", "ftp"}) {
        EXPECT_EQ(requestSchemeFromRawValue(text), std::nullopt) << text;
        try {
            parseRequestScheme(text);
            ADD_FAILURE() << "parsed " << text;
        } catch (const ContainerRuntimeError& error) {
            EXPECT_TRUE(error.isCode(ContainerRuntimeError::Code::invalidArgument));
            // The text is quoted back unchanged, so the spaces in " https" stay visible.
            EXPECT_EQ(error.message(), "unsupported scheme " + std::string(text));
        }
    }
}

struct SchemeRow {
    const char* name;
    RequestScheme scheme;
    std::string host;
    std::optional<std::string> domain;
    RequestScheme expected;
};

class SchemeForTest : public ::testing::TestWithParam<SchemeRow> {};

TEST_P(SchemeForTest, ChoosesPlainHTTPOnlyForInternalHostsUnderAuto) {
    const SchemeRow& row = GetParam();
    EXPECT_EQ(schemeFor(row.scheme, row.host, row.domain), row.expected);
}

// Short names for the table below and for the loop in the last test.
constexpr RequestScheme http = RequestScheme::http;
constexpr RequestScheme https = RequestScheme::https;
constexpr RequestScheme automatic = RequestScheme::automatic;

INSTANTIATE_TEST_SUITE_P(
    Table, SchemeForTest,
    ::testing::Values(SchemeRow{"localhost", automatic, "localhost", std::nullopt, http},
                      SchemeRow{"localhost with a port", automatic, "localhost:5000", std::nullopt, https},
                      SchemeRow{"localhost is case sensitive", automatic, "LOCALHOST", std::nullopt, https},
                      SchemeRow{"name under the internal domain", automatic, "registry.test", "test", http},
                      SchemeRow{"the internal domain itself", automatic, "test", "test", https},
                      SchemeRow{"suffix without a dot", automatic, "mytest", "test", https},
                      SchemeRow{"name without an internal domain", automatic, "registry.test", std::nullopt, https},
                      SchemeRow{"ten", automatic, "10.1.2.3", std::nullopt, http},
                      SchemeRow{"loopback", automatic, "127.0.0.1", std::nullopt, http},
                      SchemeRow{"loopback with a port", automatic, "127.0.0.1:5000", std::nullopt, https},
                      SchemeRow{"172.16 lowest", automatic, "172.16.0.1", std::nullopt, http},
                      SchemeRow{"172.31 highest", automatic, "172.31.255.255", std::nullopt, http},
                      SchemeRow{"172.32 outside", automatic, "172.32.0.1", std::nullopt, https},
                      SchemeRow{"192.168", automatic, "192.168.1.1", std::nullopt, http},
                      SchemeRow{"eleven", automatic, "11.0.0.1", std::nullopt, https},
                      SchemeRow{"public address", automatic, "8.8.8.8", std::nullopt, https},
                      SchemeRow{"leading zero is no address", automatic, "010.0.0.1", std::nullopt, https},
                      SchemeRow{"public name", automatic, "ghcr.io", std::nullopt, https},
                      SchemeRow{"http ignores the host", http, "ghcr.io", std::nullopt, http},
                      SchemeRow{"https ignores the host", https, "localhost", std::nullopt, https}),
    pallinor::test::CaseName());

// The fixed schemes do not otherwise depend on the host, so looping over all three shows that the
// empty check applies to them too.
TEST(RequestSchemeTest, EmptyHostFailsWhateverTheScheme) {
    for (const RequestScheme scheme : {http, https, automatic}) {
        try {
            schemeFor(scheme, "", std::nullopt);
            ADD_FAILURE() << rawValue(scheme) << " accepted an empty host";
        } catch (const ContainerRuntimeError& error) {
            EXPECT_TRUE(error.isCode(ContainerRuntimeError::Code::invalidArgument));
            EXPECT_EQ(error.message(), "host cannot be empty");
        }
    }
}

} // namespace
} // namespace Cofferly
